#!/usr/bin/env bash
# Installs the toolchains the build needs when they are missing: as root with
# apt-get, otherwise it names the command to run.
set -eu
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev libgmock-dev)
[ -d /usr/src/googletest/googletest ] || need+=(googletest)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix)
command -v wine >/dev/null || need+=(wine wine32)
command -v xvfb-run >/dev/null || need+=(xvfb xauth)
command -v flock >/dev/null || need+=(util-linux)
command -v clang++ >/dev/null || need+=(clang)
[ -d /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux ] || need+=(libclang-rt-14-dev)
command -v locale-gen >/dev/null || need+=(locales)
# Wine takes its code page from the Polish locale: 1250, as on the shops' machines.
have_pl() { locale -a 2>/dev/null | grep -qi '^pl_PL\.utf-\?8$'; }
make_pl() {
  sed -i 's/^# *\(pl_PL.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pl_PL.UTF-8 UTF-8' /etc/locale.gen || echo 'pl_PL.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
}
if [ ${#need[@]} -eq 0 ]; then
  if ! have_pl; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "Missing the pl_PL.UTF-8 locale; as root: enable it in /etc/locale.gen and run locale-gen" >&2
      exit 1
    fi
    make_pl
  fi
  exit 0
fi
i386=""
case " ${need[*]} " in *" wine32 "*) i386=1 ;; esac
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing: ${need[*]}" >&2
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
have_pl || make_pl
