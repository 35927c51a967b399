#!/usr/bin/env bash
# Whole-process timing of a batch: 50 PNGs of 1024 x 1024 8-bit RGBA into DDS with full mip
# chains, by one pixmill process converting them one at a time, by one pixmill process with -j,
# by pixmill under xargs -P (one process per file), and by nvcompress under xargs -P, with
# hyperfine (medians and ranges over RUNS runs after a warm-up). Then the peak memory of the -j
# run under a --max-memory budget (GNU time's maximum resident set). Prints the machine's load
# before and after.
#
#   bash Benchmarks/convert-batch.sh [PIXMILL] [RUNS] [JOBS]
#
# PIXMILL defaults to the default preset's build, RUNS to 5, JOBS to the number of cores. Needs
# hyperfine, libnvtt-bin, python3-pil, python3-numpy and time (.ci/packages/tool-benchmark.txt,
# tool-memory.txt). Work files go to build/bench-batch/ (about 400 MB).
set -euo pipefail
cd "$(dirname "$0")/.."
Pixmill=$(realpath "${1:-build/default/Tools/pixmill/pixmill}")
Runs=${2:-5}
Jobs=${3:-$(nproc)}
Work=build/bench-batch
mkdir -p "$Work/in" "$Work/serial" "$Work/jobs" "$Work/xargs" "$Work/nvcompress"
cd "$Work"

# The inputs: gradients, a pattern and seeded noise that differ from file to file.
if [ ! -f in/t49.png ]; then
  /usr/bin/python3 - <<'PY'
import numpy as np
from PIL import Image
n = 1024
y, x = np.mgrid[0:n, 0:n].astype(np.float32)
for i in range(50):
    noise = np.random.default_rng(i).integers(0, 8, (n, n, 4))
    rgba = np.stack([x / n * 255, y / n * 255, 128 + 100 * np.sin(x / (17.0 + i)) * np.cos(y / 23.0),
                     np.full((n, n), 250.0)], -1) + noise
    Image.fromarray(np.clip(rgba, 0, 255).astype(np.uint8), "RGBA").save("in/t%02d.png" % i)
PY
fi

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
hyperfine --warmup 1 --runs "$Runs" --export-json times.json \
  -n pixmill-serial "$Pixmill convert in/*.png --output-dir serial --to dds --mips all --overwrite" \
  -n "pixmill-j$Jobs" "$Pixmill convert in/*.png --output-dir jobs --to dds --mips all --overwrite -j $Jobs" \
  -n "pixmill-xargs-P$Jobs" "ls in/*.png | xargs -P $Jobs -I{} sh -c '$Pixmill convert {} xargs/\$(basename {} .png).dds --mips all --overwrite'" \
  -n "nvcompress-xargs-P$Jobs" "ls in/*.png | xargs -P $Jobs -I{} sh -c 'nvcompress -silent -rgb {} nvcompress/\$(basename {} .png).dds'"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

/usr/bin/python3 - <<'PY'
import json
Results = json.load(open("times.json"))["results"]
Base = {R["command"]: R["median"] for R in Results}
for Result in Results:
    Times = Result["times"]
    print("%-24s median %6.3f s  range %6.3f .. %6.3f s  (%d runs)" % (
        Result["command"], Result["median"], min(Times), max(Times), len(Times)))
Names = list(Base)
print("-j over serial: %.2fx; -j over xargs -P of pixmill: %.2fx" % (
    Base[Names[0]] / Base[Names[1]], Base[Names[2]] / Base[Names[1]]))
PY

for Name in t00 t31; do
  cmp -s "serial/$Name.dds" "jobs/$Name.dds" && echo "$Name: -j wrote the bytes of the serial run" ||
    echo "$Name: -j wrote OTHER bytes than the serial run"
done
Budget=256M
/usr/bin/time -f "peak resident %M KiB" "$Pixmill" convert in/*.png --output-dir jobs --to dds --mips all \
  --overwrite -j "$Jobs" --max-memory "$Budget" 2>&1 | tail -n 1 | sed "s/^/-j $Jobs under --max-memory $Budget: /"
