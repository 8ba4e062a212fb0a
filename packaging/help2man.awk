# Turns a program's --help text into a manual page (roff, man macros).
#   awk -v title=NAME -v section=1 -v source="Vemro Control 1.0.0" -v seealso="other(1)" -f help2man.awk HELP
# The first paragraph ("name: what it is") becomes NAME, the "Usage:" line SYNOPSIS, the rest
# DESCRIPTION: a line "Heading:" of its own starts a subsection, plain lines are filled as text and
# indented or column-aligned lines (option tables) keep their layout.

function roff(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    if (s ~ /^[.']/) s = "\\&" s
    return s
}

function tabular(line) { return line ~ /^ / || line ~ /[^ ]  +[^ ]/ }

{ lines[++n] = $0 }

END {
    sub(/ +$/, "", lines[n])
    i = 1
    name = ""
    for (; i <= n && lines[i] != ""; i++) name = name (name == "" ? "" : " ") lines[i]
    sub(/\.$/, "", name)
    sub(/^[^:]*: */, "", name)
    printf ".TH %s %s \"\" \"%s\" \"User Commands\"\n", toupper(title), section, source
    print ".SH NAME"
    print roff(title) " \\- " roff(name)
    started = 0
    mode = ""
    for (; i <= n; i++) {
        line = lines[i]
        if (line == "") {
            if (mode == "table") print ".fi"
            mode = ""
            continue
        }
        if (line ~ /^Usage: /) {
            sub(/^Usage: +/, "", line)
            split(line, words, " ")
            print ".SH SYNOPSIS"
            print ".B " roff(words[1])
            rest = substr(line, length(words[1]) + 2)
            if (rest != "") print roff(rest)
            continue
        }
        if (!started) { print ".SH DESCRIPTION"; started = 1; mode = "heading" }
        if (mode == "" && line ~ /^[A-Z].*:$/ && !tabular(line)) {
            sub(/:$/, "", line)
            print ".SS " roff(line)
            mode = "heading"
            continue
        }
        want = tabular(line) ? "table" : "text"
        if (want != mode) {
            if (mode == "table") print ".fi"
            if (mode != "heading") print ".PP"
            if (want == "table") print ".nf"
            mode = want
        }
        print roff(line)
    }
    if (mode == "table") print ".fi"
    if (seealso != "") {
        print ".SH SEE ALSO"
        split(seealso, page, "(")
        print ".BR " roff(page[1]) " (" page[2]
    }
}
