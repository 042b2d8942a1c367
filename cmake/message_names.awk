# The names of the message codes. Input: the strings fragments (*.strings) and the name tables
# beside them (*.names: one "CODE NAME" a line, "//" comments), all of them in a fixed order.
# With mode=header (the default) it writes the header that defines each named code as
# msg::NAME, in the order of the tables, with the code's text as its comment; it fails on a
# line that is no "CODE NAME", a name that is no lower camel case word, a name used twice and a
# code named twice. With mode=check it prints every code of the fragments without a name and
# every name whose code has no text, and fails when there is one. Messages name the files as
# given after `root`.
function shown(file) { return substr(file, 1, length(root)) == root ? substr(file, length(root) + 1) : file }
function fail(message) {
  print message > "/dev/stderr"
  failed = 1
}
BEGIN { if (mode == "") mode = "header" }
FILENAME ~ /\.strings$/ {
  if ($0 !~ /^"/ || $0 !~ /";$/) next
  at = index(substr($0, 2), "\" = \"")
  if (at == 0) next
  code = substr($0, 2, at - 1)
  text = substr($0, at + 6, length($0) - at - 7)
  if (!(code in texts)) { codes[++codeCount] = code; where[code] = shown(FILENAME) }
  texts[code] = text
  next
}
FILENAME ~ /\.names$/ {
  if ($0 ~ /^\/\// || $0 ~ /^[ \t]*$/) next
  place = shown(FILENAME) ":" FNR
  if (NF != 2 || $1 !~ /^\{%\][A-Za-z0-9+\/][A-Za-z0-9+\/][A-Za-z0-9+\/]$/) {
    fail(place ": not a code and its name: " $0)
    next
  }
  if ($2 !~ /^[a-z][A-Za-z0-9]*$/) {
    fail(place ": the name \"" $2 "\" is no lower camel case word")
    next
  }
  if ($2 in named) {
    fail(place ": the name " $2 " is given to " named[$2] " already")
    next
  }
  if ($1 in nameOf) {
    fail(place ": the code " $1 " is named " nameOf[$1] " already")
    next
  }
  named[$2] = $1
  nameOf[$1] = $2
  order[++nameCount] = $1
  next
}
END {
  if (failed) exit 1
  if (mode == "check") {
    for (i = 1; i <= codeCount; i++) {
      if (!(codes[i] in nameOf)) fail("the code " codes[i] " of " where[codes[i]] " has no name")
    }
    for (i = 1; i <= nameCount; i++) {
      if (!(order[i] in texts)) fail("the name " nameOf[order[i]] " names " order[i] ", which has no text")
    }
    exit failed
  }
  print "// Every message code by its name, generated from content/strings/*.names; each comment is the"
  print "// code's text in the strings file."
  print "#pragma once"
  print ""
  print "namespace quil::msg {"
  print ""
  for (i = 1; i <= nameCount; i++) {
    code = order[i]
    comment = code in texts ? "\"" texts[code] "\"" : "(no text)"
    printf "// %s\ninline constexpr char16_t %s[] = u\"%s\";\n", comment, nameOf[code], code
  }
  print ""
  print "}  // namespace quil::msg"
}
