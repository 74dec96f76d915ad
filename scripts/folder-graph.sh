#!/usr/bin/env bash
# The include graph between the top-level folders, from the `#include "folder/..."` lines of
# every source and header: one line per arrow, "from -> to  count". Exits non-zero when the
# graph has a cycle, or when a core file (one built into loader_base, or a header such a file
# includes) includes anything from wizard/ or app/: the window-free core sits below both
# faces, and a face that reaches down must never be reached up to.
#   scripts/folder-graph.sh [source folder]    (default: the checkout this script is in)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# Folders that hold the program's own code; build folders and the simulated unit's data do
# not count, nor do the generated files of a build.
mapfile -t folders < <(find . -mindepth 1 -maxdepth 1 -type d ! -name '.*' ! -name 'build*' \
  -printf '%f\n' | sort)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every include of a folder's file: "file<TAB>included path".
for folder in "${folders[@]}"; do
  grep -rHoE --include='*.cpp' --include='*.h' --include='*.def' '^#include "[a-z_]+/[^"]+"' \
    "$folder" 2>/dev/null || true
done | sed -E 's/:#include "/\t/; s/"$//' >"$tmp/includes"

# The core: the sources loader_base is built from, as each folder's CMakeLists.txt names them,
# then every header they reach through "folder/..." includes.
for folder in "${folders[@]}"; do
  [ -f "$folder/CMakeLists.txt" ] || continue
  awk -v folder="$folder" '
    /target_sources\(loader_base/ { inside = 1 }
    inside {
      line = $0
      sub(/#.*/, "", line)
      n = split(line, words, /[ \t()]+/)
      for (i = 1; i <= n; i++) if (words[i] ~ /\.cpp$/) print folder "/" words[i]
      if (line ~ /\)/) inside = 0
    }' "$folder/CMakeLists.txt"
done | sort -u >"$tmp/core"
while :; do
  awk -F'\t' 'NR == FNR { core[$0] = 1; next } ($1 in core) { print $2 }' \
    "$tmp/core" "$tmp/includes" | sort -u | comm -13 "$tmp/core" - >"$tmp/new"
  [ -s "$tmp/new" ] || break
  sort -u "$tmp/core" "$tmp/new" -o "$tmp/core"
done

# The arrows between folders, with how many include lines each carries. A path that starts
# with no top-level folder is the including folder's own (the tests' "support/...").
printf '%s\n' "${folders[@]}" >"$tmp/folders"
awk -F'\t' 'NR == FNR { top[$0] = 1; next }
  { split($1, from, "/"); split($2, to, "/"); if ((to[1] in top) && from[1] != to[1]) print from[1], to[1] }' \
  "$tmp/folders" "$tmp/includes" | sort | uniq -c | awk '{ printf "%-12s -> %-12s %d\n", $2, $3, $1 }' \
  | tee "$tmp/arrows"

status=0
awk '{ print $1, $3 }' "$tmp/arrows" >"$tmp/pairs"
if ! tsort "$tmp/pairs" >/dev/null 2>"$tmp/loop"; then
  echo "cycle between folders, among: $(grep -v 'input contains a loop' "$tmp/loop" |
    sed 's/^tsort: //' | sort -u | tr '\n' ' ')" >&2
  status=1
fi
awk -F'\t' 'NR == FNR { core[$0] = 1; next }
  ($1 in core) {
    split($1, from, "/"); split($2, to, "/")
    if (from[1] != to[1] && (to[1] == "wizard" || to[1] == "app")) print "  " $1 " includes " $2
  }' "$tmp/core" "$tmp/includes" >"$tmp/up"
if [ -s "$tmp/up" ]; then
  echo "core files that include the wizard or the console application:" >&2
  cat "$tmp/up" >&2
  status=1
fi
exit $status
