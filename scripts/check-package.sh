#!/usr/bin/env bash
# Installs the framework package from a configured build folder into a fresh
# prefix and builds and runs the small driver of tests/package against it,
# as a second driver would find it: find_package(Morvane).
#
#   scripts/check-package.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
out="$(realpath -m "${2:-$root/out/package}")"
rm -rf "$out"
mkdir -p "$out"
cmake --build "$build" -j "${JOBS:-4}" --target morvane_platform morvane_rtl morvane_baselib morvane_framework >/dev/null
cmake --install "$build" --prefix "$out/prefix" >/dev/null
cmake -S "$root/tests/package" -B "$out/consumer" -DCMAKE_PREFIX_PATH="$out/prefix" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$out/consumer" >/dev/null
"$out/consumer/consumer"
echo "package: a driver built against Morvane::framework installed in $out/prefix runs"
