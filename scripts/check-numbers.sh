#!/usr/bin/env bash
# Fails when code in src reads or writes a floating-point number other than through core/Convert:
# the C library's conversions follow the locale a German system sets (1.50 read as 1, 1.5 written
# as "1,5"), and Qt's own ones bypass the program's fixed formats. Integers are not checked.
# An exception needs a line "path:text" in scripts/check-numbers.allow with a reason above it.
set -uo pipefail
cd "$(dirname "$0")/.."

allow=scripts/check-numbers.allow
patterns=(
  # The C and C++ libraries' text-to-number conversions of floating point.
  '\b(strtod|strtof|strtold|atof|stof|stod|stold)[[:space:]]*\('
  # scanf reads numbers by the locale.
  '\b(v?s?f?scanf|sscanf_s)[[:space:]]*\('
  # A printf-family call with a floating-point conversion in its format.
  '\b(v?s?n?printf|v?f?printf|v?asprintf)[[:space:]]*\(.*%[-+ #0-9.*]*[lLhqj]*[aAeEfFgG]'
  # std::to_string of floating point (this code names doubles and floats dbl..., sng...).
  'to_string[[:space:]]*\([^)]*(\b[0-9]*\.[0-9]|\bdouble\b|\bfloat\b|\bdbl[A-Z]|\bsng[A-Z])'
  # Qt's floating-point conversions.
  '\.(toDouble|toFloat)[[:space:]]*\('
  'QString::number[[:space:]]*\([^)]*'"'"'[eEfFgG]'"'"
  '\.arg[[:space:]]*\([^)]*'"'"'[eEfFgG]'"'"
)

found=0
for p in "${patterns[@]}"; do
  while IFS= read -r hit; do
    [ -z "$hit" ] && continue
    file=${hit%%:*}
    rest=${hit#*:}
    text=${rest#*:}
    if [ -f "$allow" ] && grep -Fxq -- "$file:$(printf '%s' "$text" | sed 's/^[[:space:]]*//')" <(grep -v '^#' "$allow"); then
      continue
    fi
    echo "check-numbers: $hit" >&2
    found=1
  done < <(grep -rnE --include='*.cpp' --include='*.h' -- "$p" src | grep -v '^src/core/Convert\.\(cpp\|h\):' |
           grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')
done

if [ "$found" -ne 0 ]; then
  echo "check-numbers: read and write these numbers through src/core/Convert (or add a justified exception to $allow)." >&2
  exit 1
fi
echo "check-numbers: every floating-point number in src goes through core/Convert."
