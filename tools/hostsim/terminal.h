// The console hostsim writes to.
#pragma once

// Makes the console show UTF-8 (and escape sequences where it can).
void PrepareConsole();
// True when standard output is a terminal, where a line can be rewritten.
bool StdoutIsTerminal();
