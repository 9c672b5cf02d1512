#!/usr/bin/env bash
# The floors check passes on the tree as it is and fails, naming the fault, on each planted one:
# an include from a floor above, one feature including another, a header-only slip, a library
# linked against the table, and a cycle in the table.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fresh() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/docs" "$work/tree/scripts"
  cp -r "$here/src" "$work/tree/src"
  cp "$here/docs/architecture.md" "$work/tree/docs/"
  cp "$here/scripts/check-floors.sh" "$work/tree/scripts/"
}

expect() {  # expect pass|fail WHAT [TEXT]
  local want=$1 what=$2 text=${3:-} out rc
  out=$(bash "$work/tree/scripts/check-floors.sh" "$work/tree" 2>&1); rc=$?
  if [ "$want" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: $what: the check failed:"; echo "$out"; failures=$((failures + 1)); return; fi
  if [ "$want" = fail ] && [ $rc -eq 0 ]; then echo "FAIL: $what: the check passed"; failures=$((failures + 1)); return; fi
  if [ -n "$text" ] && ! grep -qF -- "$text" <<< "$out"; then echo "FAIL: $what: no \"$text\" in:"; echo "$out"; failures=$((failures + 1)); return; fi
  echo "ok: $what"
}

fresh
expect pass "the tree as it is"

fresh
sed -i '0,/^#include "/s//#include "app\/frmMain.h"\n#include "/' "$work/tree/src/measure/CPrint.cpp"
expect fail "a feature including the main window" 'src/measure/CPrint.cpp:'

fresh
sed -i '0,/^#include "/s//#include "programs\/UserProgram.h"\n#include "/' "$work/tree/src/calprot/CCalProtocol.cpp"
expect fail "one feature including another" 'kelvra_calprot (calprot) may not use programs'

fresh
sed -i '0,/^#include "/s//#include "services\/Services.h"\n#include "/' "$work/tree/src/measure/ui/frmDocument.h"
expect fail "a header that no library compiles on its own" 'src/measure/ui/frmDocument.h'

fresh
sed -i '0,/^#include "/s//#include "settings\/Settings.h"\n#include "/' "$work/tree/src/platform/QtFolders.h"
expect fail "an adapter reaching above core" 'kelvra_platform (platform) may not use settings'

fresh
sed -i 's/kelvra_floor(kelvra_measure FOLDER measure USES kelvra_link kelvra_print)/kelvra_floor(kelvra_measure FOLDER measure USES kelvra_link kelvra_print kelvra_programs)/' "$work/tree/src/CMakeLists.txt"
expect fail "a library linked against the table" 'kelvra_measure: the table says'

fresh
sed -i 's/^| core | `src\/core` | `kelvra_core` | |$/| core | `src\/core` | `kelvra_core` | `kelvra_link` |/' "$work/tree/docs/architecture.md"
expect fail "a cycle in the table" 'a cycle'

exit $((failures > 0))
