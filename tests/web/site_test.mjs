// The site as a phone gets it, in headless Chromium: what travels before the
// title on a slow line, the music the browser decodes against the WAV it was
// made from, playing with the network off after one visit, and a new build
// that replaces the old one whole.
//   node site_test.mjs --site DIR --data DATA_DIR [--chromium PATH]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';
import * as web from './support.mjs';

const {site, chromium, data} = web.options();
let server;
const folders = [];

before(async () => {
  server = await web.serve(site);
});

after(() => {
  server?.close();
  for (const folder of folders) fs.rmSync(folder, {recursive: true, force: true});
});

function folder(what) {
  const made = web.temporaryFolder(what);
  folders.push(made);
  return made;
}

// A phone's line: 10 Mbit/s down, 40 ms each way.
const PHONE_LINE = {offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 5e6 / 8};
const BEFORE_TITLE_LIMIT = 2.5e6;

test('at most 2.5 MB travel before the title, on a phone\'s line', async () => {
  const own = await web.serve(site);
  const browser = await web.launch(chromium, {profile: folder('profile')});
  try {
    const page = await web.newPage(browser);
    const cdp = await page.target().createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', PHONE_LINE);
    const started = Date.now();
    await page.goto(own.url);
    await page.waitForFunction(() => window.kestravon && (kestravon.frames() > 0 || kestravon.state !== 'loading'),
                               {polling: 10, timeout: 120000});
    const bytes = own.sent();
    const seconds = (Date.now() - started) / 1000;
    assert.equal(await page.evaluate(() => kestravon.state), 'running');
    console.log(`before the title: ${bytes} bytes in ${seconds.toFixed(2)} s`);
    assert.ok(bytes <= BEFORE_TITLE_LIMIT,
              `${bytes} bytes before the title: ${[...own.hits.keys()].join(', ')}`);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
    own.close();
  }
});

test('the title shows before the music has come; the music plays once it is there', async () => {
  const own = await web.serve(site);
  const browser = await web.launch(chromium, {profile: folder('profile')});
  try {
    const page = await web.newPage(browser);
    await page.setViewport({width: 1280, height: 960});
    // The music's answer is held back until the title has been seen.
    const held = [];
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.endsWith('/reflectable.opus')) held.push(request);
      else request.continue();
    });
    await page.goto(own.url);
    // A page that waits for the music never leaves 'loading': bounded here.
    await page.waitForFunction(() => window.kestravon && kestravon.state !== 'loading', {polling: 50, timeout: 120000});
    assert.equal(await page.evaluate(() => kestravon.state), 'running');
    await web.runTo(page, 150);
    const logo = web.count(await web.picture(page), [250, 240, 950, 330], web.isWhite);
    assert.ok(logo > 3000, `white in the logo's band: ${logo}`);
    assert.equal(held.length, 1, 'the music was not asked for');
    assert.equal(await page.evaluate(() => kestravon.sounds['DATA/reflectable.wav']), 'coming');
    assert.equal(await page.evaluate(() => kestravon.musicState()), -1);

    await held[0].continue();
    await page.waitForFunction(() => kestravon.sounds['DATA/reflectable.wav'] !== 'coming',
                               {polling: 50, timeout: 120000});
    assert.equal(await page.evaluate(() => kestravon.sounds['DATA/reflectable.wav']), 'arrived');
    // Started at once, or (without a key or tap yet) waiting for the first.
    assert.ok([1, 2].includes(await page.evaluate(() => kestravon.musicState())));
    await page.mouse.click(640, 40);   // beside the picture and its buttons
    let state = -1;
    for (let i = 0; i < 60 && state !== 2; ++i) {
      await web.runFor(page, 5);
      state = await page.evaluate(() => kestravon.musicState());
    }
    assert.equal(state, 2, 'the music does not sound after a tap');
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
    own.close();
  }
});

test('a sound that never comes is told once, and the game plays on', async () => {
  const own = await web.serve(site);
  const browser = await web.launch(chromium, {profile: folder('profile')});
  try {
    const page = await web.newPage(browser);
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.endsWith('/reflectable.opus')) request.respond({status: 404, body: ''});
      else request.continue();
    });
    await page.goto(own.url);
    assert.equal(await web.waitForState(page, 'running'), 'running');
    await page.waitForFunction(() => kestravon.sounds['DATA/reflectable.wav'] === 'lost',
                               {polling: 50, timeout: 120000});
    await web.runFor(page, 60);
    assert.equal(await page.evaluate(() => kestravon.state), 'running');
    assert.equal(await page.evaluate(() => kestravon.musicState()), -1);
    const told = await page.$eval('#message', (m) => m.textContent);
    assert.equal(told.split('DATA/reflectable.wav').length - 1, 1, told);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
    own.close();
  }
});

// A 16-bit WAV's samples per channel.
function samples(bytes) {
  let at = 12, channels = 0, rate = 0, pcm = null;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('latin1', at, at + 4), size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      channels = bytes.readUInt16LE(at + 10);
      rate = bytes.readUInt32LE(at + 12);
    } else if (id === 'data') {
      pcm = bytes.subarray(at + 8, at + 8 + size);
    }
    at += 8 + size + (size & 1);
  }
  const frames = pcm.length / (2 * channels);
  const planes = Array.from({length: channels}, (_, c) =>
    Float64Array.from({length: frames}, (_, i) => pcm.readInt16LE((i * channels + c) * 2) / 32768));
  return {rate, channels, frames, planes};
}

const rms = (plane) => Math.sqrt(plane.reduce((sum, v) => sum + v * v, 0) / plane.length);
// The largest step from one sample to the next, across the loop's seam.
const seamStep = (plane) => Math.abs(plane[0] - plane[plane.length - 1]);
const typicalStep = (plane) => {
  const steps = [];
  for (let i = 1; i < plane.length; i += 97) steps.push(Math.abs(plane[i] - plane[i - 1]));
  steps.sort((a, b) => a - b);
  return steps[Math.floor(steps.length * 0.99)];
};

test('the decoded music has the WAV\'s length and level, and loops without a click', {skip: !data && 'no --data'}, async () => {
  const browser = await web.launch(chromium, {profile: folder('profile')});
  try {
    const page = await web.start(browser, server.url);
    await page.waitForFunction(() => Object.values(kestravon.sounds).every((s) => s === 'arrived'),
                               {polling: 50, timeout: 120000});
    const list = await page.evaluate(async () => (await fetch('sounds.json')).json());
    assert.ok(list.some((sound) => sound.wav === 'DATA/reflectable.wav'), 'the music does not travel compressed');
    for (const sound of list) {
      const decoded = samples(Buffer.from(await page.evaluate(
        (name) => Array.from(Module.FS.readFile('/' + name)), sound.wav)));
      const source = samples(fs.readFileSync(path.join(data, path.basename(sound.wav))));
      assert.deepEqual([decoded.rate, decoded.channels, decoded.frames], [source.rate, source.channels, source.frames],
                       sound.wav);
      for (let c = 0; c < source.channels; ++c) {
        const dB = 20 * Math.log10(rms(decoded.planes[c]) / rms(source.planes[c]));
        assert.ok(Math.abs(dB) < 0.5, `${sound.wav} channel ${c}: ${dB.toFixed(2)} dB off`);
        if (sound.wav === 'DATA/reflectable.wav') {
          console.log(`music channel ${c}: level ${dB.toFixed(3)} dB, seam step ${seamStep(decoded.planes[c]).toFixed(4)} ` +
                      `(source ${seamStep(source.planes[c]).toFixed(4)}, 99 % of steps below ${typicalStep(decoded.planes[c]).toFixed(4)})`);
          assert.ok(seamStep(decoded.planes[c]) <= Math.max(2 * seamStep(source.planes[c]), typicalStep(decoded.planes[c])),
                    `a click where the music loops, channel ${c}`);
        }
      }
    }
  } finally {
    await browser.close();
  }
});

// Every answer a page got names one site folder: the one expected.
function oneSite(page) {
  const tags = new Set();
  page.on('response', (response) => {
    const tag = response.headers()['x-kestravon-site'];
    if (tag) tags.add(tag);
  });
  return tags;
}

const workerReady = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.ready;
  return registration.active.scriptURL;
});

test('after one visit the game starts and plays with the network off, its records kept', async () => {
  const own = await web.serve(site);
  const browser = await web.launch(chromium, {profile: folder('profile')});
  try {
    let page = await web.start(browser, own.url);
    await workerReady(page);
    await web.runTo(page, 30);
    await page.close();   // the run is written: play count 1

    page = await browser.newPage();
    const cdp = await page.target().createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
    own.close();
    const asked = own.hits.size;
    await page.goto(own.url);
    assert.equal(await web.waitForState(page, 'running'), 'running');
    assert.ok(await web.runTo(page, 60) >= 60);
    assert.equal(web.readSave(await web.stored(page, web.SAVE_NAME)).playCount, 1);
    assert.equal(own.hits.size, asked, 'the offline page reached the server');
  } finally {
    await browser.close();
    own.close();
  }
});

test('a new build takes over at the next start, whole; a board\'s answers are never kept', async () => {
  // Build B: the same files, its page and worker changed as a new build's are.
  const second = folder('second-build');
  fs.cpSync(site, second, {recursive: true});
  fs.appendFileSync(path.join(second, 'index.html'), '<!-- the next build -->\n');
  const worker = path.join(second, 'sw.js');
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/const BUILD = '[^']*'/, "const BUILD = 'next'"));

  const own = await web.serve(site, 'first');
  const browser = await web.launch(chromium, {profile: folder('profile')});
  try {
    let page = await web.start(browser, own.url);
    await workerReady(page);
    await page.close();

    // The first build's worker serves this start whole, while the next
    // build's is made ready beside it.
    own.setSite(second, 'next');
    page = await browser.newPage();
    let tags = oneSite(page);
    await page.goto(own.url);
    assert.equal(await web.waitForState(page, 'running'), 'running');
    assert.deepEqual([...tags], ['first']);
    await page.waitForFunction(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration && registration.waiting !== null;
    }, {polling: 100, timeout: 60000});
    // A board's answers go to the server every time.
    const before = own.hits.get('/api/ranking') || 0;
    await page.evaluate(async () => { await fetch('api/ranking'); await fetch('api/ranking'); });
    assert.equal(own.hits.get('/api/ranking') - before, 2);
    await page.close();

    page = await browser.newPage();
    tags = oneSite(page);
    await page.goto(own.url);
    assert.equal(await web.waitForState(page, 'running'), 'running');
    assert.deepEqual([...tags], ['next']);
    assert.match(await page.content(), /the next build/);
    assert.deepEqual(await page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('kestravon-'))),
                     ['kestravon-next']);
  } finally {
    await browser.close();
    own.close();
  }
});
