#!/usr/bin/env bash
# make dist: the release an integrator takes, out/dist/morvane-VERSION.zip,
# from the Windows build: morvane.dll, hostsim.exe, dibalcom-sim.exe, the
# installation guide and the SHA-256 sums of them. The version is the CMake
# project's; the DLL carries it in its version resource.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
bin=out/windows
version=$(cat "$build/version.txt")
name="morvane-$version"
dist=out/dist
stage="$dist/$name"
rm -rf "$stage" "$dist/$name.zip" "$dist/$name.zip.sha256"
mkdir -p "$stage"
for f in morvane.dll hostsim.exe dibalcom-sim.exe; do
  [[ -f "$bin/$f" ]] || { echo "dist: $bin/$f is missing (make windows)" >&2; exit 1; }
  cp "$bin/$f" "$stage/"
done
cp "$build/INSTALACJA.md" "$stage/INSTALACJA.md"
bash scripts/check-dll.sh "$stage/morvane.dll" "$version"
(cd "$stage" && sha256sum morvane.dll hostsim.exe dibalcom-sim.exe INSTALACJA.md >SHA256SUMS)
(
  cd "$dist"
  if command -v zip >/dev/null; then
    zip -qrX "$name.zip" "$name"
  else
    cmake -E tar cf "$name.zip" --format=zip "$name"
  fi
  sha256sum "$name.zip" >"$name.zip.sha256"
)
echo "dist: $dist/$name.zip"
cat "$stage/SHA256SUMS" "$dist/$name.zip.sha256"
