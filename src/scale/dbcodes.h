// The scale codes given out within one export. A scale keeps one goods per
// code, so what it ends with under a code is the last line of the export
// that writes or deletes it: that line decides the code, and the lines
// before it under the same code are settled by it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dibal {

class NadaneKody {
 public:
  static constexpr int kBrak = -1;
  // The goods (its place among the export's goods) whose line decides the
  // scale code `kod`, kBrak while none does.
  int Rozstrzyga(std::uint32_t kod) const {
    return kod < rozstrzyga_.size() ? rozstrzyga_[kod] : kBrak;
  }
  // From now on goods `towar` decides the scale code `kod`.
  void Ustaw(std::uint32_t kod, int towar);

 private:
  // By code: the barcode rules give codes of at most six digits.
  std::vector<int> rozstrzyga_;
};

// The reason of a goods refused because an earlier goods of the export,
// PLU `pierwszy`, is added under its scale code `kod`.
std::string PowodPowtorzonyKod(const std::string& kod, int pierwszy);

}  // namespace dibal
