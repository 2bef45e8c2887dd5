// Drives the page of `zklamello serve` in headless Chromium as a musician would: opens a score,
// drags over staff 1, measures 1-4, picks Staves/Split with "One line per staff", applies (and
// answers the plug-in's question), downloads the result, undoes and downloads the original.
// Screenshots before and after go into OUT; prints one JSON line of what it saw.
// node browser.cjs NODE_PREFIX URL SCORE OUT
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');

const [prefix, url, score, out] = process.argv.slice(2);
if (!prefix || !url || !score || !out) {
  process.stderr.write('usage: node browser.cjs NODE_PREFIX URL SCORE OUT\n');
  process.exit(64);
}
const { chromium } = createRequire(path.join(path.resolve(prefix), 'package.json'))('playwright-core');

// The centre of a staff's area in a pane, as the pointer reaches it.
async function centreOf(page, pane, staff, measure) {
  const area = page.locator(`#${pane} rect.staff-area[data-staff="${staff}"][data-measure="${measure}"]`).first();
  await area.scrollIntoViewIfNeeded();
  const box = await area.boundingBox();
  if (!box) throw new Error(`staff ${staff}, measure ${measure} is not drawn in ${pane}`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Note heads drawn in a pane, once it has been scrolled through so that every page is drawn.
async function noteHeads(page, pane) {
  const area = page.locator(`#${pane} .engraving`);
  for (let turn = 0; turn < 1000 && (await area.locator('.page:not([data-drawn])').count()) > 0; ++turn) {
    await area.evaluate((element) => element.scrollBy(0, element.clientHeight));
    await page.waitForTimeout(50);
  }
  await area.evaluate((element) => element.scrollTo(0, 0));
  return area.locator('g.notehead').count();
}

async function download(page, file) {
  const [saved] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  await saved.saveAs(file);
  return saved.suggestedFilename();
}

async function main() {
  fs.mkdirSync(out, { recursive: true });
  const browser = await chromium.launch({ executablePath: process.env.ZK_CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
  const seen = {};
  try {
    const page = await browser.newPage({ viewport: { width: 1600, height: 1000 }, acceptDownloads: true });
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(url);
    await page.locator('#tree li[data-name="Staves/Split"]').waitFor();

    await page.setInputFiles('#open', score);
    await page.locator('#before .engraving svg').first().waitFor({ timeout: 120000 });
    await page.waitForFunction(() => /^Opened/.test(document.querySelector('#status').textContent), null, { timeout: 120000 });
    // What the score cannot hold, shown as the page opens it.
    if (await page.locator('#message[open]').isVisible()) {
      seen.warnings = await page.textContent('#message-text');
      await page.click('#message-buttons button[value="ok"]');
    }

    // Drag from staff 1 of measure 1 to staff 1 of measure 4.
    const from = await centreOf(page, 'before', 1, 1);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    const to = await centreOf(page, 'before', 1, 4);
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    seen.selection = { staves: await page.inputValue('#staves'), measures: await page.inputValue('#measures') };
    seen.highlighted = await page.locator('#before rect.staff-area.chosen').count();

    await page.click('#tree li[data-name="Staves/Split"]');
    seen.description = await page.textContent('#description');
    await page.getByLabel('Mode').selectOption('One line per staff');
    await page.screenshot({ path: path.join(out, 'before.png') });

    await page.click('#apply');
    // Either the plug-in's question, answered Yes, or the result straight away.
    const dialog = page.locator('#message[open]');
    const result = page.locator('#after .engraving svg').first();
    await Promise.race([dialog.waitFor({ timeout: 120000 }), result.waitFor({ timeout: 120000 })]);
    if (await dialog.isVisible()) {
      seen.question = `${await page.textContent('#message-caption')}: ${await page.textContent('#message-text')}`;
      await page.click('#message-buttons button[value="yes"]');
    }
    await result.waitFor({ timeout: 120000 });
    await page.waitForFunction(() => /applied/.test(document.querySelector('#status').textContent));
    seen.status = await page.textContent('#status');
    seen.changes = await page.locator('#changes li').allTextContents();
    seen.afterHeads = await noteHeads(page, 'after');
    seen.beforeHeads = await noteHeads(page, 'before');
    await page.screenshot({ path: path.join(out, 'after.png') });
    seen.resultName = await download(page, path.join(out, 'result.musicxml'));

    await page.click('#undo');
    await page.waitForFunction(() => /^Undone/.test(document.querySelector('#status').textContent));
    seen.afterUndo = await page.textContent('#after .engraving');
    seen.undoneHeads = await noteHeads(page, 'before');
    seen.canRedo = !(await page.isDisabled('#redo'));
    seen.originalName = await download(page, path.join(out, 'original.musicxml'));
    await page.screenshot({ path: path.join(out, 'undone.png') });
    seen.pageErrors = problems;
  } finally {
    await browser.close();
  }
  process.stdout.write(`${JSON.stringify(seen)}\n`);
}

main().catch((error) => {
  process.stderr.write(`browser: ${error.stack || error}\n`);
  process.exit(1);
});
