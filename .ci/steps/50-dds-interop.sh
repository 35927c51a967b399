# Our DDS writer against independent readers: the DDSInterop test binary writes a set of files
# (both header variants, 8-bit, luminance, BC1, float, mip chains, cube maps; cube maps and sRGB
# under the legacy header alone from the companion's legacy-compatible writer), then the Debian
# builds of the Python Imaging Library, ImageMagick and OpenImageIO read them and must show the
# same shape and pixels; files with known writer faults are read by them beside our lenient reader.
# The packages come from .ci/packages/dds-interop.txt.
set -euo pipefail
cmake --preset default >/dev/null
cmake --build --preset default -j "$PIXMILL_JOBS" --target DDSInteropTests
Samples=build/default/dds-interop
rm -rf "$Samples"
mkdir -p "$Samples"
PIXMILL_DDS_SAMPLES_DIR="$Samples" build/default/Tests/DDSInterop/DDSInteropTests \
  --gtest_filter='WriterSamplesTest.*:FaultySamplesTest.*' --gtest_brief=1
/usr/bin/python3 Tests/DDSInterop/check-independent-readers.py "$Samples"
