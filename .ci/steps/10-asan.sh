# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$PIXMILL_JOBS"
ctest --preset asan -j "$PIXMILL_JOBS"
