# Turns UnicodeData.txt into the simple upper-case mapping of the Basic Multilingual Plane, as
# runs: each entry gives the first and the last code point of a run, the step between its code
# points (1, or 2 where upper and lower case alternate) and the difference to the upper case.
# Portable awk (no strtonum): hexadecimal is parsed by hand.
BEGIN { FS = ";"; digits = "0123456789ABCDEF"; first = -1; count = 0 }

function hex(s,    i, v) {
  v = 0
  s = toupper(s)
  for (i = 1; i <= length(s); i++) v = v * 16 + index(digits, substr(s, i, 1)) - 1
  return v
}

function flush() {
  if (first < 0) return
  printf "U(0x%04X, 0x%04X, %d, %d),\n", first, last, step, delta
  count++
  first = -1
}

$13 != "" {
  cp = hex($1)
  up = hex($13)
  if (cp > 65535 || up > 65535) next
  d = up - cp
  if (first >= 0 && d == delta) {
    if (last == first && (cp - first == 1 || cp - first == 2)) { step = cp - first; last = cp; next }
    if (last != first && cp == last + step) { last = cp; next }
  }
  flush()
  first = cp; last = cp; step = 1; delta = d
}

END {
  flush()
  printf "// %d runs\n", count
}
