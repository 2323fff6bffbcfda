// Figures of the browser build, in headless Chromium on this machine (software
// WebGL through SwiftShader unless the machine has a GPU Chromium uses):
//  - the site's download size, raw and gzip-compressed;
//  - time from navigation to the game's first frame (the title);
//  - the milliseconds of each game frame's callback (the game's frame with
//    all its WebGL calls) while stage 2 runs in each view: median, 99th
//    percentile, maximum;
//  - frames shown per second meanwhile;
//  - WebGL calls and draw calls per frame in each view (counted in a second
//    page whose WebGL methods count their calls: a figure the machine's load
//    does not move).
// A site that does not load or a game that does not run ends it non-zero:
// there is nothing to measure then.
//   node figures.mjs URL SITE_DIR [--frames N] [--chromium PATH]
import fs from 'fs';
import path from 'path';
import zlib from 'zlib';
import puppeteer from 'puppeteer-core';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const [url, siteDir] = args;
if (!url || !siteDir) {
  console.error('usage: node figures.mjs URL SITE_DIR [--frames N] [--chromium PATH]');
  process.exit(2);
}
const framesPerView = Number(option('--frames', '900'));
const chromium = option('--chromium', '/usr/bin/chromium');
const fail = (why) => { console.error('figures: ' + why); process.exit(1); };

// ---- download size
// Every file the site serves, as its service worker lists them.
const worker = path.join(siteDir, 'sw.js');
if (!fs.existsSync(worker)) fail('the site has no sw.js (run scripts/build-web)');
const listed = /const FILES = (\[[^\]]*\]);/.exec(fs.readFileSync(worker, 'utf8'));
if (!listed) fail('sw.js lists no files');
const files = JSON.parse(listed[1]).filter((name) => name !== './').concat('sw.js');
let raw = 0, gzip = 0;
console.log('download size (bytes)        raw      gzip -9');
for (const name of files) {
  const file = path.join(siteDir, name);
  if (!fs.existsSync(file)) fail('the site has no ' + name + ' (run scripts/build-web)');
  const bytes = fs.readFileSync(file);
  const packed = zlib.gzipSync(bytes, {level: 9}).length;
  raw += bytes.length;
  gzip += packed;
  console.log('  ' + name.padEnd(20) + String(bytes.length).padStart(10) + String(packed).padStart(10));
}
console.log('  ' + 'total'.padEnd(20) + String(raw).padStart(10) + String(gzip).padStart(10));

const profile = fs.mkdtempSync('/tmp/kestravon-figures-');
const browser = await puppeteer.launch({
  executablePath: chromium, headless: 'new', userDataDir: profile,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
         '--disable-gpu-compositing'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1200, height: 700});
  page.on('pageerror', (e) => console.error('page error: ' + e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.kestravon && kestravon.state !== 'loading', {timeout: 120000});
  const state = await page.evaluate(() => kestravon.state);
  if (state !== 'running') fail('the game did not start (' + state + ')');
  await page.waitForFunction(() => kestravon.frames() >= 1, {timeout: 120000, polling: 'raf'});
  const times = await page.evaluate(() => ({
    title: performance.now(),
    running: kestravon.runningAt,
    renderer: (() => {
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
    })(),
  }));
  console.log('WebGL renderer: ' + times.renderer);
  console.log('navigation to the game running: ' + times.running.toFixed(0) + ' ms; to the title shown: ' +
              times.title.toFixed(0) + ' ms');

  const views = ['chase', 'first person', 'side'];
  console.log('stage 2, ' + framesPerView + ' running frames a view      median     p99     max  >16.7ms  frames/s');
  for (let view = 0; view < 3; ++view) {
    const started = await page.evaluate((v, n) => {
      kestravon.state = 'running';
      return Module._kestravon_bench(2, v, n);
    }, view, framesPerView);
    if (started !== 0) fail('the benchmark could not start');
    // Frames shown: the game frames the page ran over the wall time, from the
    // first running frame on.
    await page.waitForFunction(() => Module._kestravon_bench_times(0, 0) >= 1, {timeout: 120000, polling: 50});
    const begin = await page.evaluate(() => ({frames: kestravon.frames(), at: performance.now()}));
    await page.waitForFunction(() => kestravon.state === 'bench-done', {timeout: 600000, polling: 200});
    const end = await page.evaluate(() => ({frames: kestravon.frames(), at: performance.now()}));
    const costs = await page.evaluate((n) => {
      const buffer = Module._malloc(n * 8);
      const count = Module._kestravon_bench_times(buffer, n);
      const out = Array.from(new Float64Array(Module.HEAPU8.buffer, buffer, count));
      Module._free(buffer);
      return out;
    }, framesPerView);
    if (costs.length < framesPerView) fail('the benchmark timed ' + costs.length + ' frames');
    costs.sort((a, b) => a - b);
    const at = (q) => costs[Math.min(costs.length - 1, Math.floor(q * costs.length))];
    const over = costs.filter((t) => t > 1000 / 60).length;
    const fps = (end.frames - begin.frames) * 1000 / (end.at - begin.at);
    console.log('  ' + views[view].padEnd(44) + at(0.5).toFixed(2).padStart(8) + at(0.99).toFixed(2).padStart(8) +
                costs[costs.length - 1].toFixed(2).padStart(8) + String(over).padStart(9) + fps.toFixed(1).padStart(10));
  }

  // ---- WebGL calls per frame, counted (one tab at a time: the first goes)
  await page.close();
  const counted = await browser.newPage();
  await counted.evaluateOnNewDocument(() => {
    const proto = WebGL2RenderingContext.prototype;
    window.glCalls = {all: 0, draws: 0};
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (!d || typeof d.value !== 'function' || name === 'constructor') continue;
      const original = d.value;
      const draw = name.startsWith('draw');
      proto[name] = function (...a) {
        ++window.glCalls.all;
        if (draw) ++window.glCalls.draws;
        return original.apply(this, a);
      };
    }
  });
  await counted.goto(url);
  await counted.waitForFunction(() => window.kestravon && kestravon.state === 'running', {timeout: 120000});
  console.log('stage 2, WebGL calls per running frame    all   draws');
  for (let view = 0; view < 3; ++view) {
    await counted.evaluate((v) => { kestravon.state = 'running'; Module._kestravon_bench(2, v, 240); }, view);
    await counted.waitForFunction(() => Module._kestravon_bench_times(0, 0) >= 120, {timeout: 300000, polling: 50});
    const a = await counted.evaluate(() => ({calls: {...glCalls}, frames: kestravon.frames()}));
    await counted.waitForFunction(() => kestravon.state === 'bench-done', {timeout: 300000, polling: 100});
    const b = await counted.evaluate(() => ({calls: {...glCalls}, frames: kestravon.frames()}));
    const frames = b.frames - a.frames;
    if (frames <= 0) fail('no frames counted');
    console.log('  ' + views[view].padEnd(38) + ((b.calls.all - a.calls.all) / frames).toFixed(1).padStart(7) +
                ((b.calls.draws - a.calls.draws) / frames).toFixed(1).padStart(8));
  }
} finally {
  await browser.close();
  fs.rmSync(profile, {recursive: true, force: true});
}
