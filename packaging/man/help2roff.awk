# Turns a program's --help text into man page (roff) source, so that the man pages say what the
# programs say. The help texts follow one layout:
#   Usage: PROGRAM ...         the synopsis, continued by lines indented past "Usage: "
#   prose lines                paragraphs, separated by blank lines
#     TERM  description        option and word lists: two spaces in, the descriptions of a
#           continued          block in one column, continued by deeper indented lines
# Any other line is prose.

function escape(text) {
    gsub(/\\/, "\\e", text)
    gsub(/-/, "\\-", text)
    # `vtm download` and the like: commands quoted in the text show in bold.
    while (match(text, /`[^`]+`/))
        text = substr(text, 1, RSTART - 1) "\\fB" substr(text, RSTART + 1, RLENGTH - 2) "\\fR" \
               substr(text, RSTART + RLENGTH)
    if (text ~ /^[.']/) text = "\\&" text
    return text
}

function trim(text) {
    sub(/^ +/, "", text)
    sub(/ +$/, "", text)
    return text
}

# The column where the description of a list line starts (after a gap of two or more spaces),
# or 0 when the line has none.
function descriptionColumn(line) {
    if (match(line, /^  [^ ]+( [^ ]+)*  +/)) return RLENGTH + 1
    return 0
}

function item(line,    at, term, description) {
    at = column
    if (at == 0 || substr(line, at - 1, 1) != " " || substr(line, at, 1) == " ")
        at = descriptionColumn(line)
    if (column == 0) column = at
    if (at == 0) {
        term = trim(line)
        description = ""
    } else {
        term = trim(substr(line, 1, at - 1))
        description = substr(line, at)
    }
    print ".TP"
    print "\\fB" escape(term) "\\fR"
    if (description != "") print escape(description)
    state = "item"
}

{ sub(/\r$/, "") }

/^Usage: / {
    print ".PP"
    print ".nf"
    print "\\fB" escape(substr($0, 8)) "\\fR"
    state = "usage"
    next
}

state == "usage" && /^       +[^ ]/ {
    print "\\fB" escape(substr($0, 8)) "\\fR"
    next
}

state == "usage" { print ".fi" }

/^ *$/ {
    state = "gap"
    column = 0
    next
}

/^  [^ ]/ {
    item($0)
    next
}

state == "item" && /^   / {
    print escape(trim($0))
    next
}

{
    if (state != "prose") print ".PP"
    column = 0
    print escape($0)
    state = "prose"
}

END { if (state == "usage") print ".fi" }
