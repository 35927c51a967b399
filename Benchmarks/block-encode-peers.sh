#!/usr/bin/env bash
# Block encoding beside the Debian peers in one run, on scikit-image's sample photos (cropped to
# multiples of 4): BC1 on photos, BC3 on photos with another photo's luminance as alpha, BC4 on grey
# textures and the photos' luminance, BC5 on normal maps derived from the photos. Quality is measured
# by our decoders for every contender (BlockEncodeCompare --measure); speed in Mpix/s on one thread and
# on all cores. Pixmill and libsquish run in one process on memory; nvcompress (nvtt 2, -nocuda) and
# ImageMagick run as whole processes on PNG files, so their rates include reading the PNG.
#
#   bash Benchmarks/block-encode-peers.sh [CASE...]     CASE: bc1 bc3 bc4 bc5 (default all)
#   PIXMILL_REPETITIONS=3 (default), PIXMILL_JOBS=6 (build jobs)
set -euo pipefail
cd "$(dirname "$0")/.."

source Benchmarks/install-peers.sh

cmake --preset bench > /dev/null
cmake --build --preset bench -j"${PIXMILL_JOBS:-6}" --target BlockEncodeCompare > /dev/null
Compare=$PWD/build/bench/Benchmarks/BlockEncodeCompare
Repeat=${PIXMILL_REPETITIONS:-3}
Data=/usr/lib/python3/dist-packages/skimage/data
Photos=()
for Name in astronaut.png chelsea.png coffee.png hubble_deep_field.jpg ihc.png motorcycle_left.png \
            motorcycle_right.png retina.jpg rocket.jpg; do
  Photos+=("$Data/$Name")
done
Grey=("${Photos[@]}")
for Name in brick.png camera.png grass.png gravel.png moon.png coins.png cell.png clock_motion.png; do
  Grey+=("$Data/$Name")
done

Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT

# Runs a peer command over every prepared PNG (its arguments with IN and OUT replaced), then prints its
# one-thread and all-core rates and the quality of its files.
run_peer() {
  local Label=$1 Set=$2 Format=$3
  shift 3
  local Pixels=0 Seconds=() Threads Start End
  for Threads in one all; do
    Start=$EPOCHREALTIME
    for In in "$Work"/set/*.png; do
      local Out="$Work/peer/$(basename "$In" .png).dds"
      local Command=("${@//IN/$In}")
      Command=("${Command[@]//OUT/$Out}")
      if [ "$Threads" = one ]; then
        OMP_NUM_THREADS=1 taskset -c 0 "${Command[@]}" > /dev/null 2>&1
      else
        "${Command[@]}" > /dev/null 2>&1
      fi
    done
    End=$EPOCHREALTIME
    Seconds+=("$Start:$End")
  done
  local Measures=""
  for In in "$Work"/set/*.png; do
    Measures+="$("$Compare" --set "$Set" --measure "$In" "$Work/peer/$(basename "$In" .png).dds")"$'\n'
  done
  /usr/bin/python3 - "$Label" "$Format" "$Set" "${Seconds[0]}" "${Seconds[1]}" "$Measures" <<'EOF'
import math, sys
label, fmt, kind, one, every, text = sys.argv[1:7]
one, every = [float(span.split(":")[1]) - float(span.split(":")[0]) for span in (one, every)]
rows = [list(map(float, line.split())) for line in text.strip().splitlines()]
pixels = sum(r[3] for r in rows)
if kind == "normals":
    quality = "%.3f deg" % (sum(r[2] for r in rows) / pixels)
else:
    mean = sum(10 * math.log10(255 * 255 / max(r[0] / r[1], 1e-10)) for r in rows) / len(rows)
    total = 10 * math.log10(255 * 255 / (sum(r[0] for r in rows) / sum(r[1] for r in rows)))
    quality = "%.3f dB (all pixels %.3f)" % (mean, total)
print("%-24s %-22s one %8.2f Mpix/s  all %8.2f Mpix/s  %s" % (fmt, label, pixels / one * 1e-6,
      pixels / every * 1e-6, quality))
EOF
}

run_case() {
  local Set=$1 Format=$2 Nvtt=$3 Magick=$4
  shift 4
  rm -rf "$Work/set" "$Work/peer"
  mkdir -p "$Work/set" "$Work/peer"
  "$Compare" --set "$Set" --format "$Format" --prepare "$Work/set" "$@"
  "$Compare" --set "$Set" --format "$Format" --repeat "$Repeat" "$@"
  local NvttFlags=(-nocuda -nomips "$Nvtt")
  [ "$Set" = normals ] && NvttFlags+=(-normal)
  run_peer "nvcompress" "$Set" "$Format" nvcompress "${NvttFlags[@]}" IN OUT
  run_peer "nvcompress -fast" "$Set" "$Format" nvcompress -fast "${NvttFlags[@]}" IN OUT
  if [ "$Magick" != - ]; then
    run_peer "ImageMagick $Magick" "$Set" "$Format" convert IN -define "dds:compression=$Magick" \
      -define dds:mipmaps=0 OUT
  fi
}

Cases=("$@")
[ ${#Cases[@]} -gt 0 ] || Cases=(bc1 bc3 bc4 bc5)
echo "load before: $(uptime)"
for Case in "${Cases[@]}"; do
  case $Case in
    bc1) run_case photos BC1_UNORM -bc1 dxt1 "${Photos[@]}" ;;
    bc3) run_case alpha BC3_UNORM -bc3 dxt5 "${Photos[@]}" ;;
    bc4) run_case grey BC4_UNORM -bc4 - "${Grey[@]}" ;;
    bc5) run_case normals BC5_UNORM -bc5 - "${Photos[@]}" ;;
    *) echo "unknown case $Case" >&2; exit 2 ;;
  esac
done
echo "load after: $(uptime)"
