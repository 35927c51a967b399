#!/usr/bin/env bash
# Lists the tracked C++ files that clang-format (with the tree's .clang-format) would change, and exits
# non-zero if there is any. Usage: bash scripts/check-format.sh [FILE...]   (default: every tracked source)
set -euo pipefail
cd "$(dirname "$0")/.."
Formatter=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
[ -n "$Formatter" ] || { echo "check-format: clang-format not found (Debian package clang-format)" >&2; exit 2; }
if [ $# -gt 0 ]; then
    Files=("$@")
else
    mapfile -t Files < <(git ls-files '*.cpp' '*.h')
fi
NumUnformatted=0
for File in "${Files[@]}"; do
    if ! "$Formatter" --style=file "$File" | cmp -s - "$File"; then
        echo "$File"
        NumUnformatted=$((NumUnformatted + 1))
    fi
done
if [ "$NumUnformatted" -gt 0 ]; then
    echo "check-format: $NumUnformatted file(s) not formatted; run clang-format -i on them" >&2
    exit 1
fi
