# The include rule of ./quil check (tools/check-includes.sh) over small trees of its own: each
# case is a tree under a layer table of four folders and its tests, and the exact report the
# checker must give for it (nothing, for a tree that keeps the rule).
set -euo pipefail
: "${QUIL_SOURCE:?}"
checker="$QUIL_SOURCE/tools/check-includes.sh"
scratch=$(mktemp -d /tmp/quil-include-rule.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0

# The files every tree holds: the header each folder offers, and test helpers of three kinds.
base_files="base/b.h:
middle/m.h: base/b.h
beside/s.h: base/b.h
top/t.h: middle/m.h beside/s.h
tests/common/plain.h: base/b.h
tests/common/plain.cpp: tests/common/plain.h
tests/common/heavy.h:
tests/common/heavy.cpp: common/heavy.h top/t.h
tests/common/outer.h: common/heavy.h"

# tree NAME FILES: a git work tree with the layer table, the files every tree holds and FILES
# (one a line: the path, a colon, the headers it includes).
tree() {
  local dir="$scratch/$1" line path target
  mkdir -p "$dir/cmake"
  git -C "$dir" init -q
  cat > "$dir/cmake/layers.txt" <<'EOF'
# The folders of the cases.
base:
middle: base
beside: base
top: middle beside
tests/middle: middle
tests/top: top
tests/common: top
EOF
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    path=${line%%:*}
    mkdir -p "$dir/$(dirname "$path")"
    : > "$dir/$path"
    for target in ${line#*:}; do echo "#include \"$target\"" >> "$dir/$path"; done
  done <<<"$base_files
$2"
}

# expect NAME FILES REPORT: the checker's report on the tree is REPORT, and its exit status 1
# with a report and 0 without.
expect() {
  local name=$1 report status=0 want=0
  tree "$name" "$2"
  report=$(bash "$checker" "$scratch/$name" 2>&1) || status=$?
  [ -z "$3" ] || want=1
  if [ "$report" != "$3" ] || [ "$status" != "$want" ]; then
    echo "FAIL: $name: exit $status (want $want), report:"
    echo "$report" | sed 's/^/    /'
    echo "  want:"
    echo "$3" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

# Trees that keep the rule.
expect "own folder, below, beside itself, outside" "middle/a.cpp: middle/m.h m.h base/b.h gc.h
middle/sub/c.h: base/b.h
middle/sub/d.cpp: c.h sub/c.h middle/sub/c.h" ""
expect "a generated header of a folder below" "top/g.cpp: base/generated.h" ""
expect "a test includes its code, what it reaches and light helpers" \
  "tests/middle/m_test.cpp: middle/m.h base/b.h common/plain.h tests/common/plain.h
tests/middle/helper.h: middle/m.h
tests/middle/sub/n_test.cpp: tests/middle/helper.h helper.h" ""
expect "a test above includes heavy helpers" "tests/top/t_test.cpp: top/t.h common/outer.h" ""

# Spellings that step out of a folder, or name no path of the tree.
expect "parent folder" "middle/a.cpp: ../top/t.h" \
  'middle/a.cpp:1: "../top/t.h" has the segment "..": name the header from the top of the tree'
expect "parent folder inside the path" "middle/a.cpp: base/b.h middle/../top/t.h" \
  'middle/a.cpp:2: "middle/../top/t.h" has the segment "..": name the header from the top of the tree'
expect "own folder spelled with a dot" "middle/a.cpp: ./m.h" \
  'middle/a.cpp:1: "./m.h" has the segment ".": name the header from the top of the tree'
expect "an empty segment" "middle/a.cpp: middle//m.h" \
  'middle/a.cpp:1: "middle//m.h" has an empty segment: name the header from the top of the tree'
expect "a backslash" 'middle/a.cpp: middle\m.h' \
  'middle/a.cpp:1: "middle\m.h" has a backslash: name the header from the top of the tree'
expect "an absolute path" "middle/a.cpp: /usr/include/top/t.h" \
  'middle/a.cpp:1: "/usr/include/top/t.h" has an absolute path: name the header from the top of the tree'
expect "a test steps out too" "tests/middle/m_test.cpp: ../../top/t.h" \
  'tests/middle/m_test.cpp:1: "../../top/t.h" has the segment "..": name the header from the top of the tree'

# Includes the wrong way.
expect "up a layer" "base/x.cpp: middle/m.h" \
  'base/x.cpp:1: base/ may not include "middle/m.h" (cmake/layers.txt)'
expect "beside" "middle/x.cpp: base/b.h beside/s.h" \
  'middle/x.cpp:2: middle/ may not include "beside/s.h" (cmake/layers.txt)'
expect "the program includes a test helper" "top/x.cpp: tests/common/plain.h" \
  'top/x.cpp:1: top/ may not include "tests/common/plain.h": the program never uses the tests (cmake/layers.txt)'
expect "a folder without a line" "extra/x.cpp: base/b.h
extra/y.cpp:" \
  'extra/x.cpp: extra/ has no line in cmake/layers.txt'
expect "a test includes code above what it tests" "tests/middle/m_test.cpp: middle/m.h top/t.h" \
  'tests/middle/m_test.cpp:2: tests/middle/ may not include "top/t.h" (cmake/layers.txt)'
expect "a test helper whose source uses code above" "tests/middle/m_test.cpp: common/heavy.h" \
  'tests/middle/m_test.cpp:1: tests/middle/ may not include "common/heavy.h": through tests/common/heavy.cpp it uses top/ (cmake/layers.txt)'
expect "a helper through another helper" "tests/middle/m_test.cpp: tests/common/outer.h" \
  'tests/middle/m_test.cpp:1: tests/middle/ may not include "tests/common/outer.h": through tests/common/heavy.cpp it uses top/ (cmake/layers.txt)'
# A test finds a helper of tests/ before a folder of the program, as the compilers do.
expect "a test helper named like code" "tests/middle/m_test.cpp: middle/m.h
tests/middle/m.h: top/t.h" \
  'tests/middle/m.h:1: tests/middle/ may not include "top/t.h" (cmake/layers.txt)
tests/middle/m_test.cpp:1: tests/middle/ may not include "middle/m.h": through tests/middle/m.h it uses top/ (cmake/layers.txt)'

# The tree of this checkout keeps the rule.
bash "$checker" "$QUIL_SOURCE" || { echo "FAIL: the checkout breaks the include rule"; failures=$((failures + 1)); }

[ "$failures" = 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "include rule: every case as expected"
