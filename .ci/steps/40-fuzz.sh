# Fuzzes the DDS reader: builds the fuzz preset (Clang, ASan + UBSan, libFuzzer), writes the seed
# corpus, then replays and fuzzes it with fuzz_target (.ci/lib/fuzz-target.sh). Other readers have
# steps of their own after this one, reusing the same build.
set -euo pipefail
source .ci/lib/fuzz-target.sh
export PIXMILL_FUZZ_SECONDS=${PIXMILL_FUZZ_SECONDS:-120}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$PIXMILL_JOBS"
Seeds=build/fuzz/fuzz-seeds/DDS
rm -rf "$Seeds"
mkdir -p "$Seeds"
build/fuzz/Fuzz/DDSSeedCorpus "$Seeds"
cp Tests/Data/DDS/Fixtures/*.dds "$Seeds/"
fuzz_target DDSReaderFuzzer "$Seeds" Tests/Data/DDS/Fuzz Fuzz/DDSReaderFuzzer.dict
