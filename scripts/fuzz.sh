#!/usr/bin/env bash
# Runs the libFuzzer campaigns against the file and text readers.
#
#   bash scripts/fuzz.sh [-t seconds] [-j parallel] [-m] [target ...]
#
# Without targets every target runs for the given time each (default 300 s), one after the other, or
# `parallel` of them at once (each target is one process; a target named twice runs twice on the same
# corpus).
# Targets are the entries of tests/fuzz/FuzzEntries.cpp (resrcfile, nameconv, timespec, ...).
# The working corpus of each target grows in build/fuzz/corpus/<target>; it starts from the seeds in
# tests/data/fuzz/seeds/<target> and the regression corpus in tests/data/fuzz/regress/<target> (the
# GRIB targets also from the real files in ../shared/data/grib, read in place). A
# crash, hang (an input running past its target's time limit: see limitOf), leak, memory overrun
# (2048 MB) or sanitizer report stops the target and leaves its input in build/fuzz/artifacts/<target>/;
# once fixed, that input belongs in tests/data/fuzz/regress/<target>/, where every normal test run
# replays it (FuzzReplayTest).
# The script exits non-zero when any target found something.
# With -m it runs no campaign: it times each input the targets start from, once each, and prints
# each target's slowest against its time limit.
# Each campaign writes its files in a folder of its own in /dev/shm (TMPDIR when set), removed when
# it ends, whether normally, at a finding, at a hang or when the script is stopped by a signal.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=300
parallel=1
measure=0
while getopts "t:j:mh" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    m) measure=1 ;;
    *) sed -n '2,21p' "$0"; exit 1 ;;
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
cmake --build "$build" -j 3 >/dev/null || { cmake --build "$build" -j 1; exit 1; }

all=$(sed -n 's/^set(ZOL_FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then read -r -a targets <<<"$all"; fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The seconds an input of the target may run before it counts as a hang: several times the slowest
# input the target starts from, timed in the instrumented build on a machine busy with three
# campaigns (bash scripts/fuzz.sh -m; 2026-12-18):
#   grib 3.7 s (safrica.grib2, 75 fields packed with JPEG 2000; with one octet inserted in its first
#   message 2.1 s where the file alone took 1.3 s), gribhdr 0.7 s (the same file behind a header
#   file naming 16 fields; a header file naming all 75 costs what grib does), gribchange 0.8 s (the
#   seed of 414 steps; random inputs of 512 steps up to 3 s), every other target under 0.1 s. On a
#   quiet machine these take a quarter to a half of that.
limitOf() {
  case $1 in
    grib | gribhdr) echo 20 ;;
    gribchange) echo 15 ;;
    *) echo 5 ;;
  esac
}

# The longest input of the target. The GRIB inputs grow to hold the real files (up to 1 MB: messages
# read whole past 4096 octets, reads across the 16 KiB chunks) and a search that reads more than the
# 1 MiB after which its chunks are put in one piece. A gribchange step takes one to four octets: 2049
# octets hold the 512 steps of its longest episode.
maxLenOf() {
  case $1 in
    grib | gribhdr) echo 2097152 ;;
    gribchange) echo 2049 ;;
    *) echo 65536 ;;
  esac
}

# The folder of the campaigns' working folders, one each (the entries' scratch files, TMPDIR of the
# fuzzer): in memory where the system has it. Removed with all it holds when the script ends, however
# it ends; the campaigns still running when it is stopped by a signal are ended first.
shm=${TMPDIR:-}
if [ -z "$shm" ]; then
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then shm=/dev/shm; else shm=/tmp; fi
fi
work=$(mktemp -d "$shm/zolfuzz-run.XXXXXX") || exit 1
cleanup() {
  local p
  for p in "$work"/*.pid; do
    [ -f "$p" ] && kill "$(cat "$p")" 2>/dev/null
  done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The inputs a campaign of the target starts from, into the array `inputs`: its working corpus (when
# given), the regression inputs, the seeds, the real sample files and the inputs made at run time.
inputsOf() {
  local t=$1
  inputs=()
  [ -n "${2:-}" ] && inputs+=("$2")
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
  return 0
}

# Runs the fuzzer in the background with TMPDIR set to a working folder of its own, so that a
# signal to the script is taken at once (the trap ends the fuzzer), and removes the folder when the
# fuzzer has ended, whatever ended it (a finding or a hang ends it without its exit handlers).
# Answers the fuzzer's exit status.
runInFolder() {
  local name=$1
  shift
  local dir=$work/$name
  mkdir -p "$dir" || return 1
  TMPDIR=$dir "$@" &
  local pid=$!
  echo "$pid" >"$work/$name.pid"
  wait "$pid"
  local rc=$?
  rm -rf "$dir" "$work/$name.pid"
  return $rc
}

# One campaign; answers non-zero when it found something. Campaigns of one target that run at the
# same time share its corpus and write logs of their own.
campaign() {
  local t=$1 n=$2
  local exe=$build/fuzz_$t
  if [ ! -x "$exe" ]; then echo "no such target: $t (targets: $all)"; return 1; fi
  local corpus=$build/corpus/$t
  local artifacts=$build/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  local inputs
  inputsOf "$t" "$corpus"
  local dict=()
  [ -f "tests/fuzz/dict/$t.dict" ] && dict=(-dict="tests/fuzz/dict/$t.dict")
  local log=$build/$t.log
  [ "$n" -gt 0 ] && log=$build/$t.extra$n.log
  local limit
  limit=$(limitOf "$t")
  echo "=== $t: ${seconds}s, ${limit}s an input"
  # A fuzzer stopped by a signal ends at once (-handle_term=0, -handle_int=0): libFuzzer's own handler
  # prints its statistics from within the signal, which can wait for ever on a lock the interrupted
  # input holds (the sanitizer's allocator) until the input's time limit reports a false hang.
  runInFolder "$t.$n" "$exe" "${dict[@]}" -max_total_time="$seconds" -timeout="$limit" -rss_limit_mb=2048 \
    -max_len="$(maxLenOf "$t")" -print_final_stats=1 -close_fd_mask=3 -handle_term=0 -handle_int=0 \
    -artifact_prefix="$artifacts/" "${inputs[@]}" >"$log" 2>&1
  local rc=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # Fork mode, or a fuzzer stopped by a signal, reports no final stats: its last progress line
  # carries the count.
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\)[:[:space:]].*/\1/p' "$log" | tail -1)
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

# Times every input the target starts from (its working corpus left out), once each, and prints the
# slowest against the target's time limit.
measureTarget() {
  local t=$1
  local exe=$build/fuzz_$t
  if [ ! -x "$exe" ]; then echo "no such target: $t (targets: $all)"; return 1; fi
  local inputs files
  inputsOf "$t"
  files=$(find "${inputs[@]}" -type f | sort)
  [ -n "$files" ] || { echo "$t: no inputs"; return 0; }
  local slowest
  # shellcheck disable=SC2086
  slowest=$(runInFolder "measure.$t" "$exe" -timeout=600 -rss_limit_mb=4096 $files 2>&1 |
    sed -n 's/^Executed \(.*\) in \([0-9]*\) ms$/\2 \1/p' | sort -n | tail -1)
  echo "$t: slowest ${slowest%% *} ms (${slowest#* }), limit $(limitOf "$t") s"
}

status=0
if [ "$measure" -eq 1 ]; then
  for t in "${targets[@]}"; do measureTarget "$t" || status=1; done
  exit $status
fi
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
