// Whole files read and written past the code under test, with no test
// framework behind them, so that the fuzz targets share them with the tests.
// Not through the platform layer: its opens keep the share mode, and a test
// reads what the code under test still holds open for writing.
#pragma once

#include <string>

namespace testing_support {

// The bytes of the file at `path`; false (and no bytes) when it cannot be
// opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Writes `bytes` as the whole file at `path`; false when any byte did not go.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace testing_support
