// A driver's test program compiled with the drivers' code page: the Polish
// letter of its literal is the one byte of CP1250 the host reads, and the
// framework's own text compares equal to it.
#include <cstdio>
#include <string>

#include "framework/kshost.h"

static_assert(sizeof("ł") == 2 && "ł"[0] == '\xB3', "the literal is not stored as CP1250");

int main() {
  const std::string tekst = "Zażółć";
  if (tekst != "Za\xBF\xF3\xB3\xE6") {
    std::puts("napisy: \"Zażółć\" is not stored as CP1250");
    return 1;
  }
  return kHostBufferSize == 301 ? 0 : 1;
}
