// The files the DIBAL driver shares with DibalCom, all in DibalCom's
// directory. Each is written under its temporary name first and then takes
// the old file's place in one step, so DibalCom never reads a half-written
// file and never finds the file missing.
#pragma once

#include <string>

namespace dibal {

extern const char* const kPlikKonfiguracji;     // "dibctrl.txt"
extern const char* const kPlikKonfiguracjiTmp;  // "dibctrl.tmp"
extern const char* const kPlikRekordow;         // "dibal.exp"
extern const char* const kPlikRekordowTmp;      // "dibal.tmp"
extern const char* const kPlikRozkazu;          // "rozkaz.txt"
extern const char* const kPlikRozkazuTmp;       // "rozkaz.tmp"
extern const char* const kProgramDibalCom;      // "dibalcom.exe"

}  // namespace dibal
