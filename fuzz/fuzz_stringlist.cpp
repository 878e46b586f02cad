// Random text through the string list's splitting and joining and the
// integer reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  rtl::TStringList list;
  list.SetText(text);
  rtl::TStringList again;
  again.SetText(list.Text());
  if (again.Count() != list.Count()) __builtin_trap();
  list.SetCommaText(text);
  int v;
  rtl::TryStrToInt(text, v);
  rtl::Trim(text);
  return 0;
}
