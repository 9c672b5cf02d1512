#!/usr/bin/env bash
# Configures and builds Kelvra in ./build (two jobs: the machines it is made on have two cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Paths below the checkout are hashed relative to it, and the build folder's own path is left out
# of the hash, so a clone in another folder (CI) reuses the compiler cache of this one.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# KELVRA_WERROR=ON (scripts/test.sh) makes every compiler warning an error; unset, the build keeps
# what it was configured with.
werror=()
if [ -n "${KELVRA_WERROR:-}" ]; then werror=(-DKELVRA_WERROR="$KELVRA_WERROR"); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${KELVRA_BUILD_TYPE:-RelWithDebInfo}" "${werror[@]}" > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j2 >> build.log 2>&1 || { tail -n 80 build.log; exit 1; }
echo "Built: build/bin (log in build.log)"
