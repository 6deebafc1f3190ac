// The panel in headless Chromium, as a person would use it: open the printed URL, see the
// simulated instrument's sine drawn with its measurements, give another input a test signal and
// see it drawn, run, press Faster and see the sample rate change, place both cursors and read
// their time difference, export the display, load a CSV file, and keep a screenshot. Once with
// the plotting library the build installed, once with the page's own renderer.
//
// Environment: PANEL_COMMAND (the vqscope-panel launcher), CHROMIUM (default /usr/bin/chromium),
// PANEL_NODE_MODULES (where npm installed playwright-core), PANEL_ARTIFACTS (screenshots),
// PANEL_SERVER_PRELOAD (LD_PRELOAD for the server alone, in sanitizer builds), PANEL_PLOT_LIBRARY
// (the plotting library's file in the build: where it exists, the page must draw with it).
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

// The bound of every wait. Generous, as CI machines can be slow; a condition that is met passes
// at once.
const PATIENCE = 60000;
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
  const token = new URL(url).searchParams.get('token');
  // A fresh profile per run: the browser context keeps nothing between tests.
  const context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, acceptDownloads: true });
  const page = await context.newPage();
  page.setDefaultTimeout(PATIENCE);  // a step that hangs fails with its own name
  const problems = [];
  page.on('pageerror', e => problems.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.vqpanel && window.vqpanel.ready);
  return { page, problems, context, url, token };
}

// The extent, in canvas pixels, of the pixels drawn in a colour close to the given one.
const traceProbe = ([r, g, b]) => {
  const c = window.vqpanel.plotCanvas();
  const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let count = 0, x0 = Infinity, x1 = -1, y0 = Infinity, y1 = -1;
  for (let i = 0; i < data.length; i += 4) {
    if (Math.abs(data[i] - r) + Math.abs(data[i + 1] - g) + Math.abs(data[i + 2] - b) > 90 || data[i + 3] < 128) continue;
    const p = i / 4, x = p % c.width, y = Math.floor(p / c.width);
    count++; x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
  }
  return { count, width: c.width, height: c.height, spanX: x1 - x0, spanY: y1 - y0 };
};
const traceExtent = (page, rgb) => page.evaluate(traceProbe, rgb);

const YELLOW = [0xf5, 0xd0, 0x00];  // INP1

// Waits until `probe` (run in the page) returns a value that `accept` (run here) takes, and
// returns that value; on time-out fails with the last value seen, so that a wrong value reads
// as what it was rather than as a bare time-out.
async function within(promise, what) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(what + ': no answer within ' + PATIENCE + ' ms')), PATIENCE); });
  try { return await Promise.race([promise, late]); } finally { clearTimeout(timer); }
}
async function until(page, probe, accept, what, arg) {
  const deadline = Date.now() + PATIENCE;
  let last;
  for (;;) {
    last = await within(page.evaluate(probe, arg), what);
    if (accept(last)) return last;
    if (Date.now() > deadline) assert.fail(what + ': still ' + JSON.stringify(last));
    await page.waitForTimeout(20);  // the page's own work runs between two probes
  }
}

const readout = () => {
  const text = id => document.getElementById(id).textContent;
  return { cursors: window.vqpanel.cursors, readout: window.vqpanel.readout || null, dt: text('delta-t'),
    inv: text('inv-delta-t'), v1: text('v1'), v2: text('v2'), dv: text('delta-v') };
};

const CYAN = [0x00, 0xd0, 0xff];  // INP2

const measurementRows = () => [...document.querySelectorAll('#measurement-list tr')].map(tr => [...tr.cells].slice(0, 2).map(c => c.textContent));

async function exercise(page, name) {
  // The simulated instrument starts with a 1 MHz sine of 2 V peak to peak on INP1, drawn, and
  // measurements computed from it; the other inputs hold nothing yet, which the legend says
  // quietly, and the first screen shows no error.
  const first = await until(page, () => ({ legend: document.getElementById('legend').textContent,
    errors: [...document.querySelectorAll('#log li.error')].map(li => li.textContent),
    banner: document.getElementById('banner').hidden ? '' : document.getElementById('banner').textContent }),
  f => /INP4 · no signal/.test(f.legend), 'the legend of the first screen');
  assert.match(first.legend, /INP1 · 1,000 points.*INP2 · no signal.*INP3 · no signal/);
  assert.deepEqual(first.errors, []);
  assert.equal(first.banner, '');
  assert.equal(new URL(page.url()).search, '', 'the token is taken out of the address bar');
  // Every selector of codes offers the set the server gave, whole and in its order.
  const offered = await page.evaluate(() => [...document.querySelectorAll('select[data-codes], select[data-setting=coupling]')]
    .map(sel => [sel.dataset.codes || 'input.coupling', [...sel.options].map(o => Number(o.value))]));
  const tables = await page.evaluate(() => window.vqpanel.tables);
  assert.ok(offered.length >= 8, JSON.stringify(offered));
  for (const [table, values] of offered) assert.deepEqual(values, tables[table].map(([code]) => code), table);
  const sine = t => t.count > 100 && t.spanX > 0.8 * t.width && t.spanY > 0.5 * t.height;
  const trace = await until(page, traceProbe, sine, 'the sine drawn across the display and over most of its height', YELLOW);
  assert.ok(sine(trace));
  const listed = await until(page, measurementRows, r => r.length === 2 && r[0][1] === '2 V', 'PTP of the sine');
  assert.match(listed[0][0], /^PTP .* on INP1$/);
  assert.match(listed[1][1], /^707\.\d+ mV$/, 'the RMS of a 2 V p-p sine');
  // The first screen, for the README.
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(artifacts, 'first-screen-' + name + '.png'), fullPage: true });

  // The test-signal control, offered because the instrument is simulated: a square wave into
  // INP2, sampled by the driver, drawn beside the sine.
  assert.equal(await page.isVisible('#test-signal'), true);
  assert.equal((await traceExtent(page, CYAN)).count, 0);
  await page.selectOption('#ts-channel', { label: 'INP2' });
  await page.selectOption('#ts-shape', { label: 'square' });
  await page.fill('#ts-amplitude', '1');
  await page.fill('#ts-frequency', '2M');
  await page.click('#ts-load');
  await until(page, traceProbe, t => t.count > 100 && t.spanY > 0.1 * t.height, 'the square wave drawn', CYAN);
  await until(page, () => document.getElementById('legend').textContent, t => /INP2 · 1,000 points/.test(t), 'the legend');

  // Run: a new acquisition at every refresh, the measurements with them.
  const before = await page.evaluate(() => window.vqpanel.frames || 0);
  await page.click('#run');
  await until(page, () => [document.getElementById('run-state').textContent, window.vqpanel.frames || 0],
    ([state, frames]) => state === 'Running' && frames >= before + 5, 'five refreshes while running');
  assert.equal((await page.evaluate(measurementRows))[0][1], '2 V');
  await page.click('#stop');
  await until(page, () => document.getElementById('run-state').textContent, t => t === 'Stopped', 'stopped');
  await page.selectOption('#ts-channel', { label: 'INP2' });
  await page.click('#ts-off');
  await until(page, () => window.vqpanel.state.inputs[1].generator, g => g === null, 'the signal of INP2 switched off');
  // Its last record stays; the input is switched off too, for the single trace that follows.
  await page.uncheck('#inputs tr[data-channel="1"] [data-setting=enabled]');
  await until(page, () => document.getElementById('legend').textContent, t => !/INP2/.test(t), 'INP2 off the display');

  // Faster: the sample-rate readout and the span follow the instrument, in one state.
  assert.equal(await page.textContent('#sample-rate'), '500 MS/s');
  await page.click('#faster');
  const faster = await until(page, () => [document.getElementById('sample-rate').textContent, document.getElementById('tb-time').value],
    ([rate, span]) => rate === '1 GS/s' && span === '1u', 'the rate and span after Faster');
  assert.deepEqual(faster, ['1 GS/s', '1u']);

  // The display shows the 1 µs record before the cursors are placed on it, on the record's own
  // times: it starts the timebase offset (1 µs) before the trigger.
  const shown = await until(page, () => window.vqpanel.frame && [window.vqpanel.frame.tmin, window.vqpanel.frame.tmax],
    f => f && f[1] - f[0] > 0.99e-6 && f[1] - f[0] <= 1.0001e-6, 'a frame of the 1 µs record');
  assert.ok(Math.abs(shown[0] + 1e-6) < 1e-12, 'the axis starts at minus the offset: ' + shown);
  // Two clicks on the plot place C1 and C2; the readout gives their difference.
  const box = await page.locator('#plot').boundingBox();
  await page.mouse.click(box.x + box.width * 0.3, box.y + box.height * 0.5);
  await page.mouse.click(box.x + box.width * 0.7, box.y + box.height * 0.5);
  const complete = r => r.cursors[0] !== null && r.cursors[1] !== null && r.readout !== null &&
    r.readout.t1 === r.cursors[0] && r.readout.t2 === r.cursors[1] && r.readout.v1 !== null && r.readout.v2 !== null;
  const r = await until(page, readout, complete, 'the readout for both cursors');
  const [t1, t2] = r.cursors;
  assert.ok(t1 > shown[0] && t2 > t1 && t2 < shown[1], 'cursors inside the 1 µs record: ' + [t1, t2]);
  // About 40 % of the width apart, less the axis on the left.
  assert.ok(t2 - t1 > 0.3e-6 && t2 - t1 < 0.5e-6, 'ΔT ' + (t2 - t1));
  assert.match(r.dt, /^\d+(\.\d+)? ns$/);
  assert.ok(Math.abs(parseFloat(r.dt) * 1e-9 - (t2 - t1)) < 1e-3 * (t2 - t1), r.dt);
  assert.match(r.inv, /MHz$/);
  assert.match(r.v1, /V$/);
  assert.match(r.v2, /V$/);
  assert.match(r.dv, /V$/);
  // The sine's values at the cursors: the readout is the difference of the two it shows.
  const volts = v => parseFloat(v) * ({ m: 1e-3, 'µ': 1e-6, n: 1e-9 }[v.trim().split(' ')[1][0]] || 1);
  assert.ok(Math.abs(volts(r.dv) - (r.readout.v2 - r.readout.v1)) < 1e-3 * Math.max(1e-3, Math.abs(r.readout.v2 - r.readout.v1)) + 1e-6,
    JSON.stringify(r));
  assert.ok(Math.abs(r.readout.v1) <= 1 && Math.abs(r.readout.v2) <= 1, 'inside the 1 V sine: ' + JSON.stringify(r));
  await page.mouse.move(box.x + box.width * 0.5, box.y + box.height + 200);

  // The display as a PNG file.
  const download = page.waitForEvent('download');
  await page.click('#export-png');
  const file = path.join(artifacts, 'export-' + name + '.png');
  await (await download).saveAs(file);
  const png = fs.readFileSync(file);
  assert.ok(png.length > 2000 && png.subarray(1, 4).toString() === 'PNG', 'a PNG file');

  // A CSV file chosen in the first reference row goes up as it is and shows as REF1, at the
  // file's own times.
  const rows = ['time,volts'].concat(Array.from({ length: 50 }, (_, i) => (2e-6 + i * 1e-8) + ',' + (i % 5) / 10));
  await page.setInputFiles('#references tr[data-channel="8"] [data-ref=load]',
    { name: 'ref.csv', mimeType: 'text/csv', buffer: Buffer.from(rows.join('\n') + '\n') });
  await until(page, () => document.getElementById('legend').textContent, t => /REF1 · 50 points/.test(t),
    'the loaded file in the legend');
  const ref = await page.evaluate(() => window.vqpanel.frame.series.find(s => s.name === 'REF1'));
  assert.ok(Math.abs(ref.t0 - 2e-6) < 1e-15 && Math.abs(ref.dt - 1e-8) < 1e-18, JSON.stringify([ref.t0, ref.dt]));
  assert.equal(Math.max(...ref.max.filter(v => v !== null)), 0.4);
  await page.click('#references tr[data-channel="8"] [data-ref=show]');  // hidden again for what follows
  await until(page, () => document.getElementById('legend').textContent, t => !/REF1/.test(t), 'REF1 hidden');

  await page.screenshot({ path: path.join(artifacts, 'panel-' + name + '.png'), fullPage: true });
}

// The panel's own answer for a cursor pair, asked directly (not through the page).
async function cursorVolts(panel, channel, t1, t2) {
  const res = await fetch(new URL('/api/cursors', panel.url), {
    method: 'POST', body: JSON.stringify({ channel, t1, t2 }),
    headers: { 'Content-Type': 'application/json', 'X-Vqscope-Token': panel.token } });
  const p = await res.json();
  assert.equal(p.ok, true, JSON.stringify(p));
  return [p.v1, p.v2];
}
const fromSI = text => {
  const [number, unit] = text.trim().split(' ');
  return parseFloat(number) * ({ m: 1e-3, 'µ': 1e-6, n: 1e-9, p: 1e-12 }[unit.length > 1 ? unit[0] : ''] || 1);
};

// Two cursor moves whose replies come back in the opposite order: the readout must show the
// later move, whole, and the late reply for the earlier one must change nothing. The page may
// ask for the readout on its own meanwhile (a refresh after the window resized, as a full-page
// screenshot does, reads the cursors again), so the earlier move's request is told by its times,
// not by its rank, and the test waits for the page's own count of cursor requests under way.
async function outOfOrderCursors(panel) {
  const { page } = panel;
  const [tmin, tmax] = await page.evaluate(() => [window.vqpanel.frame.tmin, window.vqpanel.frame.tmax]);
  const span = tmax - tmin;
  const channel = await page.inputValue('#cursor-channel');
  assert.equal(channel, 'INP1');
  // A 1 MHz sine over 1 µs: a quarter period apart, the values differ by about the amplitude.
  const t1 = tmin + 0.2 * span, oldT2 = tmin + 0.45 * span, newT2 = tmin + 0.7 * span;
  const [, oldV2] = await cursorVolts(panel, channel, t1, oldT2);
  const [v1, v2] = await cursorVolts(panel, channel, t1, newT2);
  assert.ok(Math.abs(v2 - oldV2) > 0.1, 'the case must tell the two moves apart: ' + [oldV2, v2]);

  let held = null, heldSeen;
  const heldArrived = new Promise(r => { heldSeen = r; });
  await page.route('**/api/cursors', async route => {
    const asked = JSON.parse(route.request().postData() || '{}');
    if (!held && asked.t1 === t1 && asked.t2 === oldT2) { held = route; heldSeen(); return; }
    await route.continue();
  });
  await page.evaluate(([a, b]) => { window.vqpanel.cursors = [a, b]; }, [t1, oldT2]);
  await page.fill('#t2', String(oldT2));
  await page.dispatchEvent('#t2', 'change');        // the first move: its reply is held back
  await within(heldArrived, 'the request for the first move');
  await page.fill('#t2', String(newT2));
  await page.dispatchEvent('#t2', 'change');        // the second: answered first
  const later = r => r.readout !== null && r.readout.t1 === t1 && r.readout.t2 === newT2;
  await until(page, readout, later, 'the readout of the later move');
  // From here on every readout the page writes is kept: a refresh may write the later move's
  // again after the late reply, which would hide a readout the late reply had overwritten.
  await page.evaluate(() => {
    const app = window.vqpanel;
    let value = app.readout;
    app.written = [];
    Object.defineProperty(app, 'readout', { configurable: true, enumerable: true, get: () => value,
      set: v => { value = v; app.written.push(v); } });
  });
  await held.continue();                             // then the first, late
  await until(page, () => window.vqpanel.pending.cursors, n => n === 0, 'the late reply taken in');
  await page.unroute('**/api/cursors');
  const written = await page.evaluate(() => window.vqpanel.written);
  for (const w of written) assert.ok(later({ readout: w }), 'a readout written after the later move: ' + JSON.stringify(w));
  const r = await page.evaluate(readout);
  assert.deepEqual(r.cursors, [t1, newT2]);
  assert.ok(Math.abs(fromSI(r.v2) - v2) <= 1e-3 * Math.abs(v2) + 1e-9, 'V2 of the later move: ' + JSON.stringify(r) + ' ' + v2);
  assert.ok(Math.abs(fromSI(r.v1) - v1) <= 1e-3 * Math.abs(v1) + 1e-9, 'V1: ' + JSON.stringify(r) + ' ' + v1);
  assert.ok(Math.abs(fromSI(r.dv) - (v2 - v1)) <= 1e-3 * Math.abs(v2 - v1) + 1e-9, 'ΔV: ' + JSON.stringify(r));
  assert.ok(Math.abs(fromSI(r.dt) - (newT2 - t1)) <= 1e-3 * (newT2 - t1), 'ΔT: ' + JSON.stringify(r));

  // A move the server never answers: the readout follows the cursors shown, without volts,
  // rather than keep the values of the cursors before as if they were these.
  await page.route('**/api/cursors', route => route.abort());
  await page.fill('#t2', String(oldT2));
  await page.dispatchEvent('#t2', 'change');
  const lost = await until(page, readout, x => x.readout !== null && x.readout.t2 === oldT2, 'the readout of the unanswered move');
  await page.unroute('**/api/cursors');
  assert.equal(lost.readout.t1, t1);
  assert.deepEqual([lost.readout.v1, lost.readout.v2, lost.v1, lost.v2, lost.dv], [null, null, '—', '—', '—'], JSON.stringify(lost));
  assert.ok(Math.abs(fromSI(lost.dt) - (oldT2 - t1)) <= 1e-3 * (oldT2 - t1), 'ΔT: ' + JSON.stringify(lost));
}

for (const [title, args, renderer] of [['with the plotting library', [], null],
  ['with the page\'s own renderer', ['--no-plot-library'], 'canvas']]) {
  test(title, { timeout: 5 * PATIENCE }, async () => {
    const panel = await openPanel(args);
    const kind = await panel.page.evaluate(() => window.vqpanel.renderer);
    if (renderer) assert.equal(kind, renderer);
    else if (fs.existsSync(process.env.PANEL_PLOT_LIBRARY || '/nonexistent'))
      assert.equal(kind, 'uplot', 'the build installed the plotting library');
    await exercise(panel.page, kind);
    await outOfOrderCursors(panel);
    assert.deepEqual(panel.problems, []);
    await panel.context.close();
  });
}
