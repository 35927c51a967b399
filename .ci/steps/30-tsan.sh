# The concurrency tests (label Concurrency) under ThreadSanitizer.
set -euo pipefail
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$PIXMILL_JOBS"
ctest --preset tsan -j "$PIXMILL_JOBS"
