#!/usr/bin/env bash
# Checks that every #include "layer/..." in src/ points to the file's own
# layer or one below it. Prints each offending line as FILE:LINE: TEXT and
# fails when there is one.
#
#   scripts/check-layers.sh [SOURCE_ROOT]   (default: the project's src/)
set -eu
root="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
layers=(platform rtl baselib framework exchange scale plugin)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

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
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*/\1/p' <<<"$text")
    [[ -n "$target" ]] || continue
    if [[ -z "${rank[$target]+x}" ]]; then
      echo "$file:$line: includes from no layer: $text" >&2
      bad=1
    elif ((rank[$target] > rank[$layer])); then
      echo "$file:$line: $layer includes $target, a layer above it: $text" >&2
      bad=1
    fi
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir"*.h "$dir"*.cpp 2>/dev/null || true)
done
if ((bad)); then
  echo "layers: an include runs up or out of the layers (${layers[*]}, lowest first)" >&2
  exit 1
fi
echo "layers: every include in $root points to its own layer or one below"
