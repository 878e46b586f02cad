// The lists of the driver's list parameters: the texts the host offers for
// each position, and the values the scale driver takes from a position. The
// parameter catalogue publishes them, the settings check by the catalogue and
// decode by them.
#pragma once

#include <string>
#include <vector>

namespace dibal {

// One parameter's list: the texts by zero-based position, named as the
// catalogue's entries name them.
struct ListaParametru {
  const char* Klucz;
  std::vector<const char*> Lista;

  int Ilosc() const { return static_cast<int>(Lista.size()); }
};

// Every list of the driver's parameters.
const std::vector<ListaParametru>& ListyParametrow();
// The list of `klucz` (exact key); raises for a key without a list.
const ListaParametru& Lista(const std::string& klucz);

}  // namespace dibal
