// The files the DIBAL driver shares with DibalCom, all in DibalCom's
// directory, and how they are written: under a temporary name first, then
// renamed, so DibalCom never reads a half-written file.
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

// Writes `text` to `temporary`, then replaces `target` by it. Raises
// "Błąd usunięcia pliku <target>" when an old target cannot be deleted and
// "Błąd zmiany nazwy pliku <target>" when the rename fails.
void ZapiszPrzezTymczasowy(const std::string& text, const std::string& target,
                           const std::string& temporary);

}  // namespace dibal
