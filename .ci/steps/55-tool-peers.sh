# pixmill compare against ImageMagick's compare and oiiotool --diff on image pairs that differ in
# known places, and pixmill convert (PNG to DDS and back) against ImageMagick, nvcompress and
# nvdecompress (Tests/Tool/check-against-peers.py); the packages come from
# .ci/packages/dds-interop.txt.
set -euo pipefail
cmake --preset default >/dev/null
cmake --build --preset default -j "$PIXMILL_JOBS" --target pixmill
/usr/bin/python3 Tests/Tool/check-against-peers.py build/default/Tools/pixmill/pixmill
