#!/usr/bin/env bash
# Makes the Debian package from a build of only what ships (no tests, benchmarks or fuzz
# targets) in build-package/, with Debian's hardening flags (dpkg-buildflags: fortify, stack
# protector, relro, bind now; PIE is the compiler's default on Debian); checks it with lintian
# where installed and prints the command that installs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
dir=build-package
mkdir -p "$dir"
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
{
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKELVRA_BUILD_TESTS=OFF -DKELVRA_BUILD_BENCH=OFF -DKELVRA_BUILD_FUZZ=OFF \
    -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" &&
  cmake --build "$dir" -j2
} > "$dir/build.log" 2>&1 || { tail -n 80 "$dir/build.log"; exit 1; }
cd "$dir"
rm -f kelvra_*.deb
cpack -G DEB > package.log 2>&1 || { cat package.log; exit 1; }
deb=$(ls kelvra_*.deb)
if command -v lintian >/dev/null; then
  echo "lintian $deb:"
  # lintian would rather not run as root; the check needs no privileges.
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    chmod o+r "$deb"
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp lintian "$deb" || true
  else
    lintian "$deb" || true
  fi
fi
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo "; fi
echo "Package: $dir/$deb (logs in $dir/build.log and $dir/package.log)"
echo "Install it with:"
echo "  ${sudo_cmd}apt install ./$dir/$deb"
