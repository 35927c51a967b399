# Sourced by the fuzz steps. fuzz_target NAME SEEDS_DIR REGRESSIONS_DIR [DICT]: replays the seeds and
# the kept regression inputs through build/fuzz/Fuzz/NAME, then fuzzes it for PIXMILL_FUZZ_SECONDS
# (default 60). Any crash, failed check, leak, out-of-memory or timeout fails; the input is left in
# build/fuzz/artifacts. The caller has built the fuzz preset's targets.
fuzz_target() {
  local Name=$1 Seeds=$2 Regressions=$3 Dict=${4:-}
  local Fuzzer=build/fuzz/Fuzz/$Name Work=build/fuzz/fuzz-run/$Name
  local Seconds=${PIXMILL_FUZZ_SECONDS:-60}
  rm -rf "$Work"
  mkdir -p "$Work/corpus" build/fuzz/artifacts
  # ASan's default quarantine alone would fill the memory limit; a small one still finds reuse.
  export ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=1
  local Limits=(-rss_limit_mb=256 -malloc_limit_mb=256 -timeout=5)
  local Inputs=()
  mapfile -t Inputs < <({ find "$Seeds" -type f; [ -d "$Regressions" ] && find "$Regressions" -type f ! -name '*.md'; } | sort)
  echo "$Name: replaying ${#Inputs[@]} seeds and regression inputs"
  "$Fuzzer" "${Limits[@]}" "${Inputs[@]}" >"$Work/replay.log" 2>&1 || { tail -40 "$Work/replay.log"; return 1; }
  echo "$Name: fuzzing for $Seconds s"
  local DictOption=()
  [ -n "$Dict" ] && DictOption=(-dict="$Dict")
  "$Fuzzer" "${Limits[@]}" -max_total_time="$Seconds" -print_final_stats=1 "${DictOption[@]}" \
    -artifact_prefix=build/fuzz/artifacts/ "$Work/corpus" "$Seeds" >"$Work/fuzz.log" 2>&1 ||
    { tail -60 "$Work/fuzz.log"; return 1; }
  grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::" "$Work/fuzz.log"
}
