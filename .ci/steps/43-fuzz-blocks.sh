# Fuzzes the companion's block and pixel decoders (Fuzz/BlockDecodeFuzzer.cpp) with fuzz_target: seeds
# are the DDS fixtures of every format family; found crashes are kept in Tests/Data/BlockDecode/Fuzz.
# Reuses the fuzz preset's build of 40-fuzz.sh.
set -euo pipefail
source .ci/lib/fuzz-target.sh
export PIXMILL_FUZZ_SECONDS=${PIXMILL_FUZZ_SECONDS:-45}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$PIXMILL_JOBS" --target BlockDecodeFuzzer
Seeds=build/fuzz/fuzz-seeds/BlockDecode
rm -rf "$Seeds"
mkdir -p "$Seeds"
find Tests/Data/DDS -name '*.dds' -size -64k -exec cp {} "$Seeds/" \;
fuzz_target BlockDecodeFuzzer "$Seeds" Tests/Data/BlockDecode/Fuzz
