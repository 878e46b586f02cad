// hostsim's exit codes, as its --help lists them.
#pragma once

namespace exitcode {
constexpr int kOk = 0;
constexpr int kErrorShown = 1;  // an error line in the window; check: something would fail
constexpr int kUsage = 2;       // wrong command line or settings file
constexpr int kLibrary = 3;     // the library cannot be loaded, lacks a function or registers not
constexpr int kNotDone = 4;     // the driver answered the operation with a result other than 0
constexpr int kWarnings = 5;    // check: the export would run, but not everything would reach the scale
constexpr int kKilled = 124;    // kill.seconds ran out
}  // namespace exitcode
