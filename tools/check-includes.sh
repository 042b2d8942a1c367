#!/usr/bin/env bash
# The include rule: every #include "folder/..." of a file in one of the folders of the layer
# table (cmake/layers.txt) names its own folder or a folder that its folder reaches through the
# table. Prints file:line for each one that does not and exits 1; quiet and 0 when all hold.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.inc' |
  awk -v table=cmake/layers.txt '
    BEGIN {
      while ((getline line < table) > 0) {
        if (line !~ /^[a-z]+:/) continue
        folder = line; sub(/:.*/, "", folder)
        rest = line; sub(/^[a-z]+:/, "", rest)
        known[folder] = 1
        n = split(rest, names, /[ \t]+/)
        for (i = 1; i <= n; i++) if (names[i] != "") uses[folder, names[i]] = 1
      }
      known["tests"] = 1
      # What each folder reaches: its own folder and, step by step, what the folders it reaches use.
      for (f in known) reach[f, f] = 1
      do {
        grown = 0
        for (pair in uses) {
          split(pair, p, SUBSEP)
          for (f in known) {
            if ((f, p[1]) in reach && !((f, p[2]) in reach)) { reach[f, p[2]] = 1; grown = 1 }
          }
        }
      } while (grown)
      failed = 0
    }
    {
      file = $0
      folder = file; sub(/\/.*/, "", folder)
      if (folder == "tests" || !(folder in known)) next
      number = 0
      while ((getline text < file) > 0) {
        number++
        if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
        target = text; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        if (target !~ /\//) continue
        used = target; sub(/\/.*/, "", used)
        if (!(used in known) || (folder, used) in reach) continue
        printf "%s:%d: %s/ may not include \"%s\" (cmake/layers.txt)\n", file, number, folder, target
        failed = 1
      }
      close(file)
    }
    END { exit failed }'
