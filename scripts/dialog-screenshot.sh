#!/usr/bin/env bash
# Shows the error dialog under Wine on a virtual display, takes a picture of
# it with the details shown, and stores it as docs/error-dialog.png.
# Usage: scripts/dialog-screenshot.sh [build-dir] [out-dir]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/windows}"
out="${2:-$root/out/windows}"
cd "$root"
cmake --preset windows -B "$build" -DMORVANE_OUT_DIR="$out" >/dev/null
cmake --build "$build" -j6 --target dialog-screenshot
cd "$out"
rm -f error-dialog.bmp
# A Wine desktop of its own draws the window frame and caption itself.
xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/wine-run" explorer /desktop=morvane,800x600 \
  dialog-screenshot.exe error-dialog.bmp
test -s error-dialog.bmp
mkdir -p "$root/docs"
# A 24-bit bottom-up BMP to PNG, with nothing but the standard library.
python3 - error-dialog.bmp "$root/docs/error-dialog.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, planes, bpp = struct.unpack_from("<iiHH", data, 18)
assert bpp == 24, "24-bit BMP expected"
stride = (width * 3 + 3) & ~3
rows = []
for y in range(abs(height)):
    src = height - 1 - y if height > 0 else y
    row = data[offset + src * stride: offset + src * stride + width * 3]
    rgb = bytearray(width * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = row[2::3], row[1::3], row[0::3]
    rows.append(b"\0" + bytes(rgb))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
print("wrote", sys.argv[2], width, "x", abs(height))
PY
