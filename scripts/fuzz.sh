#!/usr/bin/env bash
# Runs the parsers' fuzz targets for longer than the tests do (docs/fuzzing.md):
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target (default 600), TARGET the names of fuzz/*.cpp (default all). The targets are
# built in ./build-asan (scripts/sanitize.sh --build). What a run finds new is kept in
# build-asan/fuzz/found/TARGET and used by the next run; an input that fails is written beside it
# as TARGET-crash-*, -leak-* or -timeout-*: add it to fuzz/regressions/TARGET with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
bash scripts/sanitize.sh --build
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do
    name=$(basename "$f" .cpp)
    [ "$name" = ReplayMain ] || targets+=("$name")
  done
fi
export ASAN_OPTIONS="abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for t in "${targets[@]}"; do
  found=build-asan/fuzz/found/$t
  mkdir -p "$found"
  inputs=("$found" "fuzz/corpus/$t")
  [ -d "fuzz/regressions/$t" ] && inputs+=("fuzz/regressions/$t")
  echo "== $t: $seconds s"
  "build-asan/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$found-" "${inputs[@]}" || status=1
done
exit $status
