// What the browser tests share: the site served on 127.0.0.1, headless
// Chromium through puppeteer-core, game frames counted and held still, the
// picture read back from screenshots, downloads, and the game's file formats.
//
// Every wait counts the game's own frames (window.kestravon.frames()), never
// seconds: Chromium's frame rate here swings with the machine's load. The
// time limits below only stop a test that would otherwise hang.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

// The record names and the save's size as the site's record store has them
// (the build fills them in from the game's definitions).
const siteArg = process.argv.indexOf('--site');
const siteDir = siteArg >= 0 ? process.argv[siteArg + 1] : process.env.KESTRAVON_SITE;
const store = {performance};
vm.runInNewContext(fs.readFileSync(path.join(siteDir ?? '.', 'records.js'), 'utf8'), store);
export const records = store.KestravonRecords;

export const SCAN = {enter: 28, leftShift: 42, v: 47, space: 57, f1: 59};
// The version is defined once, by the project's CMakeLists.txt.
const VERSION = fs.readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8')
  .match(/project\(kestravon VERSION ([0-9.]+)/)[1];
export const TITLE = `KESTRAVON バージョン情報：${VERSION}`;
export const SAVE_NAME = records.SAVE;
export const BOARD_NAME = records.BOARD;
export const SAVE_BYTES = records.SAVE_BYTES;
const HANG = 20 * 60 * 1000;   // a game that stops running frames

// --site DIR (the unpacked site) and --chromium PATH from the command line.
export function options() {
  const args = process.argv.slice(2);
  const value = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
  };
  const site = value('--site', process.env.KESTRAVON_SITE);
  if (!site || !fs.existsSync(path.join(site, 'index.html')))
    throw new Error('no site to serve: --site DIR (a folder holding index.html)');
  const data = value('--data', null);
  return {site: path.resolve(site), chromium: value('--chromium', '/usr/bin/chromium'),
          data: data && path.resolve(data)};
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.opus': 'audio/ogg',
  '.data': 'application/octet-stream', '.png': 'image/png',
};

// The site's files on 127.0.0.1 at a free port; nothing outside the folder.
// setSite(dir, tag) serves another folder from then on; every answer names
// the folder's tag (X-Kestravon-Site), `hits` counts the paths asked for and
// sent() the bytes of the files sent so far.
export async function serve(site, tag = 'site') {
  let root = site, rootTag = tag;
  const hits = new Map();
  let sent = 0;
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    hits.set(name, (hits.get(name) || 0) + 1);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, {'X-Kestravon-Site': rootTag}).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Content-Length': fs.statSync(file).size,
      'Cache-Control': 'no-store',
      'X-Kestravon-Site': rootTag,
    });
    const stream = fs.createReadStream(file);
    stream.on('data', (chunk) => { sent += chunk.length; });
    stream.pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`, hits, sent: () => sent,
    setSite(dir, newTag) { root = path.resolve(dir); rootTag = newTag; },
    close: () => { server.closeAllConnections(); server.close(); },
  };
}

export function temporaryFolder(what) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `kestravon-web-${what}-`));
}

// Headless Chromium with software WebGL 2 and a profile of its own (kept
// between launches when one is given), downloads into `downloads`.
export async function launch(chromium, {profile, downloads, args = []} = {}) {
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    // Longer than any wait of the tests: theirs say what they waited for.
    protocolTimeout: HANG + 60000,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
           '--disable-gpu-compositing', ...args],
  });
  if (downloads) {
    // On the browser's own session: a page's setting goes when any page closes.
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior',
                       {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
  }
  return browser;
}

// A new tab on the site with the picture about 1200 CSS pixels wide. Page
// errors are collected for the test to check. The game is held still as soon
// as it runs (at its first frame or the one before), so that every test
// starts counting from there.
//   touch: the page is a touch screen's;
//   clock: the page's clock stands still at these milliseconds since 1970,
//          which seed the game's course, so it is known.
// A new tab whose script errors are gathered in page.errors.
export async function newPage(browser) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  return page;
}

export async function open(browser, url, {touch = false, clock = null} = {}) {
  const page = await newPage(browser);
  await page.setViewport({width: 1280, height: 960, hasTouch: touch});
  if (clock !== null) await page.evaluateOnNewDocument((ms) => { Date.now = () => ms; }, clock);
  await page.evaluateOnNewDocument(() => {
    const watch = () => {
      if (window.kestravon && ['running', 'watching'].includes(kestravon.state) && window.Module && Module.pauseMainLoop)
        Module.pauseMainLoop();
      else if (!window.kestravon || kestravon.state === 'loading')
        requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await page.goto(url);
  return page;
}

// A tab on the site with the game running in it (held at its start). A tab
// closed just before may hold the game a moment longer: the page waits for it.
export async function start(browser, url, options = {}) {
  const page = await open(browser, url, options);
  const state = await waitForState(page, 'running');
  if (state !== 'running') throw new Error(`the game is not running in the new tab (${state})`);
  return page;
}

// Waits for the page's game to be in one of the `wanted` states, or in one it
// never leaves by itself (failed, refused, unsupported); returns the state.
export async function waitForState(page, wanted) {
  const until = [].concat(wanted, 'failed', 'refused', 'unsupported');
  // A page that reloads itself (a new start) loses the wait with its document.
  for (;;) {
    try {
      await page.waitForFunction((w) => window.kestravon && w.includes(kestravon.state),
                                 {timeout: HANG, polling: 50}, until);
      return await page.evaluate(() => kestravon.state);
    } catch (e) {
      if (!/context was destroyed|navigat/i.test(e.message)) throw e;
    }
  }
}

export const frames = (page) => page.evaluate(() => kestravon.frames());

// Lets the game run until it has run `n` frames in all, then holds it still
// (its main loop paused) so that keys, screenshots and reads all meet the same
// frame. Returns the frame count it stopped at (n, or one more).
export async function runTo(page, n) {
  return page.evaluate((target) => new Promise((resolve, reject) => {
    const started = performance.now();
    const tick = () => {
      if (kestravon.frames() >= target) {
        Module.pauseMainLoop();
        resolve(kestravon.frames());
      } else if (kestravon.state !== 'running' && kestravon.state !== 'watching') {
        reject(new Error('the game stopped running (' + kestravon.state + ') at frame ' + kestravon.frames()));
      } else if (performance.now() - started > 20 * 60 * 1000) {
        reject(new Error('no frame ' + target + ' (at ' + kestravon.frames() + ')'));
      } else {
        requestAnimationFrame(tick);
      }
    };
    Module.resumeMainLoop();
    tick();
  }), n);
}

// Runs `n` more frames from where the game stands, and holds it still again.
export async function runFor(page, n) {
  return runTo(page, (await frames(page)) + n);
}

export const resume = (page) => page.evaluate(() => Module.resumeMainLoop());

// ---- the page's life

// The page's window minimised (the page is hidden) or shown again, through
// the DevTools protocol; resolves once the page says it is so.
export async function minimise(page, minimised = true) {
  const session = await page.target().createCDPSession();
  const {windowId} = await session.send('Browser.getWindowForTarget');
  await session.send('Browser.setWindowBounds', {windowId, bounds: {windowState: minimised ? 'minimized' : 'normal'}});
  if (!minimised) await page.bringToFront();
  await page.waitForFunction((hidden) => document.hidden === hidden, {polling: 50, timeout: 60000}, minimised);
  await session.detach();
}

// Resolves once every write of the page's record store is on disk.
export async function durable(page) {
  await page.waitForFunction(() => kestravon.records.pending === 0 && kestravon.records.durable > 0,
                             {polling: 20, timeout: 60000});
}

// The browser ended at once, as a phone ends it or as a crash does: no
// pagehide, no orderly shutdown of its storage.
export async function kill(browser) {
  const child = browser.process();
  const gone = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGKILL');
  await gone;
  browser.disconnect();
}

// A record file as the page's store holds it (null when it holds none).
export async function stored(page, name) {
  const bytes = await page.evaluate((n) => {
    const b = KestravonRecords.read(n);
    return b ? Array.from(b) : null;
  }, name);
  return bytes ? Buffer.from(bytes) : null;
}

// ---- pictures

// A PNG's pixels as {width, height, rgba}: 8-bit RGB or RGBA, not interlaced
// (what Chromium's screenshots are).
export function decodePng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0)
        throw new Error(`PNG layout not read here (depth ${depth}, colour ${colour}, interlace ${interlace})`);
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up[i];
      const c = i >= channels ? up[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = (line[i] + predicted) & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0, j = 0; i < width * height; ++i, j += channels) {
    rgba[i * 4] = rows[j];
    rgba[i * 4 + 1] = rows[j + 1];
    rgba[i * 4 + 2] = rows[j + 2];
    rgba[i * 4 + 3] = channels === 4 ? rows[j + 3] : 255;
  }
  return {width, height, rgba};
}

// The game's picture as shown in the page, read back from a screenshot of the
// canvas and scaled to game pixels (1200 × 600): pixel(x, y) → [r, g, b].
export async function picture(page) {
  const canvas = await page.$('#canvas');
  const box = await canvas.boundingBox();
  const shot = decodePng(Buffer.from(await page.screenshot({
    clip: {x: box.x, y: box.y, width: box.width, height: box.height}, type: 'png',
  })));
  const sx = shot.width / 1200, sy = shot.height / 600;
  return {
    shot,
    pixel(x, y) {
      const px = Math.min(shot.width - 1, Math.floor((x + 0.5) * sx));
      const py = Math.min(shot.height - 1, Math.floor((y + 0.5) * sy));
      const i = (py * shot.width + px) * 4;
      return [shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]];
    },
  };
}

// How many pixels of the rectangle [x0, x1) × [y0, y1) (game pixels) pass `test`.
export function count(pic, [x0, y0, x1, y1], test) {
  let n = 0;
  for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) if (test(pic.pixel(x, y))) ++n;
  return n;
}

export const isWhite = ([r, g, b]) => r > 200 && g > 200 && b > 200;
export const isYellow = ([r, g, b]) => r > 200 && g > 200 && b < 90;
export const isCyan = ([r, g, b]) => r < 90 && g > 200 && b > 200;
// The trail's green (0, 255, 0) at alpha 200 over a dark picture.
export const isTrailGreen = ([r, g, b]) => g > 120 && r < 100 && b < 100;

// ---- downloads and files

// Waits for a finished download `name` in `folder` (Chromium writes it under
// another name until it is whole) and returns its bytes.
export async function downloaded(folder, name, limit = 60000) {
  const file = path.join(folder, name);
  for (let waited = 0; waited < limit; waited += 100) {
    if (fs.existsSync(file)) return fs.readFileSync(file);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no download ${name} in ${folder}: ${fs.readdirSync(folder).join(', ') || 'nothing'}`);
}

// Clicks a download link of the page and returns the file's bytes; the
// folder is emptied of an earlier file of that name first.
export async function download(page, folder, linkId, name) {
  fs.rmSync(path.join(folder, name), {force: true});
  await page.click('#' + linkId);
  return downloaded(folder, name);
}

// The save record's fields (little-endian doubles and integers, 240 bytes).
export function readSave(bytes) {
  if (bytes.length !== SAVE_BYTES) throw new Error(`a save of ${bytes.length} bytes`);
  const doubles = (at, n) => Array.from({length: n}, (_, i) => bytes.readDoubleLE(at + 8 * i));
  return {
    totalHighScore: bytes.readDoubleLE(0),
    stageHighScore: doubles(8, 10),
    stageBestDistance: doubles(88, 10),
    playCount: bytes.readInt32LE(168),
  };
}

// The score board's entries, decoded from Shift-JIS: each begins with an
// empty line and a header line "-----N回目-----Y年M月D日h時m分s秒", then one line
// per stage and the run total. Every line ends in CR LF, and nothing else does.
export function boardEntries(bytes) {
  const text = new TextDecoder('shift_jis', {fatal: true}).decode(bytes);
  if (/\r(?!\n)|(?<!\r)\n/.test(text)) throw new Error('a line end other than CR LF');
  const entries = [];
  const pattern = /\r\n\r\n-----(\d+)回目-----(\d+)年(\d+)月(\d+)日(\d+)時(\d+)分(\d+)秒((?:\r\nステージ\d:[^\r]*){4})\r\n総合スコア:(\d+)([^\r]*)/gy;
  let match, end = 0;
  while ((match = pattern.exec(text)) !== null) {
    entries.push({
      playCount: Number(match[1]),
      date: match.slice(2, 8).map(Number),
      stages: match[8].split('\r\n').slice(1),
      total: Number(match[9]),
      totalMarker: match[10],
    });
    end = pattern.lastIndex;
  }
  if (end !== text.length) throw new Error('the board does not read as whole entries from byte ' + end);
  return entries;
}

// A 24-bit bottom-up BMP: its header fields and pixel(x, y) → [r, g, b].
export function readBmp(bytes) {
  const header = {
    magic: bytes.toString('latin1', 0, 2), size: bytes.readUInt32LE(2), offset: bytes.readUInt32LE(10),
    infoSize: bytes.readUInt32LE(14), width: bytes.readInt32LE(18), height: bytes.readInt32LE(22),
    planes: bytes.readUInt16LE(26), bits: bytes.readUInt16LE(28), compression: bytes.readUInt32LE(30),
  };
  const stride = Math.ceil(header.width * 3 / 4) * 4;
  return {
    ...header,
    pixel(x, y) {
      const i = header.offset + (header.height - 1 - y) * stride + x * 3;
      return [bytes[i + 2], bytes[i + 1], bytes[i]];
    },
  };
}

// The light trail's path near its head, in the side view: the rightmost
// column with a few pixels of trail green is the head; the mean height of the
// green in a few columns is where the path passes there (the ribbon is
// symmetric about it).
// Returns {head, nearY, backY}: the path's screen y just behind the head and
// `back` pixels further back, or null where no trail shows.
export function trailNearHead(pic, back = 40) {
  let head = -1;
  for (let x = 1199; x >= 0 && head < 0; --x) {
    let n = 0;
    for (let y = 0; y < 600; ++y) if (isTrailGreen(pic.pixel(x, y))) ++n;
    if (n >= 3) head = x;
  }
  if (head < back + 12) return null;
  const meanY = (x0, x1) => {
    let sum = 0, n = 0;
    for (let x = x0; x < x1; ++x)
      for (let y = 0; y < 600; ++y) if (isTrailGreen(pic.pixel(x, y))) { sum += y; ++n; }
    return n > 0 ? sum / n : NaN;
  };
  return {head, nearY: meanY(head - 12, head - 4), backY: meanY(head - back - 8, head - back)};
}

// ---- runs

// A short run with real key events: Enter on the title, the countdown, then
// Space held and let go in turn for `taps` times. The game is held still at
// the end; returns its frame count.
export async function playShortRun(page, taps = 4) {
  await runTo(page, (await frames(page)) + 2);
  await page.keyboard.down('Enter');
  await runFor(page, 2);
  await page.keyboard.up('Enter');
  await runFor(page, 61 + 181);
  for (let i = 0; i < taps; ++i) {
    await page.keyboard.down('Space');
    await runFor(page, 12);
    await page.keyboard.up('Space');
    await runFor(page, 18);
  }
  return frames(page);
}

// Everything the page's origin keeps: localStorage and the record store's
// IndexedDB, as text, to compare before and after.
export async function storageSnapshot(page) {
  return page.evaluate(async () => {
    const local = {};
    for (let i = 0; i < localStorage.length; ++i) local[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
    const databases = indexedDB.databases ? await indexedDB.databases() : [];
    const disk = {};
    for (const {name} of databases) {
      disk[name] = await new Promise((resolve, reject) => {
        const open = indexedDB.open(name);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const stores = Array.from(db.objectStoreNames);
          const out = {};
          if (stores.length === 0) { db.close(); resolve(out); return; }
          const t = db.transaction(stores, 'readonly');
          for (const store of stores) {
            const all = t.objectStore(store).getAll();
            all.onsuccess = () => {
              out[store] = all.result.map((e) => JSON.stringify({...e, bytes: e.bytes ? Array.from(e.bytes) : e.bytes}));
            };
          }
          t.oncomplete = () => { db.close(); resolve(out); };
        };
      });
    }
    return JSON.stringify({local, disk});
  });
}

// The stored runs' names, oldest first.
export const runNames = (page) => page.evaluate(() => KestravonRecords.runNames());

// The native replay tool's verdict on a run file's bytes: {code, verdict}.
export function verifyRun(replay, bytes) {
  const folder = temporaryFolder('verify');
  const file = path.join(folder, 'run.krun');
  fs.writeFileSync(file, bytes);
  const done = spawnSync(replay, ['--verify', file], {encoding: 'utf8'});
  fs.rmSync(folder, {recursive: true, force: true});
  let verdict = null;
  try { verdict = JSON.parse(done.stdout); } catch (e) { verdict = null; }
  return {code: done.status, verdict, errors: done.stderr};
}

// Pixels that differ between two pictures read back from the page (of 1200 × 600).
export function differingPixels(a, b) {
  let n = 0;
  for (let y = 0; y < 600; y += 2)
    for (let x = 0; x < 1200; x += 2) {
      const p = a.pixel(x, y), q = b.pixel(x, y);
      if (Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]) > 24) ++n;
    }
  return n;
}
