// A compact text notation for small scores, so that a test builds its fixture in a few lines
// and a failure prints the music it found.
//
//   score    := staff { staff }
//   staff    := 'staff' [ '"' name '"' ] [ clef ] '|' measure { '|' measure }
//   clef     := 'treble' | 'alto' | 'tenor' | 'bass' | 'percussion'   (clef list 0 to 4)
//   measure  := { time | key } { layer }
//   time     := BEATS '/' VALUE                 3/4, 6/8 (beats of 4096/VALUE EDUs)
//   key      := 'key' SHARPS [ 'm' ]            key 2, key -3, key 0m (m: minor)
//   layer    := [ 'L' 1..4 ':' ] { item }        no label: layer 1
//   item     := entry | '{' COUNT ':' REFERENCE item { item } '}'   a tuplet: COUNT notes in
//                                                the time of REFERENCE
//   entry    := [ '^' ] ( pitch | '<' pitch { pitch } '>' | 'r' ) duration [ '~' ]
//   pitch    := LETTER { '#' | 'b' | 'x' } OCTAVE [ '~' ]   C4 is middle C: Bb3, F#5, Cx4
//   duration := ( 'w' | 'h' | 'q' | 'e' | 's' | 't' | 'x' ) { '.' } | '@' EDUS
//
// '^' makes a grace entry; '~' ties a note to the next entry (after the duration: every note of
// the entry). Time and key belong to the measure and hold until changed (measure 1: 4/4, C
// major); every staff line that states them for a measure must agree. All staff lines have the
// same number of measures. Pitches are written as sounding letters and stored relative to the
// key of their measure, as the host's note records hold them.
//
// Example, two staves of two measures in 3/4 and G major:
//
//   staff "Flute" | 3/4 key 1 F#5q G5h | {3:2 A5e B5e C6e} <D5 F#5>h~ |
//   staff "Cello" bass | G2h. L2: rq D3h | ^A3s G3h. |
//
// The printer writes one line per staff of the score in this form, so that parsing its output
// builds the same score again.
#pragma once

#include <string>
#include <string_view>

#include "host/finale.h"

namespace host {

// Builds the score into the current document, which must have no staves and no measures; text
// that does not follow the grammar throws std::invalid_argument naming the place.
void BuildScore(Finale& finale, std::string_view notation);
std::string PrintScore(const Finale& finale);

}  // namespace host
