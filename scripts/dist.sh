#!/usr/bin/env bash
# make dist: the release an integrator takes, out/dist/morvane-VERSION.zip,
# from the Windows build. One folder morvane-VERSION holds morvane.dll,
# hostsim.exe, dibalcom-sim.exe, the installation guide (INSTALACJA.md and
# the same text as INSTALACJA.txt, which Windows opens with a double click),
# the example settings and kasa.exp of the guide's trial (przyklad\) and the
# SHA-256 sums of them. The version is the CMake project's; the DLL carries
# it in its version resource.
#
# One commit gives the same zip, byte for byte: the programs are linked
# without a time stamp, and every entry has the commit's time
# (SOURCE_DATE_EPOCH when set), a fixed mode, no extra fields, sorted order.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
bin=out/windows
version=$(cat "$build/version.txt")
name="morvane-$version"
dist=out/dist
stage="$dist/$name"
command -v zip >/dev/null || { echo "dist: zip is missing (bash scripts/bootstrap.sh windows)" >&2; exit 1; }
rm -rf "$stage" "$dist/$name.zip" "$dist/$name.zip.sha256"
mkdir -p "$stage/przyklad"
for f in morvane.dll hostsim.exe dibalcom-sim.exe; do
  [[ -f "$bin/$f" ]] || { echo "dist: $bin/$f is missing (make windows)" >&2; exit 1; }
  cp "$bin/$f" "$stage/"
done
# Text for Windows: CR LF line ends; the .txt with a UTF-8 byte-order mark,
# so that Notepad shows its Polish letters.
crlf() { sed 's/\r$//; s/$/\r/' "$1"; }
crlf "$build/INSTALACJA.md" >"$stage/INSTALACJA.md"
{ printf '\xEF\xBB\xBF'; crlf "$build/INSTALACJA.md"; } >"$stage/INSTALACJA.txt"
crlf "$build/przyklad/ustawienia.ini" >"$stage/przyklad/ustawienia.ini"
cp docs/przyklad/kasa.exp "$stage/przyklad/kasa.exp"
bash scripts/check-dll.sh --release "$stage/morvane.dll" "$version"
files=(morvane.dll hostsim.exe dibalcom-sim.exe INSTALACJA.md INSTALACJA.txt
       przyklad/ustawienia.ini przyklad/kasa.exp)
(cd "$stage" && sha256sum "${files[@]}" >SHA256SUMS)

epoch="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 1767225600)}"
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$epoch" {} +
(
  cd "$dist"
  find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$name.zip"
  sha256sum "$name.zip" >"$name.zip.sha256"
)
echo "dist: $dist/$name.zip"
cat "$stage/SHA256SUMS" "$dist/$name.zip.sha256"
