// Renders a MusicXML score to SVG with Verovio: node render.cjs TOOLKIT_PREFIX IN OUT.svg
// [--pages]. One long page by default, so that one picture holds the whole score; --pages
// writes OUT-1.svg, OUT-2.svg, ... as the score's pages would break.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');

function usage(message) {
  process.stderr.write(`render: ${message}\nusage: node render.cjs TOOLKIT_PREFIX IN OUT.svg [--pages]\n`);
  process.exit(64);
}

const [prefix, input, output, ...rest] = process.argv.slice(2);
if (!prefix || !input || !output) usage('missing arguments');
const pages = rest.includes('--pages');
if (rest.some((argument) => argument !== '--pages')) usage(`unexpected argument ${rest.join(' ')}`);

// The toolkit lives in the build folder, not next to this script.
const load = createRequire(path.join(path.resolve(prefix), 'package.json'));
const verovio = load('verovio');

function writeAtomically(file, text) {
  const temporary = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(temporary, text);
  fs.renameSync(temporary, file);
}

verovio.module.onRuntimeInitialized = () => {
  const toolkit = new verovio.toolkit();
  const options = { scale: 40, footer: 'none', header: 'none' };
  // A tall page that shrinks to its music gives every system on one page.
  if (!pages) Object.assign(options, { pageHeight: 60000, adjustPageHeight: true, adjustPageWidth: true });
  toolkit.setOptions(options);
  if (!toolkit.loadData(fs.readFileSync(input, 'utf8'))) {
    process.stderr.write(`render: Verovio could not read ${input}\n`);
    process.exit(2);
  }
  if (!pages) {
    writeAtomically(output, toolkit.renderToSVG(1));
    return;
  }
  const count = toolkit.getPageCount();
  const stem = output.replace(/\.svg$/, '');
  for (let page = 1; page <= count; ++page) writeAtomically(`${stem}-${page}.svg`, toolkit.renderToSVG(page));
};
