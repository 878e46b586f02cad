// The files the DIBAL driver shares with DibalCom, all in DibalCom's
// directory. Each is written under its temporary name first and then takes
// the old file's place in one step, so DibalCom never reads a half-written
// file and never finds the file missing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "baselib/ucstfile.h"

namespace dibal {

// DibalCom's settings: the scale's connection, address and group.
extern const char* const kPlikKonfiguracji;
extern const char* const kPlikKonfiguracjiTmp;
// The goods records DibalCom sends, one line each; DibalCom marks every
// line it has sent.
extern const char* const kPlikRekordow;
extern const char* const kPlikRekordowTmp;
// Records streamed to the record file go out in blocks of about this size.
constexpr std::size_t kBlokRekordow = 1 << 20;
// One command for DibalCom at a time; DibalCom deletes it when it takes it.
extern const char* const kPlikRozkazu;
extern const char* const kPlikRozkazuTmp;
// The program itself, started in its directory.
extern const char* const kProgramDibalCom;
// Held open for writing by the export that works in the folder (or by the
// extra function writing the control file), so that a second one sees it
// taken; left behind empty, it binds nobody.
extern const char* const kPlikBlokady;

// The longest name the driver writes in DibalCom's folder, to which the
// folder's write trial keeps its own name.
extern const std::size_t kNajdluzszaNazwa;

// Takes the DibalCom folder for whatever rewrites DibalCom's files (an export,
// the control file written on its own) through its lock file, held until the
// returned file is dropped. Raises "W katalogu DibalCom trwa inny eksport"
// while another holds it.
std::unique_ptr<TMFile> ZablokujKatalog(const std::string& katalog);

}  // namespace dibal
