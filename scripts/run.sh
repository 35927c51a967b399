#!/usr/bin/env bash
# Builds the library and runs the example, which converts a generated image and says what it did.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/install-deps
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target pixmill-example
./build/default/Examples/pixmill-example
