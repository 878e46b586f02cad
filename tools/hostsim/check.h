// hostsim's dry run: the settings against the driver's catalogue, the
// exchange folder and the catalogue's folder parameters, and the export run
// on copies of those folders in a scratch folder (as the driver's own
// description of a dry run says, for this scale driver as PLIK), reported in
// Polish. No file of the real folders changes.
#pragma once

#include <vector>

#include "driver.h"

// Runs the dry run for `settings`; answers hostsim's exit code: 1 when
// anything would fail, 5 when the export would run but not everything would
// reach the device, else 0.
int Check(const HostApi& api, const HostSettings& settings,
          const std::vector<CatalogueEntry>& catalogue);
