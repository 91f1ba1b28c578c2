#!/usr/bin/env bash
# The bash completion of vtm against the built vtm: the commands and options of its help texts,
# --port from `vtm ports`, word arguments, and file arguments by extension.
#   completion_test.sh COMPLETION_SCRIPT VTM
set -uo pipefail
source "$(dirname "$0")/checks.sh"
script="$(realpath "$1")" vtm="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# `vtm` on the PATH is the built one, except that its ports are fixed.
mkdir "$work/bin" "$work/files" "$work/files/sub"
printf '#!/bin/sh\n[ "$1" = ports ] && { echo ttyACM0; echo ttyUSB1; exit 0; }\nexec "%s" "$@"\n' \
  "$vtm" >"$work/bin/vtm"
chmod +x "$work/bin/vtm"
export PATH="$work/bin:$PATH"
touch "$work/files/"{a.igc,b.IGC,c.cup,d.xml,e.tsk,f.txt}
cd "$work/files"
source "$script"

# What Tab offers after LINE (the word being completed is the text after the last space).
offers() {
  read -ra COMP_WORDS <<<"$1"
  [[ "$1" == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vtm 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
  local got
  got="$(offers "$1")"
  [ "$got" = "$2" ] || fail "'$1': offered '$got', expected '$2'"
}

commands="$(vtm --help | sed -n '/^Commands:/,$s/^  \([^ ][^ ]*\).*/\1/p')"
[ -n "$commands" ] || fail "vtm --help lists no commands"
expect "vtm " "$(printf '%s\n' $commands --help --version | sort | tr '\n' ' ' | sed 's/ $//')"
for command in $commands; do
  options="$(vtm "$command" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u | tr '\n' ' ')"
  expect "vtm $command --" "${options% }"
done

while IFS='|' read -r line offered; do
  expect "$line" "$offered"
done <<'CASES'
vtm in|info
vtm info --port |ttyACM0 ttyUSB1
vtm flights --verbose --port ttyU|ttyUSB1
vtm info --baud 1|115200 19200
vtm validate |a.igc b.IGC sub
vtm igc-info --json |a.igc b.IGC sub
vtm igc-plot --size |
vtm score --rules olc |a.igc b.IGC sub
vtm import-cup |c.cup sub
vtm settings |get put
vtm settings get --port ttyACM0 |d.xml sub
vtm declaration |get put show
vtm declaration get |A B
vtm declaration put B |d.xml e.tsk sub
vtm tasks |export import
vtm tasks import |c.cup e.tsk sub
vtm download --dir |sub
vtm download --port ttyACM0 |
vtm validate --key-table |a.igc b.IGC c.cup d.xml e.tsk f.txt sub
vtm export |sub
CASES
finish
