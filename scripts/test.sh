#!/usr/bin/env bash
# Builds the library, the programs and every test twice (optimised, then with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the whole test suite in both builds. Exits non-zero when
# anything fails to build or any test fails.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for variant in release asan; do
  dir=build/$variant
  if [ "$variant" = asan ]; then
    flags=(-DCMAKE_BUILD_TYPE=Debug -DZOL_SANITIZE=ON)
  else
    flags=(-DCMAKE_BUILD_TYPE=Release -DZOL_SANITIZE=OFF)
  fi
  echo "=== $variant build"
  if ! cmake -S . -B "$dir" "${flags[@]}" >/dev/null || ! cmake --build "$dir" -j "$jobs"; then
    echo "=== $variant build FAILED"
    status=1
    continue
  fi
  echo "=== $variant tests"
  if ! (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600 \
          --output-junit ctest-junit.xml); then
    status=1
  fi
  # ctest marks a skipped test "***Skipped" and no more; the reasons (sample data or an oracle tool
  # missing) are the same in both builds, so they are listed once, after the first.
  if [ "$variant" = release ]; then
    /usr/bin/python3 scripts/skip_reasons.py "$dir/ctest-junit.xml"
  fi
done
exit $status
