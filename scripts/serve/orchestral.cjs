// Writes an orchestral-size MusicXML score for timing the serve page: STAVES parts of MEASURES
// measures in 4/4, each measure four quarter-note chords of four notes.
// node orchestral.cjs OUT [STAVES] [MEASURES]
'use strict';
const fs = require('node:fs');

const [output, staves = '40', measures = '400'] = process.argv.slice(2);
if (!output) {
  process.stderr.write('usage: node orchestral.cjs OUT [STAVES] [MEASURES]\n');
  process.exit(64);
}

const chord = ['C', 'E', 'G', 'B'];
const note = (step, index) =>
  `<note>${index ? '<chord/>' : ''}<pitch><step>${step}</step><octave>4</octave></pitch>` +
  '<duration>1</duration><voice>1</voice><type>quarter</type></note>';
const bar = chord.map(note).join('');
const attributes = '<attributes><divisions>1</divisions><key><fifths>0</fifths></key>' +
  '<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>';

const parts = [];
const list = [];
for (let staff = 1; staff <= Number(staves); ++staff) {
  list.push(`<score-part id="P${staff}"><part-name>Staff ${staff}</part-name></score-part>`);
  const music = [];
  for (let measure = 1; measure <= Number(measures); ++measure) {
    music.push(`<measure number="${measure}">${measure === 1 ? attributes : ''}${bar}${bar}${bar}${bar}</measure>`);
  }
  parts.push(`<part id="P${staff}">\n${music.join('\n')}\n</part>`);
}
fs.writeFileSync(output, '<?xml version="1.0" encoding="UTF-8"?>\n' +
  '<score-partwise version="4.0">\n' +
  `<part-list>${list.join('')}</part-list>\n${parts.join('\n')}\n</score-partwise>\n`);
