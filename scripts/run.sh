#!/usr/bin/env bash
# Builds everything, then runs the main job: pixmill converts the bundled sample texture and
# shows the info and stats of the result.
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
Sample=Tools/pixmill/Samples/Gradient.dds
Output=build/run/Gradient-RGBA16F.dds
mkdir -p build/run

run() {
  echo
  echo "\$ pixmill $*"
  "$Pixmill" "$@"
}

run info "$Sample"
run convert "$Sample" "$Output" --format RGBA16F
echo "(wrote $Output)"
run info "$Output"
run stats "$Output"
