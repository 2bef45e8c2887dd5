#!/usr/bin/env bash
# Measures `zklamello convert` on generated orchestral scores (40 staves of four-note quarter
# chords, 100, 400 and 1600 measures: about 8, 33 and 130 MB): for each, the file's size, the
# peak memory (maximum resident set size of /usr/bin/time -v) and its ratio to the file's size,
# the wall time and the throughput in MiB/s of the input. The best of the repetitions counts: on a
# shared machine other load only ever adds to a run.
#
#   bash scripts/convert-memory.sh [repetitions] [measures...]
#
# Builds zklamello in $ZK_BUILD_DIR/release (optimized, no sanitizers) with $ZK_JOBS jobs, or
# measures the one $ZK_ZKLAMELLO names (another build, for a before and after), and writes the
# scores into $ZK_BUILD_DIR/scores, once.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZK_BUILD_DIR:-$root/build}"
jobs="${ZK_JOBS:-4}"
repetitions="${1:-3}"
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(100 400 1600)
staves=40

zklamello="${ZK_ZKLAMELLO:-}"
if [[ -z "$zklamello" ]]; then
  cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build/release" -j "$jobs" --target zklamello >/dev/null
  zklamello="$build/release/zklamello"
fi
scores="$build/scores"
mkdir -p "$scores"

# One part per staff, each measure four chords of four notes (a C major triad and its octave,
# higher on each staff), the first measure with the attributes.
generate() {
  local measures=$1 out=$2
  awk -v staves="$staves" -v measures="$measures" 'BEGIN {
    split("C E G C", step, " ")
    print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    print "<score-partwise version=\"4.0\">"
    print "  <part-list>"
    for (p = 1; p <= staves; ++p)
      printf "    <score-part id=\"P%d\"><part-name>Staff %d</part-name></score-part>\n", p, p
    print "  </part-list>"
    for (p = 1; p <= staves; ++p) {
      octave = 2 + p % 4
      printf "  <part id=\"P%d\">\n", p
      for (m = 1; m <= measures; ++m) {
        printf "    <measure number=\"%d\">\n", m
        if (m == 1) {
          print "      <attributes>"
          print "        <divisions>1</divisions>"
          print "        <key><fifths>0</fifths><mode>major</mode></key>"
          print "        <time><beats>4</beats><beat-type>4</beat-type></time>"
          print "        <clef><sign>G</sign><line>2</line></clef>"
          print "      </attributes>"
        }
        for (beat = 1; beat <= 4; ++beat) {
          for (n = 1; n <= 4; ++n) {
            printf "      <note>%s<pitch><step>%s</step><octave>%d</octave></pitch>", \
              (n > 1 ? "<chord/>" : ""), step[n], octave + (n == 4)
            print "<duration>1</duration><voice>1</voice><type>quarter</type></note>"
          }
        }
        print "    </measure>"
      }
      print "  </part>"
    }
    print "</score-partwise>"
  }' >"$out"
}

printf "%-10s %9s %11s %7s %9s %8s\n" "measures" "file MiB" "peak MiB" "ratio" "seconds" "MiB/s"
for measures in "${sizes[@]}"; do
  score="$scores/orchestra-$staves-$measures.musicxml"
  [[ -s "$score" ]] || generate "$measures" "$score"
  bytes=$(stat -c %s "$score")
  best_kb=""
  best_seconds=""
  for ((r = 0; r < repetitions; ++r)); do
    report="$(mktemp)"
    /usr/bin/time -v "$zklamello" convert --quiet "$score" -o "$scores/out.musicxml" \
      --overwrite 2>"$report" >/dev/null
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s }' "$report")
    rm -f "$report"
    if [[ -z "$best_kb" ]] || ((kb < best_kb)); then best_kb=$kb; fi
    if [[ -z "$best_seconds" ]] || awk -v a="$seconds" -v b="$best_seconds" 'BEGIN { exit !(a < b) }'; then
      best_seconds=$seconds
    fi
  done
  rm -f "$scores/out.musicxml"
  awk -v m="$measures" -v bytes="$bytes" -v kb="$best_kb" -v s="$best_seconds" 'BEGIN {
    mb = bytes / 1048576; peak = kb / 1024
    printf "%-10s %9.1f %11.1f %7.2f %9.2f %8.1f\n", m, mb, peak, peak / mb, s, (s > 0 ? mb / s : 0)
  }'
done
