# Fuzzes the BC7 and BC6H encoders (Fuzz/BptcEncodeFuzzer.cpp) with fuzz_target: seeds are a few fixed
# blocks of each shape (raw, one colour, ramp, extreme halves); found crashes are kept in
# Tests/Data/BptcEncode/Fuzz. Reuses the fuzz preset's build of 40-fuzz.sh.
set -euo pipefail
source .ci/lib/fuzz-target.sh
export PIXMILL_FUZZ_SECONDS=${PIXMILL_FUZZ_SECONDS:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$PIXMILL_JOBS" --target BptcEncodeFuzzer
Seeds=build/fuzz/fuzz-seeds/BptcEncode
rm -rf "$Seeds"
mkdir -p "$Seeds"
# One seed per level and shape (bits 0-3 of byte 0), 163 bytes: a mask, 16 texels, 16 x 3 halves.
for Head in 00 05 0a 0f 13 1c; do
  { printf "\\x$Head\\xff\\xff"; for I in $(seq 0 159); do printf "\\x%02x" $(((I * 37 + 11) % 256)); done; } >"$Seeds/shape-$Head"
done
fuzz_target BptcEncodeFuzzer "$Seeds" Tests/Data/BptcEncode/Fuzz
