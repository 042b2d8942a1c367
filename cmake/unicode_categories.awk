# Turns UnicodeData.txt into runs of equal general category: one entry per run, giving the first
# code point and the category; code points that the file does not list are unassigned (Cn).
# Portable awk (no strtonum): hexadecimal is parsed by hand.
BEGIN { FS = ";"; digits = "0123456789ABCDEF"; next_cp = 0; run_cat = ""; count = 0 }

function hex(s,    i, v) {
  v = 0
  s = toupper(s)
  for (i = 1; i <= length(s); i++) v = v * 16 + index(digits, substr(s, i, 1)) - 1
  return v
}

# Code points from..to (inclusive) have category cat.
function cover(from, to, cat) {
  if (from > next_cp) start_run(next_cp, "Cn")
  start_run(from, cat)
  next_cp = to + 1
}

function start_run(cp, cat) {
  if (cat == run_cat) return
  printf "R(0x%06X, %s),\n", cp, cat
  run_cat = cat
  count++
}

{
  cp = hex($1)
  if ($2 ~ /, First>$/) { first = cp; next }
  if ($2 ~ /, Last>$/) { cover(first, cp, $3); next }
  cover(cp, cp, $3)
}

END {
  if (next_cp <= 1114111) start_run(next_cp, "Cn")
  printf "// %d runs\n", count
}
