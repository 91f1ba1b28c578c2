#!/usr/bin/env bash
# Writes a gzip-compressed man page from a roff template, filling in the programs' own help texts:
#   manpage.sh TEMPLATE OUTPUT.gz VERSION [PROGRAM]
# In the template, @VERSION@ becomes VERSION, a line @HELP@ the text of `PROGRAM --help` and a
# line @COMMANDS@ one subsection for each command `PROGRAM --help` lists, with the text of
# `PROGRAM COMMAND --help`.
set -euo pipefail
template="$1" output="$2" version="$3" program="${4:-}"
here="$(dirname "$0")"

help_roff() { "$@" --help | awk -f "$here/help2roff.awk"; }

commands_roff() {
  local listed name summary
  listed="$("$program" --help | sed -n '/^Commands:/,$s/^  \([^ ][^ ]*\)  *\(.*\)$/\1 \2/p')"
  [ -n "$listed" ] || { echo "$program --help lists no commands" >&2; return 1; }
  while read -r name summary; do
    summary="$(printf '%s' "$summary" | sed 's/\\/\\e/g; s/-/\\-/g; s/"/\\(dq/g')"
    printf '.SS "%s \\(em %s"\n' "$name" "$summary"
    help_roff "$program" "$name"
  done <<<"$listed"
}

page() {
  local line
  while IFS= read -r line; do
    case "$line" in
      @HELP@) help_roff "$program" ;;
      @COMMANDS@) commands_roff ;;
      *) printf '%s\n' "${line//@VERSION@/$version}" ;;
    esac
  done <"$template"
}

page | gzip -9n >"$output.tmp"
mv "$output.tmp" "$output"
