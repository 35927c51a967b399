#!/usr/bin/env bash
# Builds everything, then runs the main job: pixmill converts the bundled PNG sample into DDS
# files, shows the info of one, finds it equal to the PNG, and shows the stats of the other.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps
cmake --preset default >/dev/null
echo "Building (log in build/default/build.log) ..."
if ! cmake --build --preset default -j "$(nproc)" >build/default/build.log 2>&1; then
  tail -n 40 build/default/build.log
  exit 1
fi

Pixmill=./build/default/Tools/pixmill/pixmill
Sample=Tools/pixmill/Samples/Albedo.png # made by Tools/pixmill/Samples/make-albedo-png.py
Output=build/run/Albedo.dds
mkdir -p build/run

run() {
  echo
  echo "\$ pixmill $*"
  "$Pixmill" "$@"
}

run convert "$Sample" "$Output" --format BGRA8
echo "(wrote $Output)"
run info "$Output"
run compare "$Sample" "$Output"
run convert "$Sample" build/run/Albedo-RGBA16F.dds --format RGBA16F
run stats build/run/Albedo-RGBA16F.dds

echo
echo "\$ python3: pixmill.imread, pixmill.mip_chain, pixmill.imwrite"
PYTHONPATH=build/default/Python /usr/bin/python3 - "$Sample" build/run/Albedo-python.dds <<'PY'
import sys
import pixmill
albedo = pixmill.imread(sys.argv[1])
levels = pixmill.mip_chain(albedo)
pixmill.imwrite(sys.argv[2], albedo)
print(f"read {sys.argv[1]}: {albedo.shape} {albedo.dtype}; {len(levels)} mip levels; wrote {sys.argv[2]}")
print("stats:", pixmill.stats(sys.argv[2]))
PY
