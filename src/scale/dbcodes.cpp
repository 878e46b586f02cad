/*
 * Grows the table of scale codes on demand and words the refusal of a repeated code.
 */
#include "scale/dbcodes.h"

#include "rtl/sysutils.h"

namespace dibal {

void NadaneKody::Ustaw(std::uint32_t kod, int towar) {
  // Code 7 on an empty table makes eight entries, 0 to 6 staying kBrak.
  if (kod >= rozstrzyga_.size()) rozstrzyga_.resize(static_cast<std::size_t>(kod) + 1, kBrak);
  rozstrzyga_[kod] = towar;
}

std::string PowodPowtorzonyKod(const std::string& kod, int pierwszy) {
  return " (kod wagi " + kod + " ma już w tym eksporcie towar PLU: " +
         rtl::IntToStr(static_cast<long long>(pierwszy)) + ")";
}

}  // namespace dibal
