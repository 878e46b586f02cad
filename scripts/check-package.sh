#!/usr/bin/env bash
# Installs the framework package from a configured build folder into a fresh
# prefix and works from that prefix alone, in a fresh shell (no variable of
# the caller's, the system's programs only), as another driver's author
# would:
# - every installed header compiles on its own with -Wall -Wextra -Werror;
# - the example driver, copied to a folder outside the source tree, builds
#   with find_package(Morvane) (for Windows with the prefix's toolchain
#   file), and runs through the prefix's hostsim (tests/package/towarycsv_test.sh,
#   under the prefix's Wine runner for Windows, whose DLL check it passes);
#   the prefix's kasagen writes an export it sends whole;
# - the small programs of tests/package build and run (for Windows with a
#   toolchain file of one's own, told where the prefix is);
# - on Linux, clang is stopped for CP1250 text, its ASCII driver is checked
#   (headers too) and builds, and the prefix's cp1250-escape writes the
#   literals such a driver needs.
#
#   scripts/check-package.sh linux|windows
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
platform="$1"
build="$root/build/$platform"
out="$root/out/package/$platform"
jobs="${JOBS:-4}"
rm -rf "$out"
mkdir -p "$out/home"
cmake --build "$build" -j "$jobs" --target morvane_package >/dev/null
prefix="$out/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
fresh=(env -i HOME="$out/home" PATH=/usr/local/bin:/usr/bin:/bin)
outside="$(mktemp -d)"
trap 'rm -rf "$outside"' EXIT
fail() { echo "package ($platform): $*" >&2; exit 1; }

if [ "$platform" = windows ]; then
  cxx=(i686-w64-mingw32-g++-posix -D__USE_MINGW_ANSI_STDIO=1 -DWIN32_LEAN_AND_MEAN -DNOMINMAX
    -D_WIN32_WINNT=0x0601)
else
  cxx=(g++)
fi
(cd "$prefix/include/morvane" && find . -name '*.h' | sed 's#^\./##' | sort) >"$out/headers.txt"
[ -s "$out/headers.txt" ] || fail "no header installed in $prefix/include/morvane"
warned="$(xargs -P "$jobs" -I{} "${fresh[@]}" sh -c 'h="$1"; shift; printf "#include \"%s\"\n" "$h" |
  "$@" 2>&1' sh {} "${cxx[@]}" -std=c++20 -Wall -Wextra -Werror -fsyntax-only \
  -I"$prefix/include/morvane" -x c++ - <"$out/headers.txt")" || true
[ -z "$warned" ] || fail "installed headers do not compile cleanly on their own:
$warned"

configure=(-DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
if [ "$platform" = windows ]; then
  configure+=(-DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Morvane/mingw-i686.cmake")
fi
built() {  # source folder, build folder, cmake options...
  local src="$1" bin="$2"
  shift 2
  "${fresh[@]}" cmake -S "$src" -B "$bin" "$@" >/dev/null
  "${fresh[@]}" cmake --build "$bin" -j "$jobs" >/dev/null
}
cp -r "$root/examples/towarycsv" "$outside/towarycsv"
built "$outside/towarycsv" "$outside/build" "${configure[@]}"
kasagen="$prefix/bin/kasagen"
if [ "$platform" = windows ]; then
  runner="$prefix/bin/wine-run"
  hostsim="$prefix/bin/hostsim.exe"
  driver="$outside/build/towarycsv.dll"
  kasagen="$kasagen.exe"
  "${fresh[@]}" bash "$prefix/bin/check-dll.sh" "$driver" 1.0.0
  # A toolchain of one's own that looks for packages under its root only.
  built "$root/tests/package" "$out/package" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DMORVANE_PREFIX="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$root/tests/package/own-toolchain.cmake"
  "${fresh[@]}" "$runner" "$out/package/consumer.exe"
  "${fresh[@]}" "$runner" "$out/package/napisy.exe"
else
  runner=""
  hostsim="$prefix/bin/hostsim"
  driver="$outside/build/libtowarycsv.so"
  exports="$(nm -D --defined-only "$driver" | awk '{print $3}' | sort)"
  if [ "$(grep -c '^HVXDLL' <<<"$exports")" != 14 ] || [ "$(wc -l <<<"$exports")" != 14 ]; then
    fail "$driver does not export exactly the 14 functions:
$exports"
  fi
  built "$root/tests/package" "$out/package" "${configure[@]}"
  "${fresh[@]}" "$out/package/consumer"
  "${fresh[@]}" "$out/package/napisy"
fi
"${fresh[@]}" bash "$root/tests/package/towarycsv_test.sh" "$hostsim" "$driver" $runner

# The prefix's kasagen writes an export of 60 named goods; the driver sends
# them all, so wynik.exp lists each of them.
work="$outside/kasagen"
mkdir -p "$work/wymiana" "$work/csv"
path() { if [ -n "$runner" ]; then local p="Z:$1"; echo "${p//\//\\}"; else echo "$1"; fi; }
"${fresh[@]}" $runner "$kasagen" --count 60 --seed 7 --out "$(path "$work/wymiana/kasa.exp")" >/dev/null
printf '%s\n' "device.dir=$(path "$work/wymiana/")" "param.CsvKatalog=$(path "$work/csv")" \
  >"$work/host.txt"
shown="$("${fresh[@]}" $runner "$hostsim" "$(path "$driver")" operation -2 \
  --settings "$(path "$work/host.txt")" | tr -d '\r')" || fail "the export of kasagen's file failed:
$shown"
sent="$(tr -d '\r' <"$work/wymiana/wynik.exp" | grep -c '^PLU;' || true)"
[ "$sent" = 60 ] || fail "of kasagen's 60 goods wynik.exp lists $sent:
$shown"

if [ "$platform" = linux ]; then
  # docs/drivers.md names every name of the package that the example and
  # the small programs use (those with a capital letter the installed
  # headers hold, outside comments and literals, and not a class of the
  # program's own).
  users=("$root/examples/towarycsv/towarycsv.cpp" "$root/tests/package/consumer.cpp"
    "$root/tests/package/napisy.cpp")
  grep -ohE '\b[A-Za-z_][A-Za-z0-9_]*\b' $(find "$prefix/include/morvane" -name '*.h') |
    sort -u >"$out/declared.txt"
  sed -nE 's/.*\b(struct|class) ([A-Za-z_][A-Za-z0-9_]*).*/\2/p' "${users[@]}" | sort -u >"$out/own.txt"
  undocumented="$(sed -E 's#//.*##; s/"([^"\\]|\\.)*"//g' "${users[@]}" |
    grep -oE '\b[A-Za-z_]*[A-Z][A-Za-z0-9_]*\b' | sort -u | comm -12 - "$out/declared.txt" |
    comm -23 - "$out/own.txt" |
    while IFS= read -r name; do grep -qw -- "$name" "$root/docs/drivers.md" || echo "$name"; done)"
  [ -z "$undocumented" ] || fail "docs/drivers.md does not name" $undocumented

  # Only GCC stores literals as CP1250: another compiler (clang here) is
  # stopped with a clear message unless the driver's sources are ASCII,
  # which is checked, the headers of their folders with them.
  probe="$out/ascii"
  printf '// A\xb3 driver\n' >"$out/cp1250.cpp"
  mkdir -p "$out/naglowek"
  cp "$root/tests/package/ascii/ascii.cpp" "$out/naglowek/ascii.cpp"
  printf '#pragma once\ninline const char* Nazwa() { return "Pr\xc3\xb3ba"; }\n' \
    >"$out/naglowek/napisy.h"
  probe_configure() {  # cmake options; the messages on one line
    rm -rf "$probe"
    "${fresh[@]}" CXX=clang++ cmake -S "$root/tests/package/ascii" -B "$probe" \
      -DCMAKE_PREFIX_PATH="$prefix" "$@" 2>&1 | tr -s '\n ' '  '
    return "${PIPESTATUS[0]}"
  }
  if msg="$(probe_configure -DASCII=OFF)" ||
    ! grep -q "only GCC stores UTF-8 literals as CP1250" <<<"$msg"; then
    fail "clang without ASCII_SOURCES is not stopped with the code-page message:
$msg"
  fi
  if msg="$(probe_configure -DSOURCE="$out/cp1250.cpp")" || ! grep -q "cp1250.cpp holds" <<<"$msg"; then
    fail "ASCII_SOURCES lets a source with a byte above 127 through:
$msg"
  fi
  if msg="$(probe_configure -DSOURCE="$out/naglowek/ascii.cpp")" ||
    ! grep -q "napisy.h holds" <<<"$msg"; then
    fail "ASCII_SOURCES lets a UTF-8 header beside the sources through:
$msg"
  fi
  if ! msg="$(probe_configure)" || ! msg="$("${fresh[@]}" cmake --build "$probe" -j "$jobs" 2>&1)"; then
    fail "clang does not build the ASCII driver:
$msg"
  fi
  shown="$("${fresh[@]}" "$hostsim" "$probe/libascii.so" property 1)"
  [ "$shown" = "Próba" ] || fail "the ASCII driver built with clang shows \"$shown\" for \"Próba\""

  # The converter: UTF-8 lines in, literals out, split after an escape that
  # a hexadecimal digit follows; refused, naming the line, when the text is
  # not UTF-8 or the code page lacks a character.
  escape="$prefix/bin/cp1250-escape"
  cases=(
    'Próba|"Pr\xF3" "ba"'
    'Błąd zapisu|"B\xB3\xB9" "d zapisu"'
    'żółć 1|"\xBF\xF3\xB3\xE6 1"'
    'Cena "brutto" \ netto|"Cena \"brutto\" \\ netto"'
    'ZAŻÓŁĆ GĘŚLĄ JAŹŃ|"ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5 JA\x8F\xD1"'
    'Ąbc – 5 €|"\xA5" "bc \x96 5 \x80"'
    '|""'
  )
  for c in "${cases[@]}"; do
    text="${c%%|*}"
    want="${c#*|}"
    got="$(printf '%s\n' "$text" | "${fresh[@]}" "$escape")" || fail "cp1250-escape refuses \"$text\""
    [ "$got" = "$want" ] || fail "cp1250-escape turns \"$text\" into $got, not $want"
  done
  # Each literal compiles to the CP1250 bytes of its text.
  printf '%s\n' "${cases[@]%%|*}" | "${fresh[@]}" "$escape" >"$out/literals.txt"
  {
    echo '#include <cstdio>'
    echo 'int main() {'
    while IFS= read -r literal; do echo "  std::puts($literal);"; done <"$out/literals.txt"
    echo '}'
  } >"$out/literals.cpp"
  "${fresh[@]}" clang++ -o "$out/literals" "$out/literals.cpp"
  printf '%s\n' "${cases[@]%%|*}" | iconv -f UTF-8 -t CP1250 >"$out/literals.want"
  "$out/literals" | cmp -s - "$out/literals.want" ||
    fail "the literals of cp1250-escape do not compile to the CP1250 text"
  for bad in 'naïve → x' $'zły\xff'; do
    if msg="$(printf 'ok\n%s\n' "$bad" | "${fresh[@]}" "$escape" 2>&1 >/dev/null)" ||
      ! grep -q "line 2" <<<"$msg"; then
      fail "cp1250-escape takes \"$bad\" without naming its line: $msg"
    fi
  done
  echo "package: clang stopped for CP1250 text; its ASCII driver (headers checked) builds and loads; cp1250-escape writes its literals"
fi
echo "package: a driver outside the tree built and tried from $prefix alone ($platform)"
