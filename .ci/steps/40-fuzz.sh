# Fuzzes the DDS reader: builds the fuzz preset (Clang, ASan + UBSan, libFuzzer), replays the seed
# corpus and the kept regression inputs, then fuzzes for a bounded time. Any crash, failed check,
# leak, out-of-memory or timeout fails the step; the input is left in build/fuzz/artifacts.
set -euo pipefail
Seconds=${PIXMILL_FUZZ_SECONDS:-180}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$PIXMILL_JOBS" --target DDSReaderFuzzer DDSSeedCorpus
Fuzzer=build/fuzz/Fuzz/DDSReaderFuzzer
Work=build/fuzz/fuzz-run
rm -rf "$Work"
mkdir -p "$Work/seeds" "$Work/corpus" build/fuzz/artifacts
build/fuzz/Fuzz/DDSSeedCorpus "$Work/seeds"
cp Tests/Data/DDS/Fixtures/*.dds "$Work/seeds/"

# ASan's default quarantine alone would fill the memory limit; a small one still finds reuse.
export ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=1
Limits=(-rss_limit_mb=256 -malloc_limit_mb=256 -timeout=5)
mapfile -t Regressions < <(find Tests/Data/DDS/Fuzz -type f ! -name '*.md' | sort)
echo "replaying $(ls "$Work/seeds" | wc -l) seeds and ${#Regressions[@]} regression inputs"
"$Fuzzer" "${Limits[@]}" "$Work"/seeds/* "${Regressions[@]}" >"$Work/replay.log" 2>&1 ||
  { tail -40 "$Work/replay.log"; exit 1; }

echo "fuzzing for $Seconds s"
"$Fuzzer" "${Limits[@]}" -max_total_time="$Seconds" -print_final_stats=1 \
  -dict=Fuzz/DDSReaderFuzzer.dict -artifact_prefix=build/fuzz/artifacts/ \
  "$Work/corpus" "$Work/seeds" >"$Work/fuzz.log" 2>&1 || { tail -60 "$Work/fuzz.log"; exit 1; }
grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::" "$Work/fuzz.log"
