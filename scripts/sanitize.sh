#!/usr/bin/env bash
# Builds Kelvra with Clang, AddressSanitizer and UndefinedBehaviorSanitizer in ./build-asan and
# runs every test on it; the fuzz targets run there as libFuzzer programs. Any sanitizer report,
# also one of a program a test starts (kelvra-cli, kelvra-metersim), fails the run.
#   bash scripts/sanitize.sh            install what is missing, build, test
#   bash scripts/sanitize.sh --build    install and build only (scripts/fuzz.sh uses it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-asan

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
    -DKELVRA_BUILD_BENCH=OFF > "$build.log" 2>&1 || { cat "$build.log"; exit 1; }
fi
start=$SECONDS
cmake --build "$build" -j2 >> "$build.log" 2>&1 || { tail -n 80 "$build.log"; exit 1; }
echo "Sanitizer build: $((SECONDS - start)) s (log in $build.log)"
[ "${1:-}" = --build ] && exit 0

# Every report goes to a file of its own as well, so one from a program a test starts is seen
# even where that test only looks at the program's exit code.
logs="$PWD/$build/sanitizer-reports"
rm -rf "$logs" && mkdir -p "$logs"
# detect_leaks=0: Qt and the libraries below it (fontconfig, the platform plug-ins) keep objects
# until the process ends and are not instrumented here; their leaks at exit would bury every
# other report. Memory errors, undefined behaviour and the fuzz targets' own leak checks stay on.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/asan"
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
