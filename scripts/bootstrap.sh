#!/usr/bin/env bash
# Installs the tools a purpose of the build needs when they are missing: as
# root with apt-get, otherwise it names the command to run. Each make target
# asks only for its own purposes, so the Linux build and the demo never need
# the Windows tools.
#
#   scripts/bootstrap.sh PURPOSE...
#
#   linux         g++ and CMake (make linux, make demo)
#   test          linux, and GoogleTest (make test-linux)
#   package       linux, and clang, which the package's driver build must
#                 stop or let through by its sources (make test-package)
#   windows       CMake, the mingw cross compiler and zip (make windows, make dist)
#   windows-test  windows, GoogleTest's sources for the cross build, Wine with
#                 the Polish locale it takes its code page from, flock, unzip
#                 and script (make test-windows, make test-dist, make bench-windows)
#   screenshot    windows-test and a virtual display (scripts/dialog-screenshot.sh)
#   bench         linux, Google Benchmark and GNU time (make bench)
#   fuzz          clang with its fuzzer run-time (make fuzz)
#   all           every purpose above (.ci/run)
set -eu
[ $# -gt 0 ] || set -- linux

need=()
pl=0
add() { case " ${need[*]-} " in *" $1 "*) ;; *) need+=("$1") ;; esac; }

linux() {
  command -v cmake >/dev/null || add cmake
  command -v g++ >/dev/null || add g++
}
test_() {
  linux
  [ -f /usr/include/gtest/gtest.h ] || { add libgtest-dev; add libgmock-dev; }
}
package() {
  linux
  command -v clang++ >/dev/null || add clang
}
windows() {
  command -v cmake >/dev/null || add cmake
  command -v i686-w64-mingw32-g++-posix >/dev/null || add g++-mingw-w64-i686-posix
  command -v zip >/dev/null || add zip
}
windows_test() {
  windows
  [ -d /usr/src/googletest/googletest ] || add googletest
  command -v wine >/dev/null || { add wine; add wine32; }
  command -v flock >/dev/null || add util-linux
  command -v script >/dev/null || add bsdutils
  command -v unzip >/dev/null || add unzip
  command -v locale-gen >/dev/null || add locales
  pl=1
}
screenshot() {
  windows_test
  command -v xvfb-run >/dev/null || { add xvfb; add xauth; }
  command -v python3 >/dev/null || add python3
}
bench() {
  linux
  [ -f /usr/include/benchmark/benchmark.h ] || add libbenchmark-dev
  [ -x /usr/bin/time ] || add time
}
fuzz() {
  command -v cmake >/dev/null || add cmake
  if ! command -v clang++ >/dev/null; then
    add clang
    return
  fi
  # The fuzzer run-time belongs to the installed clang's own version.
  local rt
  rt=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)
  if [ "$rt" = libclang_rt.fuzzer-x86_64.a ] || [ ! -f "$rt" ]; then
    local major
    major=$(clang++ -dumpversion | cut -d. -f1)
    add "libclang-rt-$major-dev"
  fi
}

for purpose in "$@"; do
  case "$purpose" in
    linux) linux ;;
    test) test_ ;;
    package) package ;;
    windows) windows ;;
    windows-test) windows_test ;;
    screenshot) screenshot ;;
    bench) bench ;;
    fuzz) fuzz ;;
    all) test_; package; screenshot; bench; fuzz ;;
    *) echo "bootstrap: unknown purpose $purpose (linux test package windows windows-test screenshot bench fuzz all)" >&2; exit 2 ;;
  esac
done
# clang comes first; its run-time is known once it is there.
case " ${need[*]-} " in *" clang "*) fuzz_again=1 ;; *) fuzz_again=0 ;; esac

# Wine takes its code page from the Polish locale: 1250, as on the shops' machines.
have_pl() { locale -a 2>/dev/null | grep -qi '^pl_PL\.utf-\?8$'; }
make_pl() {
  sed -i 's/^# *\(pl_PL.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pl_PL.UTF-8 UTF-8' /etc/locale.gen || echo 'pl_PL.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
}
root=0
[ "$(id -u)" -eq 0 ] && root=1

if [ ${#need[@]} -gt 0 ]; then
  i386=""
  case " ${need[*]} " in *" wine32 "*) i386=1 ;; esac
  if ((!root)); then
    echo "Missing for $*: ${need[*]}" >&2
    echo "Install with:" >&2
    [ -n "$i386" ] && echo "  sudo dpkg --add-architecture i386" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${need[*]}" >&2
    exit 1
  fi
  echo "Installing: ${need[*]}"
  [ -n "$i386" ] && dpkg --add-architecture i386
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
  if ((fuzz_again)); then
    need=()
    fuzz
    [ ${#need[@]} -eq 0 ] || apt-get install -y -qq "${need[@]}" >/dev/null
  fi
fi
if ((pl)) && ! have_pl; then
  if ((!root)); then
    echo "Missing the pl_PL.UTF-8 locale; as root: enable it in /etc/locale.gen and run locale-gen" >&2
    exit 1
  fi
  make_pl
fi
exit 0
