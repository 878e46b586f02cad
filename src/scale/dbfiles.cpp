#include "scale/dbfiles.h"

namespace dibal {

const char* const kPlikKonfiguracji = "dibctrl.txt";
const char* const kPlikKonfiguracjiTmp = "dibctrl.tmp";
const char* const kPlikRekordow = "dibal.exp";
const char* const kPlikRekordowTmp = "dibal.tmp";
const char* const kPlikRozkazu = "rozkaz.txt";
const char* const kPlikRozkazuTmp = "rozkaz.tmp";
const char* const kProgramDibalCom = "dibalcom.exe";
const char* const kPlikBlokady = "dibal.lck";

}  // namespace dibal
