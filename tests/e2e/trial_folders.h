// The folders of a trial export through hostsim: the device's exchange
// folder and a DibalCom folder with the stand-in installed as dibalcom.exe,
// in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/files.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace e2e {

struct TrialFolders {
  // `kasa` is the host's kasa.exp in the exchange folder.
  explicit TrialFolders(const std::string& kasa) {
    const char d = platform::PathDelimiter();
    wymiana = dir / "wymiana" + d;
    kat = dir / "Dibalcom" + d;
    platform::env().CreateDirectory(dir / "wymiana");
    platform::env().CreateDirectory(dir / "Dibalcom");
    EXPECT_TRUE(testing_support::CopyFile(testing_support::ProgramPath("dibalcom-sim"),
                                          kat + "dibalcom.exe"));
    testing_support::WriteFileBytes(wymiana + "kasa.exp", kasa);
  }

  testing_support::TempDir dir;
  std::string wymiana, kat;  // both with their delimiter
};

}  // namespace e2e
