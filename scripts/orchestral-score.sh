#!/usr/bin/env bash
# Writes a generated orchestral score as MusicXML to standard output: STAVES parts of one staff,
# MEASURES measures of 4/4, each beat a four-note quarter chord.
#
#   bash scripts/orchestral-score.sh STAVES MEASURES > score.musicxml
set -euo pipefail

staves="${1:?staves}"
measures="${2:?measures}"

awk -v staves="$staves" -v measures="$measures" 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<score-partwise version=\"4.0\"><part-list>"
  for (p = 1; p <= staves; ++p) printf "<score-part id=\"P%d\"><part-name>Staff %d</part-name></score-part>\n", p, p
  print "</part-list>"
  split("C E G C", steps, " ")
  for (p = 1; p <= staves; ++p) {
    printf "<part id=\"P%d\">\n", p
    for (m = 1; m <= measures; ++m) {
      printf "<measure number=\"%d\">", m
      if (m == 1) printf "<attributes><divisions>1</divisions><key><fifths>0</fifths></key><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>"
      for (beat = 1; beat <= 4; ++beat) {
        for (n = 1; n <= 4; ++n) {
          printf "<note>%s<pitch><step>%s</step><octave>%d</octave></pitch><duration>1</duration><type>quarter</type></note>", (n > 1 ? "<chord/>" : ""), steps[n], (n == 4 ? 5 : 4)
        }
      }
      print "</measure>"
    }
    print "</part>"
  }
  print "</score-partwise>"
}'
