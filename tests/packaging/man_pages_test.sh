#!/usr/bin/env bash
# The man pages as built: free of roff warnings, and vtm(1) holds every command `vtm --help`
# lists with every option of the command's own help.
#   man_pages_test.sh MAN_DIR VTM
set -uo pipefail
source "$(dirname "$0")/checks.sh"
man_dir="$1" vtm="$2"

render() { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1"; }

for page in vtm vtmconnect vtm-recorder-sim; do
  file="$man_dir/$page.1.gz"
  [ -s "$file" ] || { fail "$file missing"; continue; }
  warnings="$(render "$file" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$page(1) has roff warnings: $warnings"
done

text="$(render "$man_dir/vtm.1.gz" 2>/dev/null)"
commands="$("$vtm" --help | sed -n '/^Commands:/,$s/^  \([^ ][^ ]*\).*/\1/p')"
[ -n "$commands" ] || fail "vtm --help lists no commands"
for command in $commands; do
  grep -q "^   $command — " <<<"$text" || fail "vtm(1) has no section for $command"
  section="$(sed -n "/^   $command — /,/^   [a-z-]* — \|^[A-Z]/p" <<<"$text")"
  for option in $("$vtm" "$command" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
    grep -q -- "$option" <<<"$section" || fail "vtm(1) $command lacks $option"
  done
done
grep -q "dialout" <<<"$(render "$man_dir/vtmconnect.1.gz" 2>/dev/null)" ||
  fail "vtmconnect(1) does not explain the dialout group"
finish
