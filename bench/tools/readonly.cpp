// Reads an export file into a string list the way the export reader does
// (a list reserved for 10,000 lines, 4,096-byte blocks) and nothing else:
// the floor against which bench/run.sh sets a whole export of the same file.
// Prints the number of lines.
#include <cstdio>
#include <string>

#include "baselib/ucstfile.h"
#include "rtl/exception.h"
#include "rtl/stringlist.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: morvane_readonly FILE\n", stderr);
    return 2;
  }
  try {
    rtl::TStringList lines;
    lines.SetCapacity(10000);
    TMFile::ReadStringsFromFile(argv[1], lines, 4096);
    std::printf("%d\n", lines.Count());
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "morvane_readonly: %s\n", e.Message.c_str());
    return 1;
  }
  return 0;
}
