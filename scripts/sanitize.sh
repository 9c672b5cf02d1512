#!/usr/bin/env bash
# Builds Kelvra with Clang, AddressSanitizer and UndefinedBehaviorSanitizer in ./build-asan and
# runs every test on it; the fuzz targets run there as libFuzzer programs. Any sanitizer report,
# also one of a program a test starts (kelvra-cli, kelvra-metersim), fails the run.
#   bash scripts/sanitize.sh            install what is missing, build, test
#   bash scripts/sanitize.sh --build    install and build only (scripts/fuzz.sh uses it)
#   bash scripts/sanitize.sh --configure   install and configure only (to build target by target)
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths below the checkout are hashed relative to it, and the build folder's own path is left out
# of the hash, so a clone in another folder (CI) reuses the compiler cache of this one.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build=build-asan
log=$build/sanitize.log
mkdir -p "$build"

# Clang with its sanitizer and libFuzzer run-time libraries, and llvm-symbolizer for readable
# reports; installed only when missing (scripts/deps.sh has the rest).
packages=(clang libclang-rt-dev llvm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# -O1 keeps the instrumented programs quick; line tables (not full debug information) are
# enough for a report to name file and line. Assertions stay on. The benchmarks are not built.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only" \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DKELVRA_BUILD_BENCH=OFF > "$log" 2>&1 || { cat "$log"; exit 1; }
fi
[ "${1:-}" = --configure ] && exit 0
start=$SECONDS
cmake --build "$build" -j2 >> "$log" 2>&1 || { tail -n 80 "$log"; exit 1; }
echo "Sanitizer build: $((SECONDS - start)) s (log in $log)"
[ "${1:-}" = --build ] && exit 0

# Every report goes to a file (printed at the end), so one from a program a test starts is seen
# even where that test only looks at the program's exit code.
logs="$PWD/$build/sanitizer-reports"
rm -rf "$logs" && mkdir -p "$logs"
export ASAN_OPTIONS="abort_on_error=1:check_initialization_order=1:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"

if [ "$(id -u)" = 0 ] && queue=$(bash scripts/print-queue.sh 2>/dev/null); then
  eval "$(printf '%s\n' "$queue" | sed 's/^/export /')"
  trap "bash '$PWD/scripts/print-queue.sh' --stop" EXIT
fi

start=$SECONDS
status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600) || status=$?
echo "Tests on the sanitizer build: $((SECONDS - start)) s"
if compgen -G "$logs/*" > /dev/null; then
  echo "Sanitizer reports:"
  for f in "$logs"/*; do echo "== $f"; cat "$f"; done
  status=1
fi
exit $status
