#!/usr/bin/env bash
# Checks the floors of the house against the table "Floors" in docs/architecture.md:
#   - the libraries in src/CMakeLists.txt use exactly the floors the table says;
#   - the table has no cycle;
#   - every #include "..." in src names a header of the file's own floor or of a floor below it
#     (a floor's own folder, and the folders of the floors it uses, and theirs, ...).
# A header that includes too much is caught here even where no library's build would notice.
# Usage: scripts/check-floors.sh [ROOT]   (ROOT: a checkout; default: this one)
set -uo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2
doc=docs/architecture.md
cmake=src/CMakeLists.txt

# The table: "| floor | `src/<folder>` | `<library>` | `<used>`, ... |" between the markers.
table=$(awk '/<!-- floors:begin -->/{on=1; next} /<!-- floors:end -->/{on=0} on' "$doc" |
  grep '^| *[a-z]' | grep -v '^| *floor *|' |
  awk -F'|' '{ gsub(/[` ]/, "", $3); gsub(/[` ]/, "", $4); gsub(/[` ]/, "", $5); sub(/^src\//, "", $3);
               print $4 "\t" $3 "\t" $5 }')
if [ -z "$table" ]; then echo "check-floors: no table between <!-- floors:begin --> and <!-- floors:end --> in $doc"; exit 2; fi

declare -A folder_of uses_of lib_of
while IFS=$'\t' read -r lib folder uses; do
  folder_of[$lib]=$folder
  uses_of[$lib]=${uses//,/ }
  lib_of[$folder]=$lib
done <<< "$table"

status=0
fail() { echo "check-floors: $*"; status=1; }

# The libraries as CMake builds them: kelvra_floor(<lib> FOLDER <folder> ... USES ... [QT ...]),
# and the command line's target_link_libraries.
declare -A cmake_uses
while IFS=$'\t' read -r lib uses; do cmake_uses[$lib]=$uses; done < <(
  sed 's/#.*//' "$cmake" | tr '\n' ' ' | grep -o 'kelvra_floor([^)]*)\|target_link_libraries(kelvra-cli [^)]*)' |
  sed -e 's/kelvra_floor(//' -e 's/target_link_libraries(kelvra-cli PRIVATE/kelvra-cli USES/' -e 's/)$//' |
  awk '{ lib=$1; u=""; on=0
         for (i=2; i<=NF; i++) { if ($i=="USES") { on=1; continue }
                                 if ($i=="QT" || $i=="EXCLUDE" || $i=="FOLDER") { on=0; continue }
                                 if (on) u=u (u==""?"":" ") $i }
         print lib "\t" u }')
for lib in "${!folder_of[@]}"; do
  [ -v "cmake_uses[$lib]" ] || { fail "$lib is in the table but not built in $cmake"; continue; }
  want=$(tr ' ' '\n' <<< "${uses_of[$lib]}" | grep . | sort | tr '\n' ' ')
  have=$(tr ' ' '\n' <<< "${cmake_uses[$lib]}" | grep . | sort | tr '\n' ' ')
  [ "$want" = "$have" ] || fail "$lib: the table says it uses [${want% }], $cmake links [${have% }]"
done
for lib in "${!cmake_uses[@]}"; do
  [ -v "folder_of[$lib]" ] || fail "$lib is built in $cmake but missing from the table in $doc"
done

# The floors each library may see: itself and everything below it; a cycle is a fault.
declare -A seen_of
closure() {  # closure LIB PATH
  local lib=$1 path=$2 dep
  case " $path " in *" $lib "*) fail "a cycle: $path $lib"; return ;; esac
  [ -v "seen_of[$lib]" ] && return
  local seen="${folder_of[$lib]}"
  for dep in ${uses_of[$lib]}; do
    [ -v "folder_of[$dep]" ] || { fail "$lib uses $dep, which is not in the table"; continue; }
    closure "$dep" "$path $lib"
    seen="$seen ${seen_of[$dep]:-}"
  done
  seen_of[$lib]=$(tr ' ' '\n' <<< "$seen" | grep . | sort -u | tr '\n' ' ')
}
for lib in "${!folder_of[@]}"; do closure "$lib" ""; done

# The floor of a file or header: the longest folder of the table its path starts with.
floor_folder() {
  local path=$1 best="" f
  for f in "${!lib_of[@]}"; do
    case "$path" in "$f"/*) [ ${#f} -gt ${#best} ] && best=$f ;; esac
  done
  echo "$best"
}

while IFS= read -r -d '' file; do
  rel=${file#src/}
  own=$(floor_folder "$rel")
  [ -n "$own" ] || { fail "$file lies in no floor of the table"; continue; }
  allowed=" ${seen_of[${lib_of[$own]}]} "
  while IFS=: read -r line inc; do
    target=$(floor_folder "$inc")
    [ -n "$target" ] || continue  # a header beside the file, or of a library outside src
    case "$allowed" in *" $target "*) ;; *)
      fail "$file:$line includes \"$inc\": ${lib_of[$own]} ($own) may not use $target" ;; esac
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

[ $status -eq 0 ] && echo "check-floors: every include keeps to the floors (${#folder_of[@]} floors)"
exit $status
