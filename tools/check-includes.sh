#!/usr/bin/env bash
# The include rule over the C++ files of a source tree (default: this checkout), with the layer
# table of its cmake/layers.txt:
#   - every #include "..." names its header from the top of the tree or from the including file's
#     own folder: no segment "." or "..", no empty segment, no backslash, no absolute path;
#   - it is resolved as the compilers resolve it (the including file's folder first; for a test,
#     tests/ next; then the top of the tree), and the folder it lands in must be one that the
#     including file's folder reaches through the table;
#   - a test may include the helpers of any folder of tests/ whose files (the helper's header and
#     its source beside it, and the helpers they include in turn) include only what the test may
#     include itself;
#   - every folder that holds C++ files has its line in the table.
# A file's folder is its first path segment, or for a file below tests/ the first two
# ("tests/win" for tests/win/threads/monitor_test.cpp). Prints file:line and the reason for each
# include that breaks the rule and exits 1; quiet and 0 when all hold.
# Usage: tools/check-includes.sh [ROOT]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
[ -f cmake/layers.txt ] || { echo "check-includes: $root has no cmake/layers.txt" >&2; exit 2; }
git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.inc' |
  while read -r f; do [ -f "$f" ] && echo "$f"; done |
  awk -v table=cmake/layers.txt '
    function roomOf(path,   parts, n) {
      n = split(path, parts, "/")
      if (n < 2) return ""
      if (parts[1] == "tests") return n < 3 ? "tests" : "tests/" parts[2]
      return parts[1]
    }
    function directory(path) {
      if (path !~ /\//) return ""
      sub(/\/[^\/]*$/, "", path)
      return path
    }
    # The reason a spelling is refused, or "".
    function badSpelling(target,   parts, n, i) {
      if (target ~ /\\/) return "a backslash"
      if (target ~ /^\//) return "an absolute path"
      n = split(target, parts, "/")
      for (i = 1; i <= n; i++) {
        if (parts[i] == "..") return "the segment \"..\""
        if (parts[i] == ".") return "the segment \".\""
        if (parts[i] == "") return "an empty segment"
      }
      return ""
    }
    # The tracked file an include of `file` finds, else the spelling itself (a generated or an
    # outside header).
    function resolve(file, target,   dir) {
      dir = directory(file)
      if (dir != "" && ((dir "/" target) in tracked)) return dir "/" target
      if (file ~ /^tests\// && (("tests/" target) in tracked)) return "tests/" target
      return target
    }
    # Records that `file` brings the code of folder `used`, first found in `via`; 1 when new.
    function bring(file, used, via) {
      if ((file, used) in origin) return 0
      origin[file, used] = via
      broughtBy[file] = broughtBy[file] " " used
      return 1
    }
    # What `helper` brings, brought by `file` too; the number of folders new to it.
    function bringAll(file, helper,   rooms, m, j, added) {
      added = 0
      m = split(broughtBy[helper], rooms, " ")
      for (j = 1; j <= m; j++) {
        if (rooms[j] != "") added += bring(file, rooms[j], origin[helper, rooms[j]])
      }
      return added
    }
    # The line number and spelling of the first include of `file` that finds `found`.
    function firstInclude(file, found,   number, text, target) {
      number = 0
      while ((getline text < file) > 0) {
        number++
        if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
        target = text; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        if (resolve(file, target) == found) break
      }
      close(file)
      return number SUBSEP target
    }
    function report(file, room, where, why,   at) {
      split(where, at, SUBSEP)
      printf "%s:%d: %s/ may not include \"%s\"%s (cmake/layers.txt)\n", file, at[1], room, at[2], why
      failed = 1
    }
    BEGIN {
      while ((getline line < table) > 0) {
        if (line !~ /^[a-z][a-z0-9_\/]*:/) continue
        room = line; sub(/:.*/, "", room)
        rest = line; sub(/^[^:]*:/, "", rest)
        known[room] = 1
        n = split(rest, names, /[ \t]+/)
        for (i = 1; i <= n; i++) if (names[i] != "") uses[room, names[i]] = 1
      }
      # What each folder reaches: its own folder and, step by step, what the folders it reaches use.
      for (r in known) reach[r, r] = 1
      do {
        grown = 0
        for (pair in uses) {
          split(pair, p, SUBSEP)
          for (r in known) {
            if ((r, p[1]) in reach && !((r, p[2]) in reach)) { reach[r, p[2]] = 1; grown = 1 }
          }
        }
      } while (grown)
    }
    { tracked[$0] = 1; files[++count] = $0 }
    END {
      failed = 0
      # Each file'"'"'s includes, resolved: what it uses of the code, and the test helpers it includes.
      for (k = 1; k <= count; k++) {
        file = files[k]
        room = roomOf(file)
        if (room == "") continue
        if (!(room in known)) {
          if (!(room in unlisted)) {
            printf "%s: %s/ has no line in cmake/layers.txt\n", file, room
            unlisted[room] = 1
            failed = 1
          }
          continue
        }
        number = 0
        while ((getline text < file) > 0) {
          number++
          if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
          target = text; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
          reason = badSpelling(target)
          if (reason != "") {
            printf "%s:%d: \"%s\" has %s: name the header from the top of the tree\n",
              file, number, target, reason
            failed = 1
            continue
          }
          found = resolve(file, target)
          used = roomOf(found)
          if (used == "" || !(used in known)) continue
          if (used ~ /^tests/ && (found in tracked)) {
            if (room !~ /^tests/) {
              report(file, room, number SUBSEP target, ": the program never uses the tests")
              continue
            }
            includes[file] = includes[file] SUBSEP found
            seen[file, found] = number SUBSEP target
          } else {
            code[file, used] = found
          }
        }
        close(file)
      }
      # What a test helper brings: the code that its header, its source and the helpers they
      # include use, each folder with the file that uses it, grown until nothing more is found.
      for (pair in code) {
        split(pair, p, SUBSEP)
        bring(p[1], p[2], p[1])
      }
      for (k = 1; k <= count; k++) {
        file = files[k]
        if (file ~ /\.h$/) {
          source = file; sub(/\.h$/, ".cpp", source)
          if (source in tracked) partner[file] = source
        }
      }
      do {
        grown = 0
        for (k = 1; k <= count; k++) {
          file = files[k]
          n = split(includes[file], helpers, SUBSEP)
          for (i = 2; i <= n; i++) {
            grown += bringAll(file, helpers[i])
            if (helpers[i] in partner) grown += bringAll(file, partner[helpers[i]])
          }
        }
      } while (grown)
      for (k = 1; k <= count; k++) {
        file = files[k]
        room = roomOf(file)
        if (!(room in known)) continue
        for (pair in code) {
          split(pair, p, SUBSEP)
          if (p[1] != file || (room, p[2]) in reach) continue
          report(file, room, firstInclude(file, code[pair]), "")
        }
        n = split(includes[file], helpers, SUBSEP)
        for (i = 2; i <= n; i++) {
          helper = helpers[i]
          m = split(broughtBy[helper] broughtBy[partner[helper]], rooms, " ")
          for (j = 1; j <= m; j++) {
            used = rooms[j]
            if (used == "" || (room, used) in reach || (file, helper, used) in said) continue
            said[file, helper, used] = 1
            via = (helper, used) in origin ? origin[helper, used] : origin[partner[helper], used]
            report(file, room, seen[file, helper], ": through " via " it uses " used "/")
          }
        }
      }
      exit failed
    }' | sort -t: -k1,1 -k2,2n
