// Times one Apply on the serve page in headless Chromium, from the click to the engraved result:
// opens SCORE, applies TASK to the whole score and prints the page's figures as JSON (the run
// with its reading, task and writing, the engraving, the total).
// node timing.cjs NODE_PREFIX URL SCORE TASK
'use strict';
const path = require('node:path');
const { createRequire } = require('node:module');

const [prefix, url, score, task] = process.argv.slice(2);
if (!prefix || !url || !score || !task) {
  process.stderr.write('usage: node timing.cjs NODE_PREFIX URL SCORE TASK\n');
  process.exit(64);
}
const { chromium } = createRequire(path.join(path.resolve(prefix), 'package.json'))('playwright-core');
const Patience = 30 * 60 * 1000;

async function main() {
  const browser = await chromium.launch({ executablePath: process.env.ZK_CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
    page.setDefaultTimeout(Patience);
    const watch = setInterval(async () => {
      const status = await page.textContent('#status').catch(() => '');
      process.stderr.write(`timing: ${new Date().toISOString()} ${status}\n`);
    }, 10000);
    watch.unref();
    page.on('pageerror', (error) => process.stderr.write(`timing: the page threw: ${error.message}\n`));
    page.on('console', (message) => process.stderr.write(`timing: console: ${message.text()}\n`));
    await page.goto(url);
    await page.locator(`#tree li[data-name="${task}"]`).waitFor();
    const opening = Date.now();
    await page.setInputFiles('#open', score);
    await page.waitForFunction(() => /^Opened/.test(document.querySelector('#status').textContent) ||
      document.querySelector('#message[open]'), null, { timeout: Patience });
    if (await page.locator('#message[open]').isVisible()) throw new Error(`the page says: ${await page.textContent('#message-text')}`);
    const opened = (Date.now() - opening) / 1000;
    const status = await page.textContent('#status');
    await page.click(`#tree li[data-name="${task}"]`);
    await page.click('#apply');
    await page.waitForFunction(() => document.querySelector('#apply').dataset.seconds ||
      document.querySelector('#message[open]') || /changed nothing|not applied/.test(document.querySelector('#status').textContent),
    null, { timeout: Patience });
    if (!(await page.getAttribute('#apply', 'data-seconds'))) throw new Error(`the page says: ${await page.textContent('#status')}`);
    if (await page.locator('#message[open]').isVisible()) throw new Error(`the page says: ${await page.textContent('#message-text')}`);
    const figures = JSON.parse(await page.getAttribute('#apply', 'data-seconds'));
    process.stdout.write(`${JSON.stringify({ opened, status, ...figures, result: await page.textContent('#status') })}\n`);
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  process.stderr.write(`timing: ${error.stack || error}\n`);
  process.exit(1);
});
