// The folders an operation writes in: whether a file can be created there,
// the lock file by which one operation at a time holds a folder, and
// whether a failed open says that another program holds the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "baselib/mfierror.h"
#include "baselib/ucstfile.h"

// Whether a file can be created and removed in `katalog` (ending in its
// delimiter), as the operation will do there. The trial file is created
// exclusively: a name that exists, as a file or as a link, is never opened
// (so nothing it points at is emptied) and another name is tried. Its name
// is at most `najdluzszaNazwa` characters long (the longest name the
// operation writes in the folder; at least 6), so a folder whose own files
// fit the system's path limit is never refused for the trial's name. The
// name holds the calling thread's number: two operations seldom meet.
bool MoznaZapisac(const std::string& katalog, std::size_t najdluzszaNazwa);

// Takes a folder through its lock file `plik`: held open for writing until
// the returned file is dropped, which nobody else can open meanwhile. The
// system lets go of it when the holder ends, however it ends, so a lock file
// left behind by a process that died binds nobody. Raises `zajety` while
// another holds it, other failures as the open raised them.
std::unique_ptr<TMFile> ZajmijKatalog(const std::string& plik, const std::string& zajety);

// Whether a failed open of a file says that another program holds it (the
// system's sharing violation), rather than that it is missing or denied.
bool PlikZajety(const EMFileError& blad);
