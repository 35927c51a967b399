# Fuzzes the companion's block encoders (Fuzz/BlockEncodeFuzzer.cpp) with fuzz_target: seeds are a few
# fixed blocks of each shape; found crashes are kept in Tests/Data/BlockEncode/Fuzz. Reuses the fuzz
# preset's build of 40-fuzz.sh.
set -euo pipefail
source .ci/lib/fuzz-target.sh
export PIXMILL_FUZZ_SECONDS=${PIXMILL_FUZZ_SECONDS:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$PIXMILL_JOBS" --target BlockEncodeFuzzer
Seeds=build/fuzz/fuzz-seeds/BlockEncode
rm -rf "$Seeds"
mkdir -p "$Seeds"
# One seed per shape (the top two bits of byte 0) and option bits, 129 bytes: two blocks of texels.
for Head in 00 17 42 8d c3 ff; do
  { printf "\\x$Head"; head -c 128 /dev/zero | tr '\0' '\x7f'; } > "$Seeds/shape-$Head"
done
fuzz_target BlockEncodeFuzzer "$Seeds" Tests/Data/BlockEncode/Fuzz
