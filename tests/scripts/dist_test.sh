#!/usr/bin/env bash
# make dist twice over the same commit, the shipped programs linked anew in
# between: the same zip, byte for byte. Then the guide in it, followed.
set -euo pipefail
cd "$(dirname "$0")/../.."
version=$(cat build/windows/version.txt)
zip="out/dist/morvane-$version.zip"
bash scripts/dist.sh >/dev/null
first=$(sha256sum <"$zip")
rm -f out/windows/morvane.dll out/windows/hostsim.exe out/windows/dibalcom-sim.exe
cmake --build build/windows --target morvane hostsim dibalcom-sim >/dev/null
bash scripts/dist.sh >/dev/null
second=$(sha256sum <"$zip")
if [ "$first" != "$second" ]; then
  echo "dist: two runs over one commit gave different zips" >&2
  exit 1
fi
echo "dist: $zip reproducible (${first%% *})"
bash tests/scripts/guide_test.sh "$zip"
