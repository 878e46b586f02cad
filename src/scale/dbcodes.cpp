#include "scale/dbcodes.h"

#include "rtl/sysutils.h"

namespace dibal {

namespace {

// Codes of at most this many digits are kept by value: up to ten million
// entries, where the barcode rules give at most 999999.
constexpr std::size_t kCyfry = 7;

}  // namespace

bool NadaneKody::Nadaj(const std::string& kod, int plu, int& first) {
  std::size_t value = 0;
  bool digits = !kod.empty() && kod.size() <= kCyfry;
  for (char c : kod) {
    if (c < '0' || c > '9') {
      digits = false;
      break;
    }
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (!digits) {
    auto [it, added] = inne_.emplace(kod, plu);
    first = it->second;
    return added;
  }
  if (value >= zajete_.size()) {
    zajete_.resize(value + 1, false);
    wlasciciele_.resize(value + 1, 0);
  }
  if (zajete_[value]) {
    first = wlasciciele_[value];
    return false;
  }
  zajete_[value] = true;
  wlasciciele_[value] = plu;
  return true;
}

std::string PowodPowtorzonyKod(const std::string& kod, int first) {
  return " (kod wagi " + kod + " ma już w tym eksporcie towar PLU: " +
         rtl::IntToStr(static_cast<long long>(first)) + ")";
}

}  // namespace dibal
