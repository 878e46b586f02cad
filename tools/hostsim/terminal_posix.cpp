#include <unistd.h>

#include "terminal.h"

void PrepareConsole() {}
bool StdoutIsTerminal() { return ::isatty(1) != 0; }
