# Fails when a tracked C++ file differs from what clang-format makes of it with the tree's
# .clang-format (scripts/check-format.sh lists them).
set -euo pipefail
bash scripts/check-format.sh
echo "every tracked C++ file is formatted"
