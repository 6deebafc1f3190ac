// The panel in headless Chromium, as a person would use it: open the printed URL, load a test
// signal and see it drawn, press Faster and see the sample rate change, place both cursors and
// read their time difference, export the display, and keep a screenshot. Once with the plotting
// library the build installed, once with the page's own renderer.
//
// Environment: PANEL_COMMAND (the vqscope-panel launcher), CHROMIUM (default /usr/bin/chromium),
// PANEL_NODE_MODULES (where npm installed playwright-core), PANEL_ARTIFACTS (screenshots),
// PANEL_SERVER_PRELOAD (LD_PRELOAD for the server alone, in sanitizer builds).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const here = path.dirname(new URL(import.meta.url).pathname);
const SKIP = 77;
const inCI = !!process.env.CI;

function need(condition, what) {
  if (condition) return;
  // Outside CI a machine without the browser may still run the other tests; CI must have it.
  console.error('browser test: ' + what);
  process.exit(inCI ? 1 : SKIP);
}

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
need(fs.existsSync(chromiumPath), chromiumPath + ' is missing (apt-get install chromium)');
const modules = process.env.PANEL_NODE_MODULES || path.join(here, '..', 'node_modules');
let chromium;
try {
  chromium = createRequire(path.join(modules, 'noop.js'))('playwright-core').chromium;
} catch (e) {
  need(false, 'playwright-core is not installed in ' + modules + ' (npm ci in the panel directory)');
}
// The launcher the build made, or the package run from the sources.
const command = process.env.PANEL_COMMAND ? [process.env.PANEL_COMMAND] : ['python3', '-m', 'vqscope_panel'];
const artifacts = process.env.PANEL_ARTIFACTS || fs.mkdtempSync(path.join(os.tmpdir(), 'vqscope-panel-'));
fs.mkdirSync(artifacts, { recursive: true });

let browser;
const servers = [];

// Starts the launcher; resolves with the URL it prints on its first line.
function startPanel(args) {
  const env = Object.assign({}, process.env);
  if (process.env.PANEL_SERVER_PRELOAD) env.LD_PRELOAD = process.env.PANEL_SERVER_PRELOAD;
  if (!process.env.PANEL_COMMAND)
    env.PYTHONPATH = [path.join(here, '..'), path.join(here, '..', '..', 'python')].join(path.delimiter);
  const child = spawn(command[0], command.slice(1).concat(args), { env, stdio: ['ignore', 'pipe', 'pipe'] });
  servers.push(child);
  let stderr = '';
  child.stderr.on('data', d => { stderr += d; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no URL from the panel: ' + stderr)), 20000);
    readline.createInterface({ input: child.stdout }).once('line', line => { clearTimeout(timer); resolve(line.trim()); });
    child.once('exit', code => reject(new Error('the panel exited with ' + code + ': ' + stderr)));
  });
}

before(async () => {
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  browser = await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    chromiumSandbox: !root,  // Chromium refuses its sandbox to root
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  for (const child of servers) child.kill('SIGTERM');
});

async function openPanel(args) {
  const url = await startPanel(args);
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[\w-]{20,}$/);
  // A fresh profile per run: the browser context keeps nothing between tests.
  const context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, acceptDownloads: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', e => problems.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.vqpanel && window.vqpanel.ready);
  return { page, problems, context };
}

// The extent, in canvas pixels, of the pixels drawn in a colour close to the given one.
async function traceExtent(page, rgb) {
  return page.evaluate(([r, g, b]) => {
    const c = window.vqpanel.plotCanvas();
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let count = 0, x0 = Infinity, x1 = -1, y0 = Infinity, y1 = -1;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - r) + Math.abs(data[i + 1] - g) + Math.abs(data[i + 2] - b) > 90 || data[i + 3] < 128) continue;
      const p = i / 4, x = p % c.width, y = Math.floor(p / c.width);
      count++; x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
    }
    return { count, width: c.width, height: c.height, spanX: x1 - x0, spanY: y1 - y0 };
  }, rgb);
}

const YELLOW = [0xf5, 0xd0, 0x00];  // INP1

async function frameCount(page) { return page.evaluate(() => window.vqpanel.frames || 0); }
async function waitForNewFrame(page, after) {
  await page.waitForFunction(n => (window.vqpanel.frames || 0) > n && !window.vqpanel.refreshing, after);
}

async function exercise(page, name) {
  // Nothing has been loaded: the enabled inputs hold no waveform, and the page says so with
  // the driver's function and status.
  await page.waitForSelector('#log li');
  const log = await page.textContent('#log');
  assert.match(log, /vqscopeM_read_waveform returned -1: the channel holds no waveform/);
  assert.equal((await traceExtent(page, YELLOW)).count, 0);

  // The test-signal control, offered because the instrument is simulated.
  assert.equal(await page.isVisible('#test-signal'), true);
  await page.selectOption('#ts-channel', { label: 'INP1' });
  await page.selectOption('#ts-shape', 'sine');
  await page.fill('#ts-amplitude', '1');
  await page.fill('#ts-frequency', '1M');
  let frames = await frameCount(page);
  await page.click('#ts-load');
  await waitForNewFrame(page, frames);
  const trace = await traceExtent(page, YELLOW);
  assert.ok(trace.count > 100, 'the sine is drawn: ' + JSON.stringify(trace));
  assert.ok(trace.spanX > 0.8 * trace.width, 'across the display: ' + JSON.stringify(trace));
  assert.ok(trace.spanY > 0.5 * trace.height, 'over most of its height (axes auto-scaled): ' + JSON.stringify(trace));
  assert.match(await page.textContent('#legend'), /INP1 · 1,000 points/);

  // Faster: the sample-rate readout follows the instrument.
  assert.equal(await page.textContent('#sample-rate'), '500 MS/s');
  frames = await frameCount(page);
  await page.click('#faster');
  await page.waitForFunction(() => document.getElementById('sample-rate').textContent !== '500 MS/s');
  assert.equal(await page.textContent('#sample-rate'), '1 GS/s');
  assert.equal(await page.inputValue('#tb-time'), '1u');

  // Two clicks on the plot place C1 and C2; the readout gives their difference.
  await waitForNewFrame(page, frames);
  const box = await page.locator('#plot').boundingBox();
  await page.mouse.click(box.x + box.width * 0.3, box.y + box.height * 0.5);
  await page.mouse.click(box.x + box.width * 0.7, box.y + box.height * 0.5);
  await page.waitForFunction(() => document.getElementById('delta-t').textContent !== '—');
  const [t1, t2] = await page.evaluate(() => window.vqpanel.cursors);
  assert.ok(t1 > 0 && t2 > t1 && t2 < 1e-6, 'cursors inside the 1 µs record: ' + [t1, t2]);
  // About 40 % of the width apart, less the axis on the left.
  assert.ok(t2 - t1 > 0.3e-6 && t2 - t1 < 0.5e-6, 'ΔT ' + (t2 - t1));
  const deltaT = await page.textContent('#delta-t');
  assert.match(deltaT, /^\d+(\.\d+)? ns$/);
  assert.ok(Math.abs(parseFloat(deltaT) * 1e-9 - (t2 - t1)) < 1e-3 * (t2 - t1), deltaT);
  assert.match(await page.textContent('#inv-delta-t'), /MHz$/);
  assert.match(await page.textContent('#delta-v'), /V$/);
  await page.mouse.move(box.x + box.width * 0.5, box.y + box.height + 200);

  // The display as a PNG file.
  const download = page.waitForEvent('download');
  await page.click('#export-png');
  const file = path.join(artifacts, 'export-' + name + '.png');
  await (await download).saveAs(file);
  const png = fs.readFileSync(file);
  assert.ok(png.length > 2000 && png.subarray(1, 4).toString() === 'PNG', 'a PNG file');

  await page.screenshot({ path: path.join(artifacts, 'panel-' + name + '.png'), fullPage: true });
}

test('with the plotting library', async () => {
  const { page, problems, context } = await openPanel([]);
  const renderer = await page.evaluate(() => window.vqpanel.renderer);
  if (process.env.PANEL_EXPECT_PLOT_LIBRARY) assert.equal(renderer, 'uplot', 'the build installed the plotting library');
  await exercise(page, renderer);
  assert.deepEqual(problems, []);
  await context.close();
});

test('with the page\'s own renderer', async () => {
  const { page, problems, context } = await openPanel(['--no-plot-library']);
  assert.equal(await page.evaluate(() => window.vqpanel.renderer), 'canvas');
  await exercise(page, 'canvas');
  assert.deepEqual(problems, []);
  await context.close();
});
