// The driver's parameter catalogue: every parameter the host stores for the
// driver, with its caption, default, kind and list texts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/kskatalog.h"

const KSKatalog& KatalogMorvane();

// The parameter at index `nr` of group `grupa`; null when there is none.
const TParametrOpis* ZnajdzParametr(int grupa, int nr);
// List text `nr` of the parameter `klucz` (trimmed, case-insensitive; the
// first list whose key matches decides); false when there is none.
bool TekstListyParametru(const std::string& klucz, int nr, std::string& tekst);
// Every parameter's key with its default, group 101 then 102 in catalogue
// order: the values a host holds before the user sets any.
std::vector<std::pair<std::string, std::string>> DomyslneParametry();
