# Block-compressed files written by pixmill convert (BC1 to BC5, both header variants) against the
# independent readers of .ci/packages/dds-interop.txt: each must decode within one code of our decoder
# (Tests/BlockEncode/check-peer-decoders.py says which reader cannot read which format, and why).
set -euo pipefail
cmake --preset default >/dev/null
cmake --build --preset default -j "$PIXMILL_JOBS" --target pixmill
Work=build/default/block-encode-readers
rm -rf "$Work"
mkdir -p "$Work"
/usr/bin/python3 Tests/BlockEncode/check-peer-decoders.py build/default/Tools/pixmill/pixmill "$Work"
