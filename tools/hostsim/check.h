// hostsim's dry run: the settings against the driver's catalogue, the
// exchange and DibalCom folders, and the export run as PLIK on copies in a
// scratch folder, reported in Polish. No file of the real folders changes.
#pragma once

#include <vector>

#include "driver.h"

// Runs the dry run for `settings`; answers hostsim's exit code (1 when
// anything would fail).
int Check(const HostApi& api, const HostSettings& settings,
          const std::vector<CatalogueEntry>& catalogue);
