// The lists of the driver's list parameters: the texts the host offers for
// each position, and the values the scale driver takes from a position. The
// parameter catalogue publishes them, the settings decode and check by them.
#pragma once

#include <string>
#include <vector>

namespace dibal {

// One parameter's list: the texts by zero-based position.
struct ListaParametru {
  const char* klucz;
  std::vector<const char*> teksty;

  int Ilosc() const { return static_cast<int>(teksty.size()); }
  // "0 (A), 1 (K), …": every position with its text, as the error lines
  // name the values allowed.
  std::string Dozwolone() const;
};

// Every list of the driver's parameters.
const std::vector<ListaParametru>& ListyParametrow();
// The list of `klucz` (exact key); raises for a key without a list.
const ListaParametru& Lista(const std::string& klucz);

}  // namespace dibal
