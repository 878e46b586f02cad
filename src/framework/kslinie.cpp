#include "framework/kslinie.h"

#include <iterator>

void TListaLinii::Dodaj(std::string_view linia) {
  NowaLinia(linia.size()).append(linia);
  ZakonczLinie();
}

std::string& TListaLinii::NowaLinia(std::size_t zapas) {
  // A full block stays where it is; a line longer than a block gets a block
  // of its own size.
  if (bloki_.empty() || bloki_.back().size() + zapas + 2 > kBlok) {
    if (plynie_ && bloki_.size() * kBlok > zatrzymane_ && Wypusc()) {
      bloki_.back().reserve(zapas + 2);
    } else {
      bloki_.emplace_back();
      bloki_.back().reserve(zapas + 2 > kBlok ? zapas + 2 : kBlok);
    }
  }
  poczatekLinii_ = bloki_.back().size();
  return bloki_.back();
}

bool TListaLinii::Wypusc() {
  std::size_t wyszly = 0;
  while (wyszly < bloki_.size() && odplyw_->Wypusc(bloki_[wyszly])) ++wyszly;
  if (wyszly > 0) wyplynely_ = true;
  if (wyszly < bloki_.size()) {
    // The outflow takes no more: what went out is its own, the rest stays.
    bloki_.erase(bloki_.begin(), bloki_.begin() + static_cast<std::ptrdiff_t>(wyszly));
    plynie_ = false;
    return false;
  }
  // All went out: the first block's memory takes the next lines.
  bloki_.resize(1);
  bloki_.front().clear();
  return true;
}

void TListaLinii::ZakonczLinie() {
  std::string& blok = bloki_.back();
  if (ilosc_ < kPokazywane) pierwsze_.emplace_back(blok, poczatekLinii_);
  // Two characters into the room made for them, without a copy call.
  blok.push_back('\r');
  blok.push_back('\n');
  ++ilosc_;
}

void TListaLinii::Przenies(TListaLinii& inna) {
  if (&inna == this || inna.Pusta()) return;
  for (std::string& l : inna.pierwsze_) {
    if (static_cast<int>(pierwsze_.size()) >= kPokazywane) break;
    pierwsze_.push_back(std::move(l));
  }
  bloki_.insert(bloki_.end(), std::make_move_iterator(inna.bloki_.begin()),
                std::make_move_iterator(inna.bloki_.end()));
  ilosc_ += inna.ilosc_;
  inna.Wyczysc();
}

void TListaLinii::Dopisz(const TListaLinii& inna) {
  if (&inna == this) {
    TListaLinii kopia;
    kopia.Dopisz(inna);
    Przenies(kopia);
    return;
  }
  if (inna.Pusta()) return;
  for (const std::string& l : inna.pierwsze_) {
    if (static_cast<int>(pierwsze_.size()) >= kPokazywane) break;
    pierwsze_.push_back(l);
  }
  bloki_.insert(bloki_.end(), inna.bloki_.begin(), inna.bloki_.end());
  ilosc_ += inna.ilosc_;
}

void TListaLinii::UstawOdplyw(TOdplywLinii* odplyw, std::size_t zatrzymane) {
  odplyw_ = odplyw;
  zatrzymane_ = zatrzymane;
  plynie_ = odplyw != nullptr;
}

void TListaLinii::Wyczysc() {
  if (wyplynely_ && odplyw_ != nullptr) odplyw_->Cofnij();
  wyplynely_ = false;
  plynie_ = odplyw_ != nullptr;
  bloki_.clear();
  pierwsze_.clear();
  poczatekLinii_ = 0;
  ilosc_ = 0;
}

std::string TListaLinii::Tekst() const {
  std::size_t n = 0;
  for (const std::string& b : bloki_) n += b.size();
  std::string t;
  t.reserve(n);
  for (const std::string& b : bloki_) t += b;
  return t;
}
