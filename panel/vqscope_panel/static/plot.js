'use strict';
// The waveform display. The server sends each channel as the minimum and maximum of every
// pixel column over one shared time span; drawing a column's minimum-to-maximum stroke keeps
// every peak of a long record visible. uPlot draws it when the build installed the library;
// otherwise the small canvas renderer below does, with the same axes, cursors and picking.
(function () {
  const PREFIXES = [[1e12, 'T'], [1e9, 'G'], [1e6, 'M'], [1e3, 'k'], [1, ''], [1e-3, 'm'],
    [1e-6, 'µ'], [1e-9, 'n'], [1e-12, 'p'], [1e-15, 'f']];
  const AXIS = '#c8ccd4', GRID = '#2a2e36', BG = '#101216';
  const CURSOR_COLORS = ['#ffffff', '#ff9f43'];

  // The SI prefix that shows values up to maxAbs with one to three integer digits.
  function prefixFor(maxAbs) {
    if (!(maxAbs > 0) || !isFinite(maxAbs)) return [1, ''];
    for (const entry of PREFIXES) if (maxAbs >= entry[0] * 0.9995) return entry;
    return PREFIXES[PREFIXES.length - 1];
  }

  function tickText(v) {
    const r = Math.abs(v) < 1e-12 ? 0 : v;
    return String(parseFloat(r.toPrecision(4)));
  }

  // Frame (server reply) -> interleaved columns: two x entries per column, the column's
  // minimum then its maximum; null where the channel has no sample in the column.
  function model(frame, colors) {
    if (!frame || !frame.series || !frame.series.length || frame.tmin === null) return null;
    const w = frame.width, col = (frame.tmax - frame.tmin) / w;
    const xs = new Float64Array(2 * w);
    for (let k = 0; k < w; k++) xs[2 * k] = xs[2 * k + 1] = frame.tmin + (k + 0.5) * col;
    let lo = Infinity, hi = -Infinity;
    const series = frame.series.map(s => {
      const ys = new Array(2 * w);
      for (let k = 0; k < w; k++) {
        const a = s.min[k], b = s.max[k];
        ys[2 * k] = a; ys[2 * k + 1] = b;
        if (a !== null && a < lo) lo = a;
        if (b !== null && b > hi) hi = b;
      }
      return { name: s.name, color: colors[s.name] || '#ddd', ys };
    });
    if (!(lo <= hi)) { lo = -1; hi = 1; }
    const xPrefix = prefixFor(Math.max(Math.abs(frame.tmin), Math.abs(frame.tmax)));
    const yPrefix = prefixFor(Math.max(Math.abs(lo), Math.abs(hi)));
    return { tmin: frame.tmin, tmax: frame.tmax, xs, series, lo, hi, xPrefix, yPrefix };
  }

  function niceStep(span, count) {
    const raw = span / Math.max(1, count);
    const mag = Math.pow(10, Math.floor(Math.log10(raw)));
    const norm = raw / mag;
    return (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * mag;
  }

  function ticks(lo, hi, count) {
    const step = niceStep(hi - lo, count);
    const out = [];
    for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push(v);
    return out;
  }

  function yRange(m) {
    let lo = m.lo, hi = m.hi;
    if (hi - lo < 1e-12 * Math.max(1, Math.abs(hi))) { const d = Math.abs(hi) * 0.1 || 1; lo -= d; hi += d; }
    const pad = (hi - lo) * 0.08;
    return [lo - pad, hi + pad];
  }

  function drawCursorLines(ctx, cursors, toX, top, bottom, left, right, scale) {
    cursors.forEach((t, i) => {
      if (t === null || t === undefined) return;
      const x = Math.round(toX(t)) + 0.5;
      if (x < left || x > right) return;
      ctx.save();
      ctx.strokeStyle = CURSOR_COLORS[i];
      ctx.lineWidth = scale;
      ctx.setLineDash([6 * scale, 4 * scale]);
      ctx.beginPath(); ctx.moveTo(x, top); ctx.lineTo(x, bottom); ctx.stroke();
      ctx.setLineDash([]);
      ctx.fillStyle = CURSOR_COLORS[i];
      ctx.font = (11 * scale) + 'px system-ui, sans-serif';
      ctx.fillText('C' + (i + 1), x + 4 * scale, top + 12 * scale);
      ctx.restore();
    });
  }

  // ---- uPlot ----
  function UPlotRenderer(el, onPick) {
    this.kind = 'uplot';
    this.el = el; this.onPick = onPick; this.u = null; this.m = null; this.signature = null;
    this.cursors = [null, null];
  }
  UPlotRenderer.prototype.size = function () {
    return { width: Math.max(200, this.el.clientWidth), height: Math.max(150, this.el.clientHeight) };
  };
  UPlotRenderer.prototype.create = function (m) {
    if (this.u) { this.u.destroy(); this.u = null; }
    const self = this;
    const xf = m ? m.xPrefix : [1, ''], yf = m ? m.yPrefix : [1, ''];
    const series = [{}].concat((m ? m.series : []).map(s => ({
      label: s.name, stroke: s.color, width: 1, spanGaps: true, points: { show: false } })));
    const axis = (label, f) => ({
      label, stroke: AXIS, grid: { stroke: GRID, width: 1 }, ticks: { stroke: GRID, width: 1 },
      font: '11px system-ui, sans-serif', labelFont: '12px system-ui, sans-serif',
      values: (u, splits) => splits.map(v => tickText(v / f[0])) });
    const opts = Object.assign(this.size(), {
      scales: {
        x: { time: false, range: () => self.m ? [self.m.tmin, self.m.tmax] : [0, 1] },
        y: { range: () => self.m ? yRange(self.m) : [-1, 1] },
      },
      axes: [axis('Time (' + xf[1] + 's)', xf), Object.assign(axis('Voltage (' + yf[1] + 'V)', yf), { size: 60 })],
      series,
      legend: { show: false },
      cursor: { drag: { x: false, y: false, setScale: false }, points: { show: false } },
      hooks: { draw: [u => self.drawCursors(u)] },
    });
    const data = [m ? Array.from(m.xs) : []].concat((m ? m.series : []).map(s => s.ys));
    this.u = new window.uPlot(opts, data, this.el);
    this.u.over.addEventListener('click', e => {
      const t = this.u.posToVal(e.offsetX, 'x');
      if (isFinite(t)) this.onPick(t);
    });
  };
  UPlotRenderer.prototype.drawCursors = function (u) {
    const { left, top, width, height } = u.bbox;
    drawCursorLines(u.ctx, this.cursors, t => u.valToPos(t, 'x', true), top, top + height, left, left + width,
      window.devicePixelRatio || 1);
  };
  UPlotRenderer.prototype.setFrame = function (frame, colors) {
    const m = model(frame, colors);
    this.m = m;
    const signature = m ? m.series.map(s => s.name).join(',') + '|' + m.xPrefix[1] + '|' + m.yPrefix[1] + '|' + m.xs.length : '';
    if (!this.u || signature !== this.signature) {
      this.signature = signature;
      this.create(m);
    } else if (m) {
      this.u.setData([Array.from(m.xs)].concat(m.series.map(s => s.ys)));
    }
  };
  UPlotRenderer.prototype.setCursors = function (c) { this.cursors = c.slice(); if (this.u) this.u.redraw(false); };
  UPlotRenderer.prototype.resize = function () { if (this.u) this.u.setSize(this.size()); };
  UPlotRenderer.prototype.columns = function () {
    return this.u ? Math.max(100, Math.round(this.u.bbox.width / (window.devicePixelRatio || 1))) : Math.max(100, this.el.clientWidth - 80);
  };
  UPlotRenderer.prototype.canvas = function () { return this.u ? this.u.ctx.canvas : null; };

  // ---- canvas ----
  const MARGIN = { left: 66, right: 14, top: 10, bottom: 42 };
  function CanvasRenderer(el, onPick) {
    this.kind = 'canvas';
    this.el = el; this.onPick = onPick; this.m = null; this.cursors = [null, null];
    this.c = document.createElement('canvas');
    el.appendChild(this.c);
    this.c.addEventListener('click', e => {
      const r = this.c.getBoundingClientRect();
      const t = this.posToVal(e.clientX - r.left);
      if (t !== null) this.onPick(t);
    });
    this.resize();
  }
  CanvasRenderer.prototype.area = function () {
    const w = this.c.width / this.scale, h = this.c.height / this.scale;
    return { left: MARGIN.left, top: MARGIN.top, width: w - MARGIN.left - MARGIN.right, height: h - MARGIN.top - MARGIN.bottom };
  };
  CanvasRenderer.prototype.posToVal = function (x) {
    if (!this.m) return null;
    const a = this.area();
    const f = (x - a.left) / a.width;
    if (f < 0 || f > 1) return null;
    return this.m.tmin + f * (this.m.tmax - this.m.tmin);
  };
  CanvasRenderer.prototype.resize = function () {
    this.scale = window.devicePixelRatio || 1;
    const w = Math.max(200, this.el.clientWidth), h = Math.max(150, this.el.clientHeight);
    this.c.width = Math.round(w * this.scale); this.c.height = Math.round(h * this.scale);
    this.c.style.width = w + 'px'; this.c.style.height = h + 'px';
    this.draw();
  };
  CanvasRenderer.prototype.draw = function () {
    const ctx = this.c.getContext('2d'), s = this.scale, m = this.m, a = this.area();
    ctx.setTransform(s, 0, 0, s, 0, 0);
    ctx.fillStyle = BG; ctx.fillRect(0, 0, this.c.width / s, this.c.height / s);
    const [t0, t1] = m ? [m.tmin, m.tmax] : [0, 1];
    const [y0, y1] = m ? yRange(m) : [-1, 1];
    const xf = m ? m.xPrefix : [1, ''], yf = m ? m.yPrefix : [1, ''];
    const X = t => a.left + (t - t0) / (t1 - t0) * a.width;
    const Y = v => a.top + (y1 - v) / (y1 - y0) * a.height;
    ctx.font = '11px system-ui, sans-serif'; ctx.lineWidth = 1;
    ctx.strokeStyle = GRID; ctx.fillStyle = AXIS;
    ctx.textAlign = 'center'; ctx.textBaseline = 'top';
    for (const t of ticks(t0, t1, Math.max(2, Math.floor(a.width / 90)))) {
      const x = Math.round(X(t)) + 0.5;
      ctx.beginPath(); ctx.moveTo(x, a.top); ctx.lineTo(x, a.top + a.height); ctx.stroke();
      ctx.fillText(tickText(t / xf[0]), x, a.top + a.height + 4);
    }
    ctx.textAlign = 'right'; ctx.textBaseline = 'middle';
    for (const v of ticks(y0, y1, Math.max(2, Math.floor(a.height / 50)))) {
      const y = Math.round(Y(v)) + 0.5;
      ctx.beginPath(); ctx.moveTo(a.left, y); ctx.lineTo(a.left + a.width, y); ctx.stroke();
      ctx.fillText(tickText(v / yf[0]), a.left - 6, y);
    }
    ctx.strokeStyle = AXIS; ctx.strokeRect(a.left + 0.5, a.top + 0.5, a.width, a.height);
    ctx.font = '12px system-ui, sans-serif'; ctx.textAlign = 'center'; ctx.textBaseline = 'bottom';
    ctx.fillText('Time (' + xf[1] + 's)', a.left + a.width / 2, a.top + a.height + MARGIN.bottom - 2);
    ctx.save(); ctx.translate(14, a.top + a.height / 2); ctx.rotate(-Math.PI / 2); ctx.textBaseline = 'middle';
    ctx.fillText('Voltage (' + yf[1] + 'V)', 0, 0); ctx.restore();
    if (m) {
      ctx.save();
      ctx.beginPath(); ctx.rect(a.left, a.top, a.width, a.height); ctx.clip();
      for (const series of m.series) {
        ctx.strokeStyle = series.color; ctx.beginPath();
        let started = false;
        for (let i = 0; i < series.ys.length; i++) {
          const v = series.ys[i];
          if (v === null) continue;  // gaps are spanned, as with uPlot's spanGaps
          const x = X(m.xs[i]), y = Y(v);
          if (started) ctx.lineTo(x, y); else { ctx.moveTo(x, y); started = true; }
        }
        ctx.stroke();
      }
      ctx.restore();
    }
    drawCursorLines(ctx, this.cursors, X, a.top, a.top + a.height, a.left, a.left + a.width, 1);
  };
  CanvasRenderer.prototype.setFrame = function (frame, colors) { this.m = model(frame, colors); this.draw(); };
  CanvasRenderer.prototype.setCursors = function (c) { this.cursors = c.slice(); this.draw(); };
  CanvasRenderer.prototype.columns = function () { return Math.max(100, Math.round(this.area().width)); };
  CanvasRenderer.prototype.canvas = function () { return this.c; };

  window.createPlot = function (el, onPick) {
    return typeof window.uPlot === 'function' ? new UPlotRenderer(el, onPick) : new CanvasRenderer(el, onPick);
  };
  window.plotPrefixFor = prefixFor;
})();
