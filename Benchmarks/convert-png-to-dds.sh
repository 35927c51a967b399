#!/usr/bin/env bash
# Whole-process timing of one job, 4096 x 4096 8-bit RGBA PNG in, uncompressed 8-bit BGRA DDS
# with the legacy header out, by pixmill, ImageMagick's convert and nvcompress, with hyperfine
# (medians and ranges over RUNS runs after a warm-up). The outputs are then checked to hold the same
# pixels, and to hold the PNG's values ('pixmill compare --as-stored': the legacy header has no sRGB
# form, so every writer labels the sRGB bytes B8G8R8A8_UNORM). Prints the machine's load before and
# after. "pixmill-auto" is the plain 'pixmill convert big.png big.dds', which keeps sRGB in an
# extension header: the same pixel bytes behind a 148-byte header.
#
#   bash Benchmarks/convert-png-to-dds.sh [PIXMILL] [RUNS]
#
# PIXMILL defaults to the default preset's build; RUNS to 7. With PIXMILL_PROFILE=1 (and perf
# installed) one more pixmill run is sampled and the shares of its time by library and by
# function are printed: what the conversion costs. Needs hyperfine, imagemagick,
# libnvtt-bin and python3-pil (.ci/packages/tool-benchmark.txt). Work files go to
# build/bench-convert/ (about 400 MB).
set -euo pipefail
cd "$(dirname "$0")/.."
Root=$(pwd)
Pixmill=$(realpath "${1:-build/default/Tools/pixmill/pixmill}")
Runs=${2:-7}
Work=build/bench-convert
mkdir -p "$Work"
cd "$Work"

if [ ! -f big.png ]; then
  /usr/bin/python3 "$Root/Benchmarks/make-big-png.py" big.png
fi

# /usr/bin/convert by its full path: ImageMagick itself, whatever else is first on PATH.
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
hyperfine --warmup 1 --runs "$Runs" --export-json times.json \
  -n pixmill "$Pixmill convert big.png pixmill.dds --format BGRA8 --header d3d9" \
  -n pixmill-auto "$Pixmill convert big.png pixmill-auto.dds" \
  -n imagemagick "/usr/bin/convert big.png -define dds:compression=none -define dds:mipmaps=0 imagemagick.dds" \
  -n nvcompress "nvcompress -silent -rgb -nomips big.png nvcompress.dds"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

/usr/bin/python3 - <<'PY'
import json
for Result in json.load(open("times.json"))["results"]:
    Times = Result["times"]
    print("%-12s median %6.3f s  range %6.3f .. %6.3f s  (%d runs)" % (
        Result["command"], Result["median"], min(Times), max(Times), len(Times)))
PY

for Output in pixmill imagemagick nvcompress; do
  # The headers differ only in fields readers ignore (pitch, reserved words holding a writer's name).
  Same=$(cmp -s -i 128 pixmill.dds "$Output.dds" && echo "the pixel bytes of pixmill.dds" || echo "OTHER pixel bytes than pixmill.dds")
  printf '%-12s %s, ' "$Output" "$Same"
  "$Pixmill" compare --as-stored big.png "$Output.dds" | tail -n 1 | sed 's/^ *Result: */against the PNG: /' || true
done

if [ "${PIXMILL_PROFILE:-0}" = 1 ] && command -v perf >/dev/null; then
  perf record -q -o perf.data "$Pixmill" convert big.png profiled.dds --format BGRA8 --header d3d9 2>/dev/null
  echo "pixmill's time by library:"
  perf report -i perf.data --no-children --sort dso 2>/dev/null | grep -E '^ +[0-9.]+%' | head -n 6
  echo "and by function:"
  perf report -i perf.data --no-children --sort dso,symbol 2>/dev/null | grep -E '^ +[0-9.]+%' | head -n 12
fi
