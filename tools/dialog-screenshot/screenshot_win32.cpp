// Shows the error dialog for an error with two topics, opens its details,
// saves a picture of the window as a 24-bit BMP and closes the dialog.
// Needs a display: run it through scripts/dialog-screenshot.sh.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "baselib/kelerror_dialog.h"
#include "platform/platform.h"

namespace {

// Carries the wanted caption in and the match out through the LPARAM of the enumeration; found
// stays null when no child matches.
struct Search {
  const wchar_t* text;
  HWND found;
};

BOOL CALLBACK MatchText(HWND child, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  // Zeroed, so a child whose text cannot be read compares as an empty caption. The comparison is
  // exact, including the "&" that marks the shortcut letter.
  wchar_t buffer[128] = {};
  ::GetWindowTextW(child, buffer, 127);
  if (std::wstring(buffer) != s->text) return TRUE;
  s->found = child;
  // FALSE ends the enumeration, so the first match wins.
  return FALSE;
}

HWND FindChildByText(HWND parent, const wchar_t* text) {
  // A local is enough here: EnumChildWindows returns only after the last callback.
  Search search{text, nullptr};
  ::EnumChildWindows(parent, &MatchText, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Sends the form the message a pressed button sends its parent, and returns only once the form has
// handled it.
void Click(HWND form, HWND button) {
  ::SendMessageW(form, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// The window's pixels as they are on the screen.
bool SaveWindow(HWND hwnd, const char* path) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = height;  // bottom-up, as a BMP file stores it
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  void* bits = nullptr;
  // A 24-bit BI_RGB picture has no colour table, so the header alone can stand for a BITMAPINFO.
  HBITMAP bmp = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, bmp);
  // The source is the screen, so whatever covers the window lands in the picture too.
  BOOL ok = ::BitBlt(dc, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  ::GdiFlush();
  // BMP rows are padded to a multiple of 4 bytes: a width of 101 gives 303 bytes of pixels and a
  // stride of 304.
  std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
  std::size_t size = stride * static_cast<std::size_t>(height);
  bool written = false;
  if (ok && bits) {
    BITMAPFILEHEADER f{};
    f.bfType = 0x4D42;
    // The pixels follow both headers directly, at 14 + 40 = 54 bytes.
    f.bfOffBits = sizeof(f) + sizeof(h);
    f.bfSize = static_cast<DWORD>(f.bfOffBits + size);
    h.biSizeImage = static_cast<DWORD>(size);
    if (std::FILE* out = std::fopen(path, "wb")) {
      written = std::fwrite(&f, sizeof(f), 1, out) == 1 && std::fwrite(&h, sizeof(h), 1, out) == 1 &&
                std::fwrite(bits, 1, size, out) == size;
      // fclose comes first in the condition so that the file is closed even after a failed write;
      // a failed close also counts as not written.
      written = std::fclose(out) == 0 && written;
    }
  }
  ::SelectObject(dc, old);
  ::DeleteObject(bmp);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "error-dialog.bmp";
  EMException::Language = 0;
  EMWin32LastError cause(2, "CreateFileA");
  EMPortError error(403, "COM2", &cause);

  bool saved = false;
  bool escapeClosed = true;
  // Works the dialog from a second thread while ShowException occupies this one. It writes saved
  // and escapeClosed by reference, so main reads them only after the join.
  std::thread shooter([&] {
    HWND form = nullptr;
    // Waits at most 400 times 50 ms, 20 seconds, for the form to appear.
    for (int i = 0; i < 400 && !form; ++i) {
      platform::env().Sleep(50);
      form = ::FindWindowW(L"TFmKelErrorDetails", nullptr);
    }
    if (!form) return;
    platform::env().Sleep(500);
    if (HWND details = FindChildByText(form, L"&Szczegóły")) Click(form, details);
    platform::env().Sleep(1000);
    ::RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    platform::env().Sleep(500);
    saved = SaveWindow(form, path);
    // Esc on the OK button closes the form, as the cancel button would.
    if (HWND ok = FindChildByText(form, L"&OK")) {
      ::PostMessageW(ok, WM_KEYDOWN, VK_ESCAPE, 0);
      ::PostMessageW(ok, WM_KEYUP, VK_ESCAPE, 0);
    }
    // Esc gets 3 seconds to work; after that WM_CLOSE is posted, and the run counts as failed.
    for (int i = 0; i < 60 && ::IsWindow(form); ++i) platform::env().Sleep(50);
    if (::IsWindow(form)) {
      escapeClosed = false;
      ::PostMessageW(form, WM_CLOSE, 0, 0);
    }
  });
  TMExceptionDialog dialog;
  dialog.ShowException(&error);
  shooter.join();
  std::printf(saved ? "saved %s\n" : "no picture saved (%s)\n", path);
  if (!escapeClosed) std::printf("Esc did not close the form\n");
  return saved && escapeClosed ? 0 : 1;
}
