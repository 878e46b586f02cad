// The driver's parameter catalogue: every parameter the host stores for the
// driver, with its caption, default, kind and list texts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/kskatalog.h"

const KSKatalog& KatalogMorvane();

// Every parameter's key with its default, group 101 then 102 in catalogue
// order: the values a host holds before the user sets any.
std::vector<std::pair<std::string, std::string>> DomyslneParametry();
