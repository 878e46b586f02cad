#include "framework/kswpis.h"

#include <utility>

#include "rtl/scope_guard.h"

namespace {

// Small pieces go out in writes of about this size.
constexpr std::size_t kBlokZapisu = 65536;
// A large entry goes on to the disk while the rest of it is written.
constexpr std::size_t kZrzutCo = 8 << 20;

}  // namespace

// ---------------------------------------------------------------- TWpisLogu

TWpisLogu::TWpisLogu(const std::string& plik, std::string_view naglowek) {
  plik_.SetReadOnly(false);
  plik_.SetPath(plik);
  plik_.Open();
  koniec_ = plik_.GetSize();
  plik_.SetPointer(koniec_);
  otwarty_ = true;
  rtl::OnFailure cofnij([this] { Cofnij(); });
  bufor_.reserve(kBlokZapisu);
  bufor_.assign(80, '-');
  bufor_ += "\r\n";
  bufor_ += naglowek;
  bufor_ += "\r\n";
}

TWpisLogu::~TWpisLogu() { Cofnij(); }

void TWpisLogu::Dopisz(std::string_view linie) {
  if (!otwarty_) throw rtl::Exception("Wpis do pliku " + plik_.GetPath() + " został cofnięty");
  rtl::OnFailure cofnij([this] { Cofnij(); });
  // A list's blocks go out as they are, without a copy; small pieces wait
  // for more.
  if (linie.size() >= kBlokZapisu / 2) {
    ZapiszBufor();
    Zapisz(linie);
    return;
  }
  if (bufor_.size() + linie.size() > kBlokZapisu) ZapiszBufor();
  bufor_ += linie;
}

void TWpisLogu::Zakoncz() {
  Dopisz("\r\n\r\n");
  rtl::OnFailure cofnij([this] { Cofnij(); });
  ZapiszBufor();
  plik_.Close();
  otwarty_ = false;
}

void TWpisLogu::Cofnij() noexcept {
  if (!otwarty_) return;
  otwarty_ = false;
  try {
    plik_.SetPointer(koniec_);
    plik_.SetEof();
  } catch (...) {
  }
  try {
    plik_.Close();
  } catch (...) {
  }
}

void TWpisLogu::ZapiszBufor() {
  if (bufor_.empty()) return;
  Zapisz(bufor_);
  bufor_.clear();
}

void TWpisLogu::Zapisz(std::string_view bajty) {
  plik_.Write(bajty.data(), static_cast<int>(bajty.size()));
  if ((bezZrzutu_ += bajty.size()) < kZrzutCo) return;
  plik_.StartFlush();
  bezZrzutu_ = 0;
}

// ---------------------------------------------------------------- TOdplywDoLogu

TOdplywDoLogu::TOdplywDoLogu(std::function<std::string()> plik,
                             std::function<std::string()> naglowek)
    : plik_(std::move(plik)), naglowek_(std::move(naglowek)) {}

TOdplywDoLogu::~TOdplywDoLogu() = default;

bool TOdplywDoLogu::Wypusc(std::string_view blok) {
  if (zatrzymany_) return false;
  try {
    if (!wpis_) wpis_ = std::make_unique<TWpisLogu>(plik_(), naglowek_());
    wpis_->Dopisz(blok);
    wyszly_ = true;
    return true;
  } catch (...) {
    // Lines that went out are lost with the entry; when none did, the list
    // still holds them all and nothing need be told here.
    if (wyszly_) blad_ = std::current_exception();
    zatrzymany_ = true;
    wpis_.reset();
    return false;
  }
}

void TOdplywDoLogu::Cofnij() {
  wpis_.reset();
  // The lines the failure lost are gone from the list as well.
  blad_ = nullptr;
  zatrzymany_ = false;
  wyszly_ = false;
}
