#!/usr/bin/env bash
# Checks the includes of every file under src/, whatever its suffix and
# however deep its folder: each #include "layer/..." must point to the file's
# own layer or one below it, and no include may climb folders with "..".
# The compiler refuses a layer above only when the include names it, since a
# layer sees only its own headers and those below; "../exchange/words.h" or
# "rtl/../exchange/words.h" it finds all the same. Prints each offending
# line as FILE:LINE: TEXT and fails when there is one. The host boundary
# that every driver builds (hvxdll) sits right above the framework it hands
# the calls to, so it can name nothing of this driver's own layers.
#
#   scripts/check-layers.sh [SOURCE_ROOT]   (default: the project's src/)
set -eu
root="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
layers=(platform rtl baselib framework hvxdll exchange scale plugin)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

include_name='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">]'
quoted_include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"'

bad=0
for dir in "$root"/*/; do
  layer=$(basename "$dir")
  if [[ -z "${rank[$layer]+x}" ]]; then
    echo "$dir: a folder that is no layer (${layers[*]})" >&2
    bad=1
    continue
  fi
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    # The included name, matched in the shell: no process per include.
    name=""
    [[ "$text" =~ $include_name ]] && name=${BASH_REMATCH[1]}
    if [[ "/$name/" == */../* ]]; then
      echo "$file:$line: an include climbs folders with '..': $text" >&2
      bad=1
      continue
    fi
    # Only a quoted include with a folder names a layer.
    [[ "$text" =~ $quoted_include && "$name" == */* ]] || continue
    target=${name%%/*}
    if [[ -z "${rank[$target]+x}" ]]; then
      echo "$file:$line: includes from no layer: $text" >&2
      bad=1
    elif ((rank[$target] > rank[$layer])); then
      echo "$file:$line: $layer includes $target, a layer above it: $text" >&2
      bad=1
    fi
  done < <(grep -rIHn '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$dir" || true)
done
if ((bad)); then
  echo "layers: an include runs up or out of the layers (${layers[*]}, lowest first)" >&2
  exit 1
fi
echo "layers: every include in $root points to its own layer or one below"
