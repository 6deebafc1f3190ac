'use strict';
// The front panel: controls that each make one API request, a display refreshed from the
// server's decimated frames, cursors, measurements, exports and the driver-status log.
(function () {
  // The token travels once, in the URL vqscope-panel printed. It is kept in memory only and
  // taken out of the address bar and the history at once; every request sends it as a header.
  const token = new URLSearchParams(location.search).get('token') || '';
  if (location.search) history.replaceState(null, '', location.pathname);
  const COLORS = {
    INP1: '#f5d000', INP2: '#00d0ff', INP3: '#ff4fa8', INP4: '#40e060',
    REF1: '#ff9a3c', REF2: '#c8a2ff', REF3: '#bbbbbb', REF4: '#ff6b6b',
  };
  // The codes each selector offers come from the server (GET api/tables), which takes them from
  // the driver's description; these are only friendlier words shown for some of the names.
  const LABELS = {
    'input.coupling': { AC_HIGH_PASS: 'AC + high-pass' },
    'trigger.slope': { POSITIVE: 'rising', NEGATIVE: 'falling' },
    'trigger.mode': { AUTO: 'auto', NORM: 'normal' },
    'acquisition.type': { OFF: 'sample', SCAL: 'average', ENV: 'envelope', PDET: 'peak detect', HRES: 'high resolution',
      FAST: 'fast', ETIM: 'equivalent time' },
    shape: { SINE: 'sine', SQUARE: 'square', TRIANGLE: 'triangle', PULSE: 'pulse train (10 % duty)', NOISE: 'noise' },
  };
  const MEASUREMENT_TEXT = {
    AC: 'AC rms', AMPL: 'amplitude', AVER: 'mean', CAV: 'cycle mean', CFR: 'cycle frequency', CPER: 'cycle period',
    CRMS: 'cycle rms', DC: 'DC rms', FREQ: 'frequency', FTIM: 'fall time', HIGH: 'top level', LOW: 'base level',
    MAX: 'maximum', MIN: 'minimum', MID: 'middle level', NDUT: 'negative duty cycle', NWID: 'negative width',
    PDUT: 'positive duty cycle', PER: 'period', PHAS: 'phase', PTP: 'peak to peak', PWID: 'positive width',
    RTIM: 'rise time', SDEV: 'standard deviation', TMAX: 'time of maximum', TMIN: 'time of minimum',
    ROV: 'rise overshoot', FOV: 'fall overshoot', RPR: 'rise preshoot', FPR: 'fall preshoot',
  };
  const MEASUREMENT_UNITS = {
    FREQ: 'Hz', CFR: 'Hz', PER: 's', CPER: 's', FTIM: 's', RTIM: 's', NWID: 's', PWID: 's', TMAX: 's', TMIN: 's',
    REDG: 's', FEDG: 's', RTCR: 's', FTCR: 's', PDUT: '%', NDUT: '%', ROV: '%', FOV: '%', RPR: '%', FPR: '%',
    PHAS: '°', ENOB: 'bits', SNR: 'dB', SNDR: 'dB', SFDR: 'dB', THD: 'dB', MASK: '',
  };
  const $ = id => document.getElementById(id);
  const app = { state: null, tables: null, frame: null, cursors: [null, null], active: 0, measurementValues: {},
    refreshing: false, again: false, looping: false, replies: {}, pending: {}, readout: null };
  window.vqpanel = app;  // for the browser test and the curious

  // ---- numbers ----
  const PREFIX = { f: 1e-15, p: 1e-12, n: 1e-9, u: 1e-6, 'µ': 1e-6, m: 1e-3, '': 1, k: 1e3, M: 1e6, G: 1e9, T: 1e12 };
  function si(v, unit, digits) {
    if (v === null || v === undefined || !isFinite(v)) return '—';
    if (v === 0) return '0 ' + unit;
    const [f, p] = window.plotPrefixFor(Math.abs(v));
    return parseFloat((v / f).toPrecision(digits || 4)) + ' ' + p + unit;
  }
  function eng(v) {
    if (v === null || v === undefined || !isFinite(v)) return '';
    if (v === 0) return '0';
    const [f, p] = window.plotPrefixFor(Math.abs(v));
    return parseFloat((v / f).toPrecision(6)) + (p === 'µ' ? 'u' : p);
  }
  // "2u", "1.5 m", "500n", "1e-6" -> numbers; anything else goes to the server as typed, which
  // answers with what is wrong with it.
  function parseSI(text) {
    const m = /^\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*([fpnuµmkMGT]?)\s*(?:[a-zA-ZΩ/%°]*)\s*$/.exec(text);
    return m ? parseFloat(m[1]) * PREFIX[m[2]] : text;
  }

  // ---- status log ----
  const logEntries = [];
  function describe(e) {
    const where = e.channel ? ' (' + e.channel + ')' : '';
    if (e.function) return e.function + ' returned ' + e.status + ': ' + e.message + where;
    return (e.message || 'request failed') + where;
  }
  function report(e, level) {
    if (!e) return;
    const text = describe(e);
    const key = level + '|' + text;
    const i = logEntries.findIndex(x => x.key === key);
    let entry;
    if (i >= 0) { entry = logEntries.splice(i, 1)[0]; entry.count++; } else entry = { key, text, level, count: 1 };
    entry.time = new Date().toLocaleTimeString();
    logEntries.unshift(entry);
    logEntries.length = Math.min(logEntries.length, 60);
    renderLog();
  }
  function renderLog() {
    const ol = $('log');
    ol.replaceChildren(...logEntries.map(x => {
      const li = document.createElement('li');
      li.className = x.level;
      li.textContent = x.time + '  ' + x.text + ' ';
      if (x.count > 1) { const c = document.createElement('span'); c.className = 'count'; c.textContent = '×' + x.count; li.append(c); }
      return li;
    }));
  }
  function banner(e, level) {
    const b = $('banner');
    if (!e) { b.hidden = true; return; }
    b.className = level || '';
    b.textContent = describe(e);
    b.hidden = false;
  }

  // ---- API ----
  // Replies can come back out of order. Each view (the state, the display, the cursor readout)
  // numbers its requests, and a reply is shown only if no newer request of the same view has
  // been made since: otherwise a slow reply would overwrite a fresher one.
  const issued = {};
  function ticket(view) { issued[view] = (issued[view] || 0) + 1; return issued[view]; }
  function latest(view, n) { return issued[view] === n; }

  // view: 'state' for the requests that answer with the instrument's state, or the view whose
  // readout the reply fills.
  // A File or Blob body is sent as it is, as CSV text (the browser streams it from the disk);
  // anything else as JSON.
  async function api(method, path, body, quiet, view) {
    const headers = { 'X-Vqscope-Token': token };
    const file = body instanceof Blob;
    if (body !== undefined) headers['Content-Type'] = file ? 'text/csv' : 'application/json';
    view = view || 'state';
    const mine = ticket(view);
    // Requests under way, per view, until their reply is taken in: what the browser test waits
    // for, rather than for a count of replies that any refresh may add to.
    app.pending[view] = (app.pending[view] || 0) + 1;
    try {
      let res, payload;
      try {
        res = await fetch('api/' + path, { method, headers, body: body === undefined ? undefined : file ? body : JSON.stringify(body) });
      } catch (err) {
        const e = { message: 'the panel server does not answer (' + err.message + ')' };
        report(e, 'error'); banner(e);
        return null;
      }
      try { payload = await res.json(); } catch (err) { payload = { ok: false, error: { message: 'HTTP ' + res.status } }; }
      (payload.warnings || []).forEach(w => report(w, 'warning'));
      if (!payload.ok) { report(payload.error, 'error'); banner(payload.error); } else if (!quiet) banner(null);
      payload.stale = !latest(view, mine);
      app.replies[view] = (app.replies[view] || 0) + 1;
      if (payload.state && !payload.stale) applyState(payload.state);
      return payload;
    } finally {
      app.pending[view] -= 1;
    }
  }
  async function act(path, body) {
    const p = await api('POST', path, body);
    if (p && !p.stale && p.state && p.state.connected) refresh();
    return p;
  }

  // ---- state -> controls ----
  function option(value, text) { const o = document.createElement('option'); o.value = value; o.textContent = text; return o; }
  // Codes and names of the sets the server gave (each a list of [code, name]).
  function codeOf(table, name) {
    const found = app.tables && app.tables[table].find(([, n]) => n === name);
    return found ? found[0] : name;
  }
  function nameOf(table, code) {
    const found = app.tables && app.tables[table].find(([c]) => c === code);
    return found ? found[1] : String(code);
  }
  function fillCodes(sel, table) {
    if (!app.tables || !app.tables[table]) return;
    const labels = LABELS[table] || {};
    sel.replaceChildren(...app.tables[table].map(([code, n]) => option(code, labels[n] || n)));
  }
  function setSelect(sel, value) {
    if (value === null || value === undefined) { sel.value = ''; return; }
    if (![...sel.options].some(o => o.value === String(value))) sel.append(option(value, String(value)));
    sel.value = String(value);
  }
  // Controls always show what the instrument reports: after a refused value, the setting in force.
  function setField(input, value) { input.value = eng(value); }

  function channelNames(s) {
    const names = (s.inputs || []).map(c => c.name);
    return names.concat((s.references || []).map(r => r.name));
  }

  function buildInputs(s) {
    const body = $('inputs').tBodies[0];
    if (body.rows.length === s.inputs.length && body.dataset.count === String(s.inputs.length)) return;
    body.dataset.count = String(s.inputs.length);
    body.replaceChildren();
    for (const c of s.inputs) {
      const tr = body.insertRow();
      tr.dataset.channel = c.index;
      tr.innerHTML =
        '<td class="name"></td>' +
        '<td><input type="checkbox" data-setting="enabled"></td>' +
        '<td><input class="num" data-setting="range"> <button class="step" data-step="-1" title="Smaller range">▼</button>' +
        '<button class="step" data-step="1" title="Larger range">▲</button></td>' +
        '<td><input class="num" data-setting="offset"></td>' +
        '<td><select data-setting="coupling"></select></td>' +
        '<td><input class="num" data-setting="impedance" title="ohms, e.g. 50 or 1M"></td>';
      const name = tr.cells[0];
      name.textContent = c.name;
      name.style.color = COLORS[c.name];
      name.style.textShadow = '0 0 1px #000';
      fillCodes(tr.querySelector('[data-setting=coupling]'), 'input.coupling');
    }
  }

  function buildReferences(s) {
    const body = $('references').tBodies[0];
    if (body.rows.length !== s.references.length) {
      body.replaceChildren();
      for (const r of s.references) {
        const tr = body.insertRow();
        tr.dataset.channel = r.index;
        tr.innerHTML =
          '<td class="name"></td>' +
          '<td><label><input type="checkbox" data-ref="show"> show</label></td>' +
          '<td><select data-ref="source" title="Channel to store"></select> <button data-ref="store">Store</button></td>' +
          // A labelled button for the file chooser: the browser's own control cuts its text short.
          '<td><label class="file-button" title="Load a CSV file (time, volts)">Load CSV…' +
          '<input type="file" accept=".csv,.txt,text/csv" data-ref="load"></label></td>';
        tr.cells[0].textContent = r.name;
        tr.cells[0].style.color = COLORS[r.name];
      }
    }
    const sources = channelNames(s);
    for (const tr of body.rows) {
      const sel = tr.querySelector('[data-ref=source]');
      const keep = sel.value;
      if (sel.options.length !== sources.length) {
        sel.replaceChildren(...sources.map(n => option(codeOf('channel', n), n)));
        if (keep) sel.value = keep;
      }
    }
  }

  function fillChannelSelect(sel, names, useIndex) {
    const keep = sel.value;
    const values = names.map(n => useIndex ? String(codeOf('channel', n)) : n);
    if ([...sel.options].map(o => o.value).join() !== values.join()) {
      sel.replaceChildren(...names.map((n, i) => option(values[i], n)));
      if (values.includes(keep)) sel.value = keep;
    }
  }

  function applyState(s) {
    app.state = s;
    const connected = !!s.connected;
    document.body.classList.toggle('connected', connected);
    for (const el of document.querySelectorAll('#controls input, #controls select, #controls button, #toolbar button, #cursors input, #cursors select, #measurements select, #measurements button'))
      el.disabled = !connected;
    $('disconnect').disabled = !connected;
    $('reset').disabled = !connected;
    $('test-signal').hidden = !(connected && s.simulated);
    // The panel was started with --record: every call to the I/O library goes to the trace.
    $('recording').hidden = !s.recording;
    $('recording').textContent = s.recording ? '\u25cf recording the I/O session to ' + s.recording : '';
    if (!connected) {
      $('identity').textContent = 'not connected';
      updateRunState();
      return;
    }
    if (!$('resource').value) $('resource').value = s.resource || '';
    const id = s.identity || {};
    $('identity').innerHTML = '';
    const parts = [['', id.idn || '—'], ['model ', id.model || '—'], ['inputs ', id.inputs], ['driver ', id.driver_revision || '—']];
    parts.forEach(([label, value]) => { const b = document.createElement('b'); b.textContent = value; $('identity').append(label, b, '   '); });
    if (s.simulated) $('identity').append('(simulated)');
    if (s.server) $('identity').append('  through vqscope-server at ' + s.server);

    buildInputs(s);
    for (const c of s.inputs) {
      const tr = $('inputs').querySelector('tr[data-channel="' + c.index + '"]');
      tr.querySelector('[data-setting=enabled]').checked = !!c.enabled;
      setField(tr.querySelector('[data-setting=range]'), c.range);
      setField(tr.querySelector('[data-setting=offset]'), c.offset);
      setSelect(tr.querySelector('[data-setting=coupling]'), c.coupling);
      setField(tr.querySelector('[data-setting=impedance]'), c.impedance);
      tr.cells[0].title = c.generator ? 'test signal: ' + nameOf('shape', c.generator.shape) + ', ' +
        si(c.generator.amplitude, 'V') + ' p-p, ' + si(c.generator.frequency, 'Hz') : '';
    }
    const tb = s.timebase;
    setField($('tb-points'), tb.points);
    setField($('tb-time'), tb.time);
    setField($('tb-offset'), tb.offset);
    $('sample-rate').textContent = si(tb.sample_rate, 'S/s');
    const flags = [];
    if (tb.flags & 1) flags.push('interleaved');
    if (tb.flags & 16) flags.push('equivalent time');
    if (tb.flags & 32) flags.push('virtual record ' + tb.virtual_points + ' points');
    $('tb-flags').textContent = flags.join(', ');

    const tr = s.trigger;
    setSelect($('trig-source'), tr.source);
    $('trig-level').disabled = tr.level === null;
    setField($('trig-level'), tr.level);
    setSelect($('trig-slope'), tr.slope);
    setSelect($('trig-mode'), tr.mode);
    setSelect($('acq-type'), s.acquisition.type);
    setField($('acq-count'), s.acquisition.count);

    buildReferences(s);
    for (const r of s.references) {
      const row = $('references').querySelector('tr[data-channel="' + r.index + '"]');
      row.querySelector('[data-ref=show]').checked = !!r.enabled;
    }
    const names = channelNames(s);
    fillChannelSelect($('ts-channel'), s.inputs.map(c => c.name), true);
    fillChannelSelect($('measurement-channel'), names, true);
    fillChannelSelect($('cursor-channel'), names, false);
    renderMeasurements();
    (s.errors || []).forEach(e => report(e, 'error'));
    updateRunState();
  }

  function updateRunState() {
    const running = app.state && app.state.connected ? app.state.running : 'stop';
    $('run-state').textContent = running === 'run' ? 'Running' : running === 'single' ? 'Waiting for trigger' : 'Stopped';
    $('run-state').classList.toggle('running', running !== 'stop');
    $('run').classList.toggle('active', running === 'run');
    $('single').classList.toggle('active', running === 'single');
    if (running !== 'stop') loop();
  }

  // ---- display ----
  const plot = window.createPlot($('plot'), t => placeCursor(t));
  app.renderer = plot.kind;
  app.plotCanvas = () => plot.canvas();
  $('renderer').textContent = plot.kind === 'uplot' ? 'uPlot' : 'built-in renderer';
  plot.setFrame(null, COLORS);

  async function refresh() {
    if (!app.state || !app.state.connected) return;
    if (app.refreshing) { app.again = true; return; }
    app.refreshing = true;
    try {
      const p = await api('POST', 'waveforms', { width: plot.columns() }, true, 'waveforms');
      if (p && p.ok && !p.stale) {
        app.state.running = p.running;
        if (p.complete) {
          app.frame = p.frame;
          app.frames = (app.frames || 0) + 1;
          plot.setFrame(p.frame, COLORS);
          renderLegend(p.frame, p.errors || [], p.empty || []);
          (p.errors || []).forEach(e => report(e, 'error'));
          app.measurementValues = {};
          (p.measurements || []).forEach(m => { app.measurementValues[m.id] = m; if (m.error) report(Object.assign({}, m.error), 'error'); });
          renderMeasurements();
          await cursorValues();
        }
        updateRunState();
      }
    } finally {
      app.refreshing = false;
      if (app.again) { app.again = false; refresh(); }
    }
  }

  async function loop() {
    if (app.looping) return;
    app.looping = true;
    try {
      while (app.state && app.state.connected && app.state.running !== 'stop') {
        await refresh();
        await new Promise(r => setTimeout(r, app.state.running === 'run' ? 15 : 100));
      }
    } finally { app.looping = false; }
  }

  // Shown channels that hold no waveform yet get a quiet "no signal": nothing failed.
  function renderLegend(frame, errors, empty) {
    const legend = $('legend');
    legend.replaceChildren();
    for (const s of frame.series) {
      const span = document.createElement('span');
      span.className = 'entry';
      const sw = document.createElement('span');
      sw.className = 'swatch'; sw.style.background = COLORS[s.name];
      span.append(sw, s.name + ' · ' + s.points.toLocaleString() + ' points');
      legend.append(span);
    }
    for (const e of empty) {
      const span = document.createElement('span');
      span.className = 'entry quiet';
      span.dataset.channel = e.channel;
      const sw = document.createElement('span');
      sw.className = 'swatch'; sw.style.background = COLORS[e.channel];
      span.append(sw, e.channel + ' · no signal');
      span.title = describe(e);
      legend.append(span);
    }
    for (const e of errors) {
      if (!e.channel) continue;
      const span = document.createElement('span');
      span.className = 'entry failed';
      span.textContent = e.channel + ': ' + e.function + ' returned ' + e.status;
      span.title = describe(e);
      legend.append(span);
    }
    if (!frame.series.length && !errors.length && !empty.length) legend.textContent = 'No channel is shown.';
  }

  // ---- cursors ----
  function placeCursor(t) {
    app.cursors[app.active] = t;
    if (app.active === 0) setActive(1);
    cursorsChanged();
  }
  function setActive(i) {
    app.active = i;
    document.querySelector('input[name=active-cursor][value="' + (i + 1) + '"]').checked = true;
  }
  function cursorsChanged() {
    plot.setCursors(app.cursors);
    setField($('t1'), app.cursors[0]);
    setField($('t2'), app.cursors[1]);
    cursorValues();
  }
  // The whole readout is written at once, from one set of cursor times and the reply for them,
  // so ΔT, 1/ΔT, V1, V2 and ΔV always describe the same two cursors.
  async function cursorValues() {
    const [t1, t2] = app.cursors;
    const channel = $('cursor-channel').value;
    let v1 = null, v2 = null;
    if ((t1 !== null || t2 !== null) && channel && app.frame && app.frame.series.some(s => s.name === channel)) {
      const asked = api('POST', 'cursors', { channel, t1, t2 }, true, 'cursors');
      const mine = issued.cursors;  // api numbers the request before it waits for anything
      const p = await asked;
      // Without an answer the readout still moves to the cursors shown, with no volts: the
      // values of the cursors before would read as these cursors' own.
      if (p ? p.stale : !latest('cursors', mine)) return;
      if (p && p.ok) { v1 = p.v1; v2 = p.v2; }
    } else {
      ticket('cursors');  // a reply still under way is for cursors that no longer stand
    }
    const dt = t1 !== null && t2 !== null ? t2 - t1 : null;
    $('delta-t').textContent = dt === null ? '—' : si(dt, 's');
    $('inv-delta-t').textContent = dt ? si(1 / Math.abs(dt), 'Hz') : '—';
    $('v1').textContent = si(v1, 'V');
    $('v2').textContent = si(v2, 'V');
    $('delta-v').textContent = v1 !== null && v2 !== null ? si(v2 - v1, 'V') : '—';
    app.readout = { t1, t2, channel, v1, v2 };
  }

  // ---- measurements ----
  function renderMeasurements() {
    const body = $('measurement-list').tBodies[0];
    const list = (app.state && app.state.measurements) || [];
    $('measurement-note').hidden = !(app.state && app.state.connected && app.state.simulated);
    body.replaceChildren();
    for (const m of list) {
      const tr = body.insertRow();
      const kw = nameOf('measurement', m.measurement);
      const ch = nameOf('channel', m.channel);
      tr.insertCell().textContent = kw + (MEASUREMENT_TEXT[kw] ? ' (' + MEASUREMENT_TEXT[kw] + ')' : '') + ' on ' + ch;
      const value = tr.insertCell();
      const got = app.measurementValues[m.id];
      if (got && got.error) { value.className = 'error'; value.textContent = got.error.function + ' returned ' + got.error.status + ': ' + got.error.message; }
      else if (got && got.value === null && got.state) { value.className = 'quiet'; value.textContent = 'no result (status word ' + got.state + ')'; }
      else value.textContent = got ? si(got.value, kw in MEASUREMENT_UNITS ? MEASUREMENT_UNITS[kw] : 'V') : '…';
      const rm = document.createElement('button');
      rm.textContent = 'Remove';
      rm.onclick = () => act('measurements', { action: 'remove', id: m.id });
      tr.insertCell().append(rm);
    }
  }

  // ---- exports ----
  function shownNames() { return app.frame ? app.frame.series.map(s => s.name) : []; }
  function saveBlob(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.append(a); a.click(); a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
  // Fetched with the token header and saved from memory: no URL with the token in it ever
  // reaches the download history.
  async function exportCsv() {
    let res;
    try {
      res = await fetch('api/export.csv?channels=' + encodeURIComponent(shownNames().join(',')),
        { headers: { 'X-Vqscope-Token': token } });
    } catch (err) {
      report({ message: 'the export failed (' + err.message + ')' }, 'error');
      return;
    }
    if (!res.ok) {
      let e = { message: 'the export failed: HTTP ' + res.status };
      try { e = (await res.json()).error || e; } catch (err) { /* not JSON */ }
      report(e, 'error'); banner(e);
      return;
    }
    saveBlob(await res.blob(), 'vqscope-waveforms.csv');
  }
  function exportPng() {
    const source = plot.canvas();
    if (!source) return;
    const scale = source.width / source.clientWidth || 1;
    const head = Math.round(26 * scale);
    const out = document.createElement('canvas');
    out.width = source.width; out.height = source.height + head;
    const ctx = out.getContext('2d');
    ctx.fillStyle = '#101216'; ctx.fillRect(0, 0, out.width, out.height);
    ctx.drawImage(source, 0, head);
    ctx.font = (12 * scale) + 'px system-ui, sans-serif';
    ctx.textBaseline = 'middle';
    let x = 10 * scale;
    const items = shownNames().map(n => [n, COLORS[n]]);
    if (app.cursors[0] !== null && app.cursors[1] !== null)
      items.push(['ΔT ' + $('delta-t').textContent + '  1/ΔT ' + $('inv-delta-t').textContent + '  ΔV ' + $('delta-v').textContent, '#ffffff']);
    items.push([new Date().toISOString().replace('T', ' ').slice(0, 19) + '  ' + ((app.state && app.state.identity && app.state.identity.idn) || ''), '#9aa0aa']);
    for (const [text, color] of items) {
      ctx.fillStyle = color; ctx.fillText(text, x, head / 2);
      x += ctx.measureText(text).width + 18 * scale;
    }
    out.toBlob(blob => saveBlob(blob, 'vqscope-display.png'), 'image/png');
  }

  // ---- wiring ----
  $('connect-form').addEventListener('submit', async e => {
    e.preventDefault();
    app.frame = null; plot.setFrame(null, COLORS); $('legend').replaceChildren();
    await act('connect', { resource: $('resource').value || 'SIM VQ7312 VXI', reset: $('reset-on-connect').checked });
  });
  $('disconnect').onclick = async () => {
    await api('POST', 'disconnect', {});
    app.frame = null; plot.setFrame(null, COLORS); $('legend').replaceChildren();
  };
  $('reset').onclick = () => act('reset', {});
  $('find-cards').onclick = async () => {
    const p = await api('POST', 'cards', {});
    if (p && p.ok) {
      $('cards').replaceChildren(...p.cards.map(c => option(c, c)));
      report({ message: p.cards.length ? 'cards found: ' + p.cards.join(', ') : 'no card was found' }, 'warning');
    }
  };

  $('inputs').addEventListener('change', e => {
    const el = e.target, tr = el.closest('tr');
    if (!tr || !el.dataset.setting) return;
    let value = el.type === 'checkbox' ? (el.checked ? 1 : 0) : el.tagName === 'SELECT' ? Number(el.value) : parseSI(el.value);
    act('input', { channel: Number(tr.dataset.channel), setting: el.dataset.setting, value });
  });
  $('inputs').addEventListener('click', e => {
    const el = e.target;
    if (!el.dataset || !el.dataset.step) return;
    act('input/step', { channel: Number(el.closest('tr').dataset.channel), step: Number(el.dataset.step) });
  });

  const fieldActions = [
    ['tb-points', 'timebase', 'points'], ['tb-time', 'timebase', 'time'], ['tb-offset', 'timebase', 'offset'],
    ['trig-level', 'trigger', 'level'], ['acq-count', 'acquisition', 'count'],
  ];
  for (const [id, path, setting] of fieldActions)
    $(id).addEventListener('change', () => act(path, { setting, value: parseSI($(id).value) }));
  const selectActions = [['trig-source', 'trigger', 'source'], ['trig-slope', 'trigger', 'slope'], ['trig-mode', 'trigger', 'mode'],
    ['acq-type', 'acquisition', 'type']];
  for (const [id, path, setting] of selectActions)
    $(id).addEventListener('change', () => act(path, { setting, value: Number($(id).value) }));
  $('faster').onclick = () => act('timebase/step', { direction: 1 });
  $('slower').onclick = () => act('timebase/step', { direction: -1 });

  $('run').onclick = () => act('acquire', { mode: 'run' });
  $('single').onclick = () => act('acquire', { mode: 'single' });
  $('stop').onclick = () => act('acquire', { mode: 'stop' });
  $('export-csv').onclick = exportCsv;
  $('export-png').onclick = exportPng;

  $('references').addEventListener('change', async e => {
    const el = e.target, tr = el.closest('tr');
    if (!tr) return;
    const channel = Number(tr.dataset.channel);
    if (el.dataset.ref === 'show') act('reference/show', { channel, state: el.checked ? 1 : 0 });
    if (el.dataset.ref === 'load' && el.files.length) {
      const file = el.files[0];
      el.value = '';
      act('reference/load?channel=' + channel, file);
    }
  });
  $('references').addEventListener('click', e => {
    const el = e.target;
    if (!el.dataset || el.dataset.ref !== 'store') return;
    const tr = el.closest('tr');
    act('reference/store', { destination: Number(tr.dataset.channel), source: Number(tr.querySelector('[data-ref=source]').value) });
  });

  $('test-signal-form').addEventListener('submit', async e => {
    e.preventDefault();
    const noise = parseSI($('ts-noise').value);
    if (!app.state || noise !== app.state.noise) await api('POST', 'testsignal/noise', { volts_rms: noise });
    act('testsignal', { channel: Number($('ts-channel').value), shape: Number($('ts-shape').value),
      amplitude: parseSI($('ts-amplitude').value), frequency: parseSI($('ts-frequency').value), offset: parseSI($('ts-offset').value) });
  });
  $('ts-off').onclick = () => act('testsignal', { channel: Number($('ts-channel').value), shape: 'off' });

  $('measurement-form').addEventListener('submit', e => {
    e.preventDefault();
    act('measurements', { action: 'add', measurement: Number($('measurement-kind').value), channel: Number($('measurement-channel').value) });
  });

  document.querySelectorAll('input[name=active-cursor]').forEach(r => r.addEventListener('change', () => { app.active = Number(r.value) - 1; }));
  $('clear-cursors').onclick = () => { app.cursors = [null, null]; setActive(0); cursorsChanged(); };
  for (const [i, id] of [[0, 't1'], [1, 't2']]) {
    $(id).addEventListener('change', () => {
      const v = parseSI($(id).value);
      app.cursors[i] = $(id).value.trim() === '' ? null : (typeof v === 'number' ? v : app.cursors[i]);
      cursorsChanged();
    });
  }
  $('cursor-channel').addEventListener('change', cursorValues);
  $('clear-log').onclick = () => { logEntries.length = 0; renderLog(); };

  let resizeTimer = null;
  window.addEventListener('resize', () => {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => { plot.resize(); refresh(); }, 150);
  });

  async function start() {
    if (!token) {
      banner({ message: 'This page needs the token of the URL that vqscope-panel printed: open that URL.' });
      applyState({ connected: false });
      return;
    }
    const t = await api('GET', 'tables', undefined, false, 'tables');
    if (t && t.ok) {
      app.tables = t.tables;
      for (const sel of document.querySelectorAll('select[data-codes]')) fillCodes(sel, sel.dataset.codes);
      $('measurement-kind').replaceChildren(...t.tables.measurement.filter(([code]) => code !== 0)
        .map(([code, n]) => option(code, n + (MEASUREMENT_TEXT[n] ? ' — ' + MEASUREMENT_TEXT[n] : ''))));
      $('measurement-kind').value = String(codeOf('measurement', 'FREQ'));
      $('ts-shape').replaceChildren(...t.tables.shape.filter(([code]) => code !== 0)
        .map(([code, n]) => option(code, LABELS.shape[n] || n)));
    }
    const p = await api('GET', 'state');
    if (p && p.state && p.state.connected) await refresh();
    app.ready = true;
  }
  start();
})();
