# Fuzzes the image-file readers (PNG, JPEG, TGA, BMP, HDR, EXR, DDS) through one target whose first
# input byte picks the container. Seeds: the peer fixtures, each behind its container's byte. Reuses
# the fuzz preset's build from 40-fuzz.sh.
set -euo pipefail
source .ci/lib/fuzz-target.sh
export PIXMILL_FUZZ_SECONDS=${PIXMILL_FUZZ_SECONDS:-45}
cmake --build --preset fuzz -j "${PIXMILL_JOBS:-2}" --target ImageFilesFuzzer
Seeds=build/fuzz/fuzz-seeds/ImageFiles
rm -rf "$Seeds"
mkdir -p "$Seeds"
# The first byte's value modulo 7, in the order of the fuzzer's container table.
declare -A Selector=([png]='\x00' [jpg]='\x01' [tga]='\x02' [bmp]='\x03' [hdr]='\x04' [exr]='\x05' [dds]='\x06')
for File in Tests/Data/ImageFiles/Fixtures/*.* Tests/Data/DDS/Fixtures/*.dds; do
  Extension=${File##*.}
  [ -n "${Selector[$Extension]:-}" ] || continue
  { printf "${Selector[$Extension]}"; cat "$File"; } >"$Seeds/$(basename "$File")"
done
fuzz_target ImageFilesFuzzer "$Seeds" Tests/Data/ImageFiles/Fuzz
