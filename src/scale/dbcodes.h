// The scale codes given out within one export. A scale keeps one goods per
// code: a second goods under a code already given would take the first
// one's place on the scale while both were reported sent.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace dibal {

class NadaneKody {
 public:
  // Gives `kod` (a scale code as it goes into the records) to the goods
  // `plu` and answers true; false when an earlier goods has it already,
  // whose PLU is then in `pierwszy`.
  bool Nadaj(const std::string& kod, int plu, int& pierwszy);

 private:
  // The codes of digits only (every code the barcode rules give) by value;
  // any other text by itself.
  std::vector<bool> zajete_;
  std::vector<int> wlasciciele_;
  std::unordered_map<std::string, int> inne_;
};

// The reason of a goods refused because an earlier goods of the export,
// PLU `first`, has its scale code `kod`.
std::string PowodPowtorzonyKod(const std::string& kod, int first);

}  // namespace dibal
