# The whole suite with the SIMD kernel forms compiled out.
set -euo pipefail
cmake --preset scalar >/dev/null
cmake --build --preset scalar -j "$PIXMILL_JOBS"
ctest --preset scalar -j "$PIXMILL_JOBS"
