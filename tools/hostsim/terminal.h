// The console hostsim writes to and the command line it reads.
#pragma once

#include <string>
#include <vector>

// Makes the console show UTF-8 (and escape sequences where it can).
void PrepareConsole();
// True when standard output is a terminal, where a line can be rewritten.
bool StdoutIsTerminal();
// The arguments of main in UTF-8, as the settings are written. On Windows
// they are taken from the wide command line: the narrow argv holds only what
// the ANSI code page can say, in that code page.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
