#!/usr/bin/env bash
# The layer check over a copy of src/: it passes on the tree as it is, and
# for each planted include it must fail (or pass) as the table says, naming
# the planted line when it fails.
set -eu
here="$(cd "$(dirname "$0")/../.." && pwd)"
check="$here/scripts/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

bash "$check" "$here/src" >/dev/null || { echo "FAIL: the tree itself does not pass" >&2; fail=1; }

# file to plant in | the planted line | expected: pass or fail
cases=(
  'framework/planted.cpp|#include "scale/dbaction.h"|fail'
  'platform/planted.h|  #  include "hvxdll/hostapi.h"|fail'
  'baselib/planted.cpp|#include "exchange/words.h"|fail'
  'exchange/planted.cpp|#include "nowhere/x.h"|fail'
  'scale/planted.cpp|#include "platform/platform.h"|pass'
  'plugin/planted.cpp|#include "scale/dbaction.h"|pass'
  # The boundary every driver builds sees the framework, not this driver.
  'hvxdll/planted.cpp|#include "scale/dbaction.h"|fail'
  'hvxdll/planted.cpp|#include "framework/ksaction.h"|pass'
  'rtl/planted.cpp|#include "rtl/object.h"|pass'
  'rtl/planted.cpp|#include <windows.h>|pass'
  'baselib/planted.cpp|// #include "hvxdll/hostapi.h" in a comment|pass'
  # Climbing with "..", which the compiler follows past the layer's headers.
  'baselib/planted.cpp|#include "../exchange/words.h"|fail'
  'baselib/planted.cpp|#include "rtl/../exchange/words.h"|fail'
  'baselib/planted.cpp|#include <rtl/../exchange/words.h>|fail'
  'rtl/planted.cpp|#include "../rtl/object.h"|fail'
  # Every file under a layer, whatever its suffix or folder.
  'baselib/upward.hpp|#include "exchange/words.h"|fail'
  'scale/planted.inc|#include "plugin/parametry.h"|fail'
  'baselib/sub/planted.h|#include "exchange/words.h"|fail'
  'baselib/sub/deeper/planted.cpp|#include "rtl/../exchange/words.h"|fail'
  'baselib/sub/planted.h|#include "rtl/object.h"|pass'
  'baselib/sub/planted.h|#include "planted2.h"|pass'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line expect <<<"$c"
  rm -rf "$work/src"
  cp -r "$here/src" "$work/src"
  mkdir -p "$(dirname "$work/src/$file")"
  printf '%s\n' "// planted" "$line" >"$work/src/$file"
  if out=$(bash "$check" "$work/src" 2>&1); then got=pass; else got=fail; fi
  if [[ "$got" != "$expect" ]]; then
    echo "FAIL: $file with '$line': $got, expected $expect" >&2
    echo "$out" >&2
    fail=1
  elif [[ "$got" == fail ]] && ! grep -qF "src/$file:2: " <<<"$out"; then
    echo "FAIL: $file with '$line': the offending line is not named" >&2
    echo "$out" >&2
    fail=1
  fi
done
# A folder that is no layer.
rm -rf "$work/src" && cp -r "$here/src" "$work/src" && mkdir "$work/src/misc"
if bash "$check" "$work/src" >/dev/null 2>&1; then echo "FAIL: a folder outside the layers passes" >&2; fail=1; fi
exit $fail
