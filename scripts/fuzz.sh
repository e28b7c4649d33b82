#!/usr/bin/env bash
# Runs the libFuzzer campaigns against the file and text readers.
#
#   bash scripts/fuzz.sh [-t seconds] [-j parallel] [target ...]
#
# Without targets every target runs for the given time each (default 300 s), one after the other, or
# `parallel` of them at once (each target is one process; a target named twice runs twice on the same
# corpus).
# Targets are the entries of tests/fuzz/FuzzEntries.cpp (resrcfile, nameconv, timespec, ...).
# The working corpus of each target grows in build/fuzz/corpus/<target>; it starts from the seeds in
# tests/data/fuzz/seeds/<target> and the regression corpus in tests/data/fuzz/regress/<target> (the
# GRIB targets also from the real files in ../shared/data/grib, read in place). A
# crash, hang (5 s), leak, memory overrun (2048 MB) or sanitizer report stops the target and leaves
# its input in build/fuzz/artifacts/<target>/; once fixed, that input belongs in
# tests/data/fuzz/regress/<target>/, where every normal test run replays it (FuzzReplayTest).
# The script exits non-zero when any target found something.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=300
parallel=1
while getopts "t:j:h" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) sed -n '2,13p' "$0"; exit 1 ;;
  esac
done
shift $((OPTIND - 1))

bash scripts/install-deps.sh || exit 1
# The fuzzer runtime comes with clang's compiler-rt; both are Debian packages.
missing=()
for p in clang-14 libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" || exit 1
fi

build=$root/build/fuzz
cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null || exit 1
cmake --build "$build" -j 4 >/dev/null || { cmake --build "$build" -j 1; exit 1; }

all=$(sed -n 's/^set(ZOL_FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then read -r -a targets <<<"$all"; fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# One campaign; answers non-zero when it found something. Campaigns of one target that run at the
# same time share its corpus and write logs of their own.
campaign() {
  local t=$1 n=$2
  local exe=$build/fuzz_$t
  if [ ! -x "$exe" ]; then echo "no such target: $t (targets: $all)"; return 1; fi
  local corpus=$build/corpus/$t
  local artifacts=$build/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  local inputs=("$corpus")
  [ -d "tests/data/fuzz/regress/$t" ] && inputs+=("tests/data/fuzz/regress/$t")
  [ -d "tests/data/fuzz/seeds/$t" ] && inputs+=("tests/data/fuzz/seeds/$t")
  # The real sample files beside the project seed the satellite and GRIB readers too (read in place,
  # or made into inputs at run time: see madeSeeds).
  case $t in
    gini | giniz) [ -d ../shared/data/gini ] && inputs+=(../shared/data/gini) ;;
    lrit) [ -d ../shared/data/lrit ] && inputs+=(../shared/data/lrit) ;;
    grib) [ -d ../shared/data/grib ] && inputs+=(../shared/data/grib) ;;
  esac
  [ -d "$build/made/$t" ] && inputs+=("$build/made/$t")
  # The GRIB inputs grow to hold the real files (up to 1 MB: messages read whole past 4096 octets,
  # reads across the 16 KiB chunks) and a search that reads more than the 1 MiB after which its
  # chunks are put in one piece.
  local maxlen=65536
  case $t in grib | gribhdr) maxlen=2097152 ;; esac
  local dict=()
  [ -f "tests/fuzz/dict/$t.dict" ] && dict=(-dict="tests/fuzz/dict/$t.dict")
  local log=$build/$t.log
  [ "$n" -gt 0 ] && log=$build/$t.extra$n.log
  echo "=== $t: ${seconds}s"
  "$exe" "${dict[@]}" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len="$maxlen" \
    -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="$artifacts/" "${inputs[@]}" >"$log" 2>&1
  local rc=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # Fork mode reports no final stats: its last progress line carries the count.
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\): cov.*/\1/p' "$log" | tail -1)
  local cov
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  echo "$(date -u +%FT%TZ) $t exit=$rc runs=${runs:-?} ${cov:-}" | tee -a "$build/stats.txt"
  if [ $rc -ne 0 ]; then
    grep -m1 -E 'ERROR: |runtime error|Timeout|out-of-memory|leak' "$log"
    ls -1 "$artifacts"
    return 1
  fi
  return 0
}

# Inputs made at run time from the real GRIB files, which stay where they are: for gribhdr each file
# behind a header file that names the offsets of its first 16 "GRIB" (every field of a file of 75
# JPEG 2000 fields takes longer than a campaign lets an input run); for grib a block of 147,456
# edition 1 candidates (1152 KiB, each naming the block's end as its own) before a message, a search
# that reads more than a mebibyte.
madeSeeds() {
  rm -rf "$build/made"
  mkdir -p "$build/made/grib" "$build/made/gribhdr"
  local f
  if [ -d ../shared/data/grib ]; then
    for f in ../shared/data/grib/*; do
      { grep -obUa GRIB "$f" | cut -d: -f1 | head -16; printf '\0'; cat "$f"; } >"$build/made/gribhdr/$(basename "$f")"
    done
  fi
  perl -e '$n = 1179648; for ($a = 0; $a < $n; $a += 8) { $l = $n - $a; print "GRIB", pack("C3", $l >> 16, ($l >> 8) & 255, $l & 255), "\x01" }' \
    >"$build/made/grib/candidates_past_a_mebibyte"
  cat tests/data/fuzz/seeds/grib/pack_simple.grib2 >>"$build/made/grib/candidates_past_a_mebibyte"
}
madeSeeds

status=0
declare -A seen=()
running=0
for t in "${targets[@]}"; do
  n=${seen[$t]:-0}
  seen[$t]=$((n + 1))
  if [ "$parallel" -le 1 ]; then
    campaign "$t" "$n" || status=1
    continue
  fi
  campaign "$t" "$n" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
