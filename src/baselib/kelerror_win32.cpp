// The error form as a modal Windows window built in code: the controls take
// their text, visibility and state from the form's model after every click.
#include <windows.h>
#include <commctrl.h>

#include <array>

#include "baselib/kelerror_show.h"
#include "platform/platform.h"

namespace kelerror_detail {

namespace {

using TPicture = TFmKelErrorDetails::TPicture;

// ShowFormModal creates the window by this name, so it must be the one RegisterFormClass
// registered.
const wchar_t kClassName[] = L"TFmKelErrorDetails";

// IDOK and IDCANCEL are what the dialog keyboard handling sends for Enter and Escape, so OK has to
// keep the system's number. The pictures take up 110 to 113.
enum ControlId : int {
  kIdOk = IDOK,
  kIdPrevious = 101,
  kIdNext = 102,
  kIdDetails = 103,
  kIdMessage = 104,
  kIdDescription = 105,
  kIdPicture = 110,  // four in a row, in TPicture order
};

// The first call measures, the second converts. The length is passed explicitly, so no terminator
// is counted in `n`, and an empty string leaves early because the system call fails on a length of
// zero.
std::wstring Wide(const std::string& cp1250) {
  if (cp1250.empty()) return std::wstring();
  int n = ::MultiByteToWideChar(1250, 0, cp1250.data(), static_cast<int>(cp1250.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(1250, 0, cp1250.data(), static_cast<int>(cp1250.size()), w.data(), n);
  return w;
}

// ---- the four pictures: 32 by 32, 16 colours, transparent outside the shape ----

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The colours here are exact entries of the palette in MakePicture, so GDI has nothing to
// approximate: red is entry 9, yellow 11, blue 12. A new colour should come from that palette too.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kDarkRed = RGB(128, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGray = RGB(128, 128, 128);

// Draws the outline shape of a picture: filled with `fill`, edged with `edge`.
void DrawShape(HDC dc, TPicture kind, COLORREF fill, COLORREF edge) {
  // The old brush and pen go back into the DC before these are deleted, since GDI objects must not
  // be deleted while selected.
  HBRUSH brush = ::CreateSolidBrush(fill);
  HPEN pen = ::CreatePen(PS_SOLID, 1, edge);
  HGDIOBJ oldBrush = ::SelectObject(dc, brush);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  switch (kind) {
    case TPicture::Stop:
      ::Ellipse(dc, 1, 1, 31, 31);
      break;
    case TPicture::Exclamation: {
      POINT triangle[] = {{16, 1}, {31, 29}, {1, 29}};
      ::Polygon(dc, triangle, 3);
      break;
    }
    case TPicture::Information:
    case TPicture::Question: {
      // The tail goes first and the ellipse covers its joint: (7,18) and (17,23) lie inside the
      // ellipse, so just the tip towards (4,31) sticks out. Drawn in the other order, the tail's
      // edge would cut across the balloon.
      POINT tail[] = {{7, 18}, {4, 31}, {17, 23}};
      ::Polygon(dc, tail, 3);
      ::Ellipse(dc, 1, 1, 31, 26);
      break;
    }
  }
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(brush);
  ::DeleteObject(pen);
}

// The right and bottom edges are excluded, so 14 to 18 fills four columns, 14 to 17.
void FillBlock(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  RECT r{left, top, right, bottom};
  HBRUSH b = ::CreateSolidBrush(colour);
  ::FillRect(dc, &r, b);
  ::DeleteObject(b);
}

// The sign inside the shape.
void DrawSign(HDC dc, TPicture kind) {
  // Drawn into the colour bitmap alone. The signs lie inside the shape, where the mask is already
  // black, so they need no mask of their own.
  switch (kind) {
    case TPicture::Stop: {
      HPEN pen = ::CreatePen(PS_SOLID, 4, kWhite);
      HGDIOBJ old = ::SelectObject(dc, pen);
      ::MoveToEx(dc, 10, 10, nullptr);
      ::LineTo(dc, 22, 22);
      ::MoveToEx(dc, 22, 10, nullptr);
      ::LineTo(dc, 10, 22);
      ::SelectObject(dc, old);
      ::DeleteObject(pen);
      break;
    }
    case TPicture::Exclamation:
      FillBlock(dc, 14, 9, 18, 21, kBlack);
      FillBlock(dc, 14, 23, 18, 27, kBlack);
      break;
    case TPicture::Information:
      // The letter i from four blocks: dot, stem, the serif to the left of the stem's top, and the
      // foot.
      FillBlock(dc, 14, 4, 18, 8, kBlue);
      FillBlock(dc, 14, 10, 18, 22, kBlue);
      FillBlock(dc, 12, 10, 14, 12, kBlue);
      FillBlock(dc, 12, 20, 20, 22, kBlue);
      break;
    case TPicture::Question: {
      HPEN pen = ::CreatePen(PS_SOLID, 3, kBlue);
      HGDIOBJ old = ::SelectObject(dc, pen);
      ::Arc(dc, 10, 4, 22, 14, 10, 9, 17, 14);  // the hook, drawn anticlockwise from the left
      ::MoveToEx(dc, 16, 14, nullptr);
      ::LineTo(dc, 16, 17);
      ::SelectObject(dc, old);
      ::DeleteObject(pen);
      FillBlock(dc, 14, 19, 18, 23, kBlue);
      break;
    }
  }
}

// A 32 by 32 icon: a 16-colour picture over a mask that lets the form's
// background show around the shape.
HICON MakePicture(TPicture kind) {
  // RGBQUAD stores blue, green, red in that order, the reverse of the RGB macro: {0, 0, 255, 0} is
  // red.
  static const RGBQUAD kPalette[16] = {
      {0, 0, 0, 0},     {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
      {128, 0, 0, 0},   {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
      {128, 128, 128, 0}, {0, 0, 255, 0}, {0, 255, 0, 0},   {0, 255, 255, 0},
      {255, 0, 0, 0},   {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
  // BITMAPINFO declares room for one colour, so the header is followed here by a table of sixteen,
  // and the whole is passed as a BITMAPINFO.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 32;
  info.header.biHeight = 32;
  info.header.biPlanes = 1;
  info.header.biBitCount = 4;
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = 16;
  for (int i = 0; i < 16; ++i) info.colours[i] = kPalette[i];

  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
  // One bit a pixel, as an icon's mask requires; its size must match the colour bitmap.
  HBITMAP mask = ::CreateBitmap(32, 32, 1, 1, nullptr);
  ::ReleaseDC(nullptr, screen);

  // Colour: black outside (an icon's image is combined with XOR there).
  HGDIOBJ old = ::SelectObject(dc, colour);
  FillBlock(dc, 0, 0, 32, 32, kBlack);
  COLORREF fill = kind == TPicture::Stop ? kRed : kind == TPicture::Exclamation ? kYellow : kWhite;
  COLORREF edge = kind == TPicture::Stop ? kDarkRed : kind == TPicture::Exclamation ? kBlack : kGray;
  DrawShape(dc, kind, fill, edge);
  DrawSign(dc, kind);
  // Mask: white keeps the background, black takes the picture.
  ::SelectObject(dc, mask);
  FillBlock(dc, 0, 0, 32, 32, kWhite);
  // The same geometry as in the colour bitmap, so the opaque area matches the drawn shape pixel
  // for pixel. A change to DrawShape keeps both in step.
  DrawShape(dc, kind, kBlack, kBlack);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);

  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmMask = mask;
  ii.hbmColor = colour;
  // The system copies both bitmaps into the icon, so they are deleted here. The icon belongs to
  // the caller, who ends it with DestroyIcon; it is null on failure.
  HICON icon = ::CreateIconIndirect(&ii);
  ::DeleteObject(colour);
  ::DeleteObject(mask);
  return icon;
}

// ---- the window ----

struct Window {
  // Borrowed from the caller of ShowFormModal. The Window itself lives on that function's stack,
  // and the window procedure reaches it through the window's user data.
  TFmKelErrorDetails* form = nullptr;
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  // Indexed by the TPicture value.
  std::array<HICON, 4> icons{};
};

// Creation and OuterSize must use the same two style values, or the client area would not come out
// at the designed size.
DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// The adjusted rectangle starts at negative coordinates, hence the differences. With a frame of 3
// pixels a side, a client width of 355 gives left -3 and right 358, so 361.
SIZE OuterSize(int clientWidth, int clientHeight) {
  RECT r{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void SetButton(HWND control, const TFmKelErrorDetails::TButton& b) {
  ::SetWindowTextW(control, Wide(b.Caption).c_str());
  ::EnableWindow(control, b.Enabled ? TRUE : FALSE);
  ::ShowWindow(control, b.Visible ? SW_SHOWNA : SW_HIDE);
}

// Sets every control from the model.
void Apply(Window& w) {
  const TFmKelErrorDetails& f = *w.form;
  // Read before anything is hidden or disabled, so that the check at the end still knows which
  // control had the keyboard.
  HWND focus = ::GetFocus();
  ::SetWindowTextW(w.hwnd, Wide(f.Caption).c_str());
  ::SetDlgItemTextW(w.hwnd, kIdMessage, Wide(f.MessageText).c_str());
  ::SetDlgItemTextW(w.hwnd, kIdDescription, Wide(f.DescriptionText).c_str());
  ::ShowWindow(::GetDlgItem(w.hwnd, kIdDescription), f.DescriptionVisible ? SW_SHOWNA : SW_HIDE);
  // The control number is the picture's enum value plus kIdPicture, so exactly one of the four
  // stacked icons is shown.
  for (int i = 0; i < 4; ++i)
    ::ShowWindow(::GetDlgItem(w.hwnd, kIdPicture + i), static_cast<int>(f.Picture) == i ? SW_SHOWNA : SW_HIDE);
  SetButton(::GetDlgItem(w.hwnd, kIdOk), f.Ok);
  SetButton(::GetDlgItem(w.hwnd, kIdPrevious), f.Previous);
  SetButton(::GetDlgItem(w.hwnd, kIdNext), f.Next);
  SetButton(::GetDlgItem(w.hwnd, kIdDetails), f.Details);
  // The width is fixed and the height comes from the model. SWP_NOMOVE keeps the top left corner,
  // so hiding the details moves just the lower edge.
  SIZE outer = OuterSize(TFmKelErrorDetails::kClientWidth, f.ClientHeight);
  ::SetWindowPos(w.hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A button that went away must not keep the keyboard.
  if (focus && (!::IsWindowVisible(focus) || !::IsWindowEnabled(focus))) ::SetFocus(::GetDlgItem(w.hwnd, kIdOk));
}

// For a child window the menu argument carries its id. The text stays empty until Apply sets it,
// and the font must outlive the control, which does not take ownership of it.
HWND AddControl(Window& w, const wchar_t* cls, DWORD style, DWORD exStyle, int id, const TKelBounds& b) {
  HWND c = ::CreateWindowExW(exStyle, cls, L"", WS_CHILD | style, b.left, b.top, b.width, b.height, w.hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                             nullptr);
  ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(w.font), FALSE);
  return c;
}

void AddHint(HWND tip, HWND owner, HWND control, const char* hint) {
  std::wstring text = Wide(hint);
  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  // With TTF_IDISHWND the id is the control's handle, and TTF_SUBCLASS lets the tooltip watch the
  // mouse itself, so the message loop need not relay anything.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = owner;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.lpszText = text.data();
  ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// The controls in tab order: OK, Previous, Next, details, then the rest.
void BuildControls(Window& w) {
  using F = TFmKelErrorDetails;
  HWND ok = AddControl(w, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kIdOk, F::kOkBounds);
  // Controls whose visibility depends on the topic start hidden; Apply shows them before the
  // window appears.
  HWND previous = AddControl(w, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, kIdPrevious, F::kPreviousBounds);
  HWND next = AddControl(w, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, kIdNext, F::kNextBounds);
  HWND details = AddControl(w, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, kIdDetails,
                            F::kDetailsBounds);
  // Neither edit box has WS_TABSTOP, so Tab moves among the buttons. Being read-only, both ask for
  // their colours through WM_CTLCOLORSTATIC.
  AddControl(w, L"EDIT", WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE,
             kIdDescription, F::kDescriptionBounds);
  AddControl(w, L"EDIT", WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, kIdMessage, F::kMessageBounds);
  for (int i = 0; i < 4; ++i) {
    // All four icons share one place. The control does not own its icon, so ShowFormModal destroys
    // the icons after the window.
    HWND p = AddControl(w, L"STATIC", SS_ICON | SS_REALSIZEIMAGE, 0, kIdPicture + i, F::kPictureBounds);
    ::SendMessageW(p, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(w.icons[static_cast<std::size_t>(i)]));
  }
  HWND tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, w.hwnd, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
  // Hints are optional: without the tooltip window the form still works. It is owned by the form's
  // window and is destroyed with it.
  if (tip) {
    AddHint(tip, w.hwnd, ok, F::kOkHint);
    AddHint(tip, w.hwnd, details, F::kDetailsHint);
    AddHint(tip, w.hwnd, previous, F::kPreviousHint);
    AddHint(tip, w.hwnd, next, F::kNextHint);
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null for messages that arrive before WM_NCCREATE has stored the pointer, hence the checks
  // below.
  auto* w = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  try {
    switch (msg) {
      case WM_NCCREATE: {
        // lpCreateParams is the Window passed to CreateWindowExW. The message still goes on to
        // DefWindowProcW, whose answer lets the creation continue.
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        break;
      }
      case WM_COMMAND:
        // BN_CLICKED is zero, which also lets through the Enter and Escape commands of the dialog
        // keyboard handling; notifications of the edit boxes carry other codes.
        if (w && HIWORD(wp) == BN_CLICKED) {
          switch (LOWORD(wp)) {
            case IDOK:
            // This just marks the model closed. The loop in ShowFormModal notices after the
            // message and destroys the window.
            case IDCANCEL: w->form->ClickOk(); return 0;
            case kIdPrevious: w->form->ClickPrevious(); break;
            case kIdNext: w->form->ClickNext(); break;
            case kIdDetails: w->form->ClickDetails(); break;
            default: return 0;
          }
          // A click changes the model alone, so the controls are set afresh. If the click throws,
          // this is skipped and they keep their previous state.
          Apply(*w);
          return 0;
        }
        break;
      case WM_CTLCOLORSTATIC:
        // The description keeps the window colour; the message and the
        // pictures take the form's.
        if (::GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == kIdDescription) {
          ::SetBkColor(reinterpret_cast<HDC>(wp), ::GetSysColor(COLOR_WINDOW));
          ::SetTextColor(reinterpret_cast<HDC>(wp), ::GetSysColor(COLOR_WINDOWTEXT));
          return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        ::SetBkColor(reinterpret_cast<HDC>(wp), ::GetSysColor(COLOR_BTNFACE));
        ::SetTextColor(reinterpret_cast<HDC>(wp), ::GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
      // Answered without DefWindowProcW, which would destroy the window while the modal loop still
      // uses it.
      case WM_CLOSE:
        if (w) w->form->ClickOk();
        return 0;
      default:
        break;
    }
  } catch (...) {
    // Nothing may unwind through the system's frames.
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

bool RegisterFormClass() {
  // Runs once for the process and keeps its result, a failure included. A class that already
  // exists counts as registered.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The class brush takes a system colour as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

}  // namespace

void ScreenSize(int& width, int& height) {
  width = ::GetSystemMetrics(SM_CXSCREEN);
  height = ::GetSystemMetrics(SM_CYSCREEN);
}

void ShowFormModal(TFmKelErrorDetails& form, int xCenter, int yCenter) {
  // Without the class nothing is shown and the form's state stays as it was.
  if (!RegisterFormClass()) return;
  Window w;
  w.form = &form;
  w.font = ::CreateFontW(TFmKelErrorDetails::kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         TFmKelErrorDetails::kFontCharset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(TFmKelErrorDetails::kFontName).c_str());
  for (int i = 0; i < 4; ++i) w.icons[static_cast<std::size_t>(i)] = MakePicture(static_cast<TPicture>(i));

  HWND owner = reinterpret_cast<HWND>(platform::env().OwnerWindow());
  // A stale owner handle would make the creation fail, so the form goes ownerless instead.
  if (owner && !::IsWindow(owner)) owner = nullptr;
  // Placed at its full size, as designed; the first refresh shrinks it from the top.
  SIZE outer = OuterSize(TFmKelErrorDetails::kClientWidth, TFmKelErrorDetails::kClientHeight);
  w.hwnd = ::CreateWindowExW(kExStyle, kClassName, Wide(form.Caption).c_str(), kStyle, xCenter - outer.cx / 2,
                             yCenter - outer.cy / 2, outer.cx, outer.cy, owner, nullptr,
                             ::GetModuleHandleW(nullptr), &w);
  if (w.hwnd) {
    BuildControls(w);
    Apply(w);
    // An owner that was already disabled, by another modal window for instance, must stay disabled
    // afterwards.
    bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
    ::ShowWindow(w.hwnd, SW_SHOWNORMAL);
    ::SetFocus(::GetDlgItem(w.hwnd, kIdOk));
    MSG msg;
    bool quit = false;
    while (!form.Closed) {
      // The null window takes messages for every window of this thread, so the others keep
      // painting while the form is up.
      BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
      // Zero means WM_QUIT and a negative answer an error; both end the loop, but just the first
      // is passed on below.
      if (got <= 0) {
        quit = got == 0;
        break;
      }
      // Handles Tab, Enter and Escape, and delivers what it handles itself; dispatching such a
      // message again would process it twice.
      if (!::IsDialogMessageW(w.hwnd, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
    // Enabled before the form is destroyed, so that the system can give activation back to the
    // owner rather than to some other window.
    if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
    ::DestroyWindow(w.hwnd);
    // The loop swallowed WM_QUIT, so it is posted again, with its exit code, for the outer loop.
    if (quit) ::PostQuitMessage(static_cast<int>(msg.wParam));
  }
  // Destroyed after the window whose controls were using them; a picture that could not be made is
  // null.
  for (HICON icon : w.icons)
    if (icon) ::DestroyIcon(icon);
  if (w.font) ::DeleteObject(w.font);
}

}  // namespace kelerror_detail
