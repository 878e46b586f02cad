/*
 * Takes the terminal as UTF-8: no setup, and arguments stay unconverted.
 */
#include <unistd.h>

#include "terminal.h"

void PrepareConsole() {}
bool StdoutIsTerminal() { return ::isatty(1) != 0; }

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
