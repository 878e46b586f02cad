#!/usr/bin/env bash
# Installs the framework package from a configured build folder into a fresh
# prefix and builds against it, as a second driver would find it
# (find_package(Morvane)): the small program of tests/package and the
# example driver of examples/towarycsv, which then runs through hostsim
# (tests/package/towarycsv_test.sh). For Windows the driver DLL must also
# pass scripts/check-dll.sh, and hostsim.exe runs under Wine.
#
#   scripts/check-package.sh linux|windows
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
platform="$1"
build="$root/build/$platform"
out="$root/out/package/$platform"
rm -rf "$out"
mkdir -p "$out"
cmake --build "$build" -j "${JOBS:-4}" --target morvane_platform morvane_rtl morvane_baselib \
  morvane_framework morvane_exchange hostsim >/dev/null
cmake --install "$build" --prefix "$out/prefix" >/dev/null
configure=(-DCMAKE_PREFIX_PATH="$out/prefix" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
if [ "$platform" = windows ]; then
  configure+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake")
fi
for project in tests/package examples/towarycsv; do
  name="$(basename "$project")"
  cmake -S "$root/$project" -B "$out/$name" "${configure[@]}" >/dev/null
  cmake --build "$out/$name" -j "${JOBS:-4}" >/dev/null
done

if [ "$platform" = windows ]; then
  runner="$root/scripts/wine-run"
  "$runner" "$out/package/consumer.exe"
  bash "$root/scripts/check-dll.sh" "$out/towarycsv/towarycsv.dll" 1.0.0
  bash "$root/tests/package/towarycsv_test.sh" "$root/out/windows/hostsim.exe" \
    "$out/towarycsv/towarycsv.dll" "$runner"
else
  "$out/package/consumer"
  driver="$out/towarycsv/libtowarycsv.so"
  exports="$(nm -D --defined-only "$driver" | awk '{print $3}' | sort)"
  if [ "$(grep -c '^HVXDLL' <<<"$exports")" != 14 ] || [ "$(wc -l <<<"$exports")" != 14 ]; then
    echo "$driver does not export exactly the 14 functions:" >&2
    echo "$exports" >&2
    exit 1
  fi
  bash "$root/tests/package/towarycsv_test.sh" "$root/out/linux/hostsim" "$driver"

  # Only GCC stores literals as CP1250: another compiler (clang here) is
  # stopped with a clear message unless the driver's sources are ASCII,
  # which is checked.
  probe="$out/ascii"
  printf '// A\xb3 driver\n' >"$out/cp1250.cpp"
  probe_configure() {  # cmake options; the messages on one line
    rm -rf "$probe"
    CXX=clang++ cmake -S "$root/tests/package/ascii" -B "$probe" -DCMAKE_PREFIX_PATH="$out/prefix" \
      "$@" 2>&1 | tr -s '\n ' '  '
    return "${PIPESTATUS[0]}"
  }
  if msg="$(probe_configure -DASCII=OFF)" ||
    ! grep -q "only GCC stores UTF-8 literals as CP1250" <<<"$msg"; then
    echo "clang without ASCII_SOURCES is not stopped with the code-page message:" >&2
    echo "$msg" >&2
    exit 1
  fi
  if msg="$(probe_configure -DSOURCE="$out/cp1250.cpp")" || ! grep -q "cp1250.cpp holds" <<<"$msg"; then
    echo "ASCII_SOURCES lets a source with a byte above 127 through:" >&2
    echo "$msg" >&2
    exit 1
  fi
  if ! msg="$(probe_configure)" || ! msg="$(cmake --build "$probe" -j "${JOBS:-4}" 2>&1)"; then
    echo "clang does not build the ASCII driver:" >&2
    echo "$msg" >&2
    exit 1
  fi
  shown="$("$root/out/linux/hostsim" "$probe/libascii.so" property 1)"
  if [ "$shown" != "Próba" ]; then
    echo "the ASCII driver built with clang shows \"$shown\" for \"Próba\"" >&2
    exit 1
  fi
  echo "package: clang stopped for CP1250 text; its ASCII driver builds and loads"
fi
echo "package: the example driver built from Morvane::exchange installed in $out/prefix runs ($platform)"
