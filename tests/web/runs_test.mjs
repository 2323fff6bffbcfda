// Runs in the browser: a run played with real keys is kept in the record
// store (one file however often the page is hidden), verifies with the native
// replay tool to its board entry's total, is listed and downloadable, and
// its link shows after the run with Share; the link watches it in a fresh
// page, frame for frame, writing nothing, beside a player's tab; a damaged
// link is refused; "Race this run"; today's course; the best 20 and last 50.
//   node runs_test.mjs --site DIR --replay NATIVE_KESTRAVON_REPLAY [--chromium PATH]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {after, before, test} from 'node:test';
import * as web from './support.mjs';

const {site, chromium} = web.options();
const replayArg = process.argv.indexOf('--replay');
const replay = replayArg >= 0 ? process.argv[replayArg + 1] : null;
if (!replay || !fs.existsSync(replay)) throw new Error('--replay: the native kestravon-replay is needed');

let server, browser, downloads, profile;
before(async () => {
  server = await web.serve(site);
  downloads = web.temporaryFolder('downloads');
  profile = web.temporaryFolder('profile');
  browser = await web.launch(chromium, {profile, downloads});
});
after(async () => {
  await browser?.close();
  server?.close();
  for (const folder of [downloads, profile]) if (folder) fs.rmSync(folder, {recursive: true, force: true});
});

// What the run played in the first test left: its bytes, its link and the
// pictures of the played frames.
const played = {bytes: null, link: null, pictures: new Map()};

test('a run played with real keys is kept once, verifies to its board entry, and its link shows after it',
     async (t) => {
  const page = await web.start(browser, server.url);
  t.after(() => page.close());
  assert.deepEqual(await web.runNames(page), [], 'a new browser keeps no runs');
  assert.equal(await page.$eval('#runs', (e) => e.textContent.includes('the best 20 by total and the last 50')), true);

  // Pictures of the played frames, by the frame the game was held at.
  const picture = async (n) => {
    const at = await web.runTo(page, n);
    played.pictures.set(at, await web.picture(page));
  };
  await picture(150);
  await picture(await web.playShortRun(page, 3));
  // Hidden: a checkpoint keeps the run so far.
  await web.minimise(page);
  await web.durable(page);
  const atHide = await web.runNames(page);
  assert.equal(atHide.length, 1, `one run file at the hide: ${atHide}`);
  await web.minimise(page, false);
  await web.runFor(page, 5);
  await page.keyboard.down('Space');
  await picture((await web.frames(page)) + 30);
  await page.keyboard.up('Space');
  await picture((await web.frames(page)) + 10);
  // Frames beyond the last picture: a watched run's last frame ends it.
  await web.runFor(page, 20);
  // The session's end, as a closed tab ends it.
  await page.evaluate(() => Module._kestravon_close());
  assert.equal(await web.waitForState(page, 'closed'), 'closed');
  await web.durable(page);

  const names = await web.runNames(page);
  assert.equal(names.length, 1, `the hide and the close leave one run file: ${names}`);
  assert.match(names[0], /^runs\/\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_-?\d+\.krun$/);
  const bytes = await web.stored(page, names[0]);
  const {code, verdict, errors} = web.verifyRun(replay, bytes);
  assert.equal(code, 0, `the kept run verifies: ${errors}`);
  const entries = web.boardEntries(await web.stored(page, web.BOARD_NAME));
  assert.equal(entries.length, 1);
  assert.equal(verdict.total, entries[0].total, 'the run total is the board entry\'s');
  assert.equal(names[0].match(/_(-?\d+)\.krun$/)[1], String(entries[0].total), 'the file is named after it');
  assert.ok(verdict.frames > 400, `frames: ${verdict.frames}`);
  assert.equal(verdict.daily, null);

  // The link after the run is the run's bytes on this page's address.
  const link = await page.$eval('#run-link', (a) => [a.href, a.textContent, a.closest('[hidden]') === null]);
  assert.equal(link[0], server.url + 'index.html#run=' + bytes.toString('base64url'));
  assert.equal(link[1], link[0], 'the plain link is shown');
  assert.ok(link[2], 'the link is shown');
  assert.ok(link[0].length < 8000, `a link of ${link[0].length} characters`);
  played.bytes = bytes;
  played.link = link[0];

  // Share: the Web Share API where there is one, the clipboard otherwise.
  const shared = await page.evaluate(async () => {
    const got = [];
    if (typeof navigator.share === 'function') {
      navigator.share = (data) => { got.push(data.url); return Promise.resolve(); };
    } else {
      Object.defineProperty(navigator, 'clipboard', {value: {writeText: (text) => { got.push(text); return Promise.resolve(); }}});
    }
    document.getElementById('share').click();
    await new Promise((resolve) => setTimeout(resolve, 50));
    return got;
  });
  assert.deepEqual(shared, [link[0]]);

  // Listed, downloadable, byte for byte.
  const file = names[0].slice('runs/'.length);
  fs.rmSync(`${downloads}/${file}`, {force: true});
  await page.click('#run-list a.download-run');
  assert.deepEqual(await web.downloaded(downloads, file), bytes);
  assert.equal(await page.$eval('#run-list a.watch-run', (a) => a.href), link[0]);
  assert.deepEqual(page.errors, []);
});

test('the run\'s link watches it in a fresh page, frame for frame, to its end, writing nothing, beside a game',
     async (t) => {
  assert.ok(played.link, 'the run of the first test');
  // A player's tab holds the game; the watcher neither waits for it nor keeps it out.
  const player = await web.start(browser, server.url);
  t.after(() => player.close());
  // Put behind another tab, the player's game writes its checkpoint first.
  const probe = await web.open(browser, server.url + 'sounds.json');
  t.after(() => probe.close());
  await player.waitForFunction(() => document.hidden, {polling: 50, timeout: 60000});
  await web.durable(player);
  const before = await web.storageSnapshot(player);

  const watcher = await web.open(browser, played.link);
  t.after(() => watcher.close());
  assert.equal(await web.waitForState(watcher, 'watching'), 'watching');
  for (const n of [...played.pictures.keys()].sort((a, b) => a - b)) {
    assert.equal(await web.runTo(watcher, n), n);
    const shown = await web.picture(watcher);
    const differ = web.differingPixels(shown, played.pictures.get(n));
    assert.ok(differ < 200, `frame ${n}: ${differ} of 180000 pixels differ from the played run's`);
  }
  await web.resume(watcher);
  assert.equal(await web.waitForState(watcher, ['watched', 'watch-stopped']), 'watched');
  const end = await watcher.$eval('#notice', (e) => e.textContent);
  assert.match(end, /The run ended/);
  assert.equal(await watcher.$eval('#race-run', (a) => a.href), played.link.replace('#run=', '#race='));
  assert.ok(await watcher.$('#notice #play'), 'a normal game is offered');
  assert.equal(await web.storageSnapshot(watcher), before, 'watching wrote nothing to the storage');
  // The player's tab plays on when it is shown again.
  await player.bringToFront();
  await player.waitForFunction(() => !document.hidden, {polling: 50, timeout: 60000});
  await web.runFor(player, 5);
  assert.equal(await player.evaluate(() => kestravon.state), 'running');
  assert.deepEqual(watcher.errors, []);
});

test('watching keeps no game out, and the window\'s keys act: P pauses, the Right arrow runs 4x, Esc ends it', async (t) => {
  assert.ok(played.link, 'the run of the first test');
  const page = await web.open(browser, played.link);
  t.after(() => page.close());
  assert.equal(await web.waitForState(page, 'watching'), 'watching');
  // A game opened while a run is watched is not kept out by the watcher.
  const player = await web.open(browser, server.url);
  assert.equal(await web.waitForState(player, ['running', 'refused']), 'running');
  await player.close();
  await page.bringToFront();
  await page.waitForFunction(() => !document.hidden, {polling: 50, timeout: 60000});
  const press = async (code) => {
    await page.keyboard.down(code);
    await web.runFor(page, 2);
    await page.keyboard.up(code);
    await web.runFor(page, 2);
  };
  // In flight the picture changes every frame.
  await web.runTo(page, 405);
  await press('KeyP');
  const paused = await web.picture(page);
  await web.runFor(page, 30);
  assert.ok(web.differingPixels(await web.picture(page), paused) < 50, 'paused, the picture stays');
  await press('KeyP');
  await web.runFor(page, 10);
  assert.ok(web.differingPixels(await web.picture(page), paused) > 500, 'going again, it moves on');
  // Game frames per display refresh, normally and with the Right arrow held.
  const perRefresh = () => page.evaluate(() => new Promise((resolve) => {
    const first = kestravon.frames();
    let refreshes = 0;
    const tick = () => {
      if (++refreshes < 15) {
        requestAnimationFrame(tick);
      } else {
        Module.pauseMainLoop();
        resolve((kestravon.frames() - first) / refreshes);
      }
    };
    Module.resumeMainLoop();
    requestAnimationFrame(tick);
  }));
  const normal = await perRefresh();
  await page.keyboard.down('ArrowRight');
  const fast = await perRefresh();
  await page.keyboard.up('ArrowRight');
  assert.ok(normal <= 1.05 && fast >= 2.5 * normal, `frames a refresh: ${normal} normally, ${fast} with Right held`);
  await page.keyboard.down('Escape');
  await web.resume(page);
  assert.equal(await web.waitForState(page, ['watch-stopped', 'watched']), 'watch-stopped');
  assert.match(await page.$eval('#notice', (e) => e.textContent), /stopped watching/);
});

test('a damaged or unreadable run link is refused with a line, and Play starts a normal game', async (t) => {
  assert.ok(played.bytes, 'the run of the first test');
  const damaged = Buffer.from(played.bytes);
  damaged[Math.floor(damaged.length / 2)] ^= 0x10;
  const cases = [
    {hash: '#run=' + damaged.toString('base64url'), line: /kestravon: cannot watch .*run\.krun/},
    {hash: '#run=' + played.bytes.subarray(0, 40).toString('base64url'), line: /kestravon: cannot watch/},
    {hash: '#run=not*base64', line: /cannot be read/},
  ];
  // A page of the site that runs no game.
  const probe = await web.open(browser, server.url + 'sounds.json');
  const before = await web.storageSnapshot(probe);
  await probe.close();
  for (const {hash, line} of cases) {
    const page = await web.open(browser, server.url + 'index.html' + hash);
    assert.equal(await web.waitForState(page, ['run-refused', 'watching', 'running']), 'run-refused', hash);
    assert.match(await page.$eval('#notice', (e) => e.textContent), line, hash);
    assert.equal(await web.storageSnapshot(page), before, `${hash}: nothing written`);
    await page.close();
  }
  const page = await web.open(browser, server.url + 'index.html#run=' + damaged.toString('base64url'));
  t.after(() => page.close());
  assert.equal(await web.waitForState(page, 'run-refused'), 'run-refused');
  await Promise.all([page.waitForNavigation(), page.click('#play')]);
  assert.equal(await web.waitForState(page, 'running'), 'running');
  assert.equal(await page.evaluate(() => location.hash), '');
  assert.equal(await page.evaluate(() => kestravon.start), 'play');
});

test('"Race this run" starts a game on the page with --race and the run\'s bytes', async (t) => {
  const page = await web.open(browser, played.link.replace('#run=', '#race='));
  t.after(() => page.close());
  assert.equal(await web.waitForState(page, ['running', 'run-refused']), 'running');
  const given = await page.evaluate(() => ({args: Module.arguments, bytes: Array.from(Module.FS.readFile('/start/run.krun')),
                                             start: kestravon.start}));
  assert.deepEqual(given.args, ['--race', '/start/run.krun']);
  assert.deepEqual(Buffer.from(given.bytes), played.bytes);
  assert.equal(given.start, 'race');
  await page.evaluate(() => Module._kestravon_close());
  assert.equal(await web.waitForState(page, 'closed'), 'closed');
});

test('"Today\'s course" counts down to midnight UTC and plays the day\'s course, its run marked with the day',
     async (t) => {
  // 18:47:30 UTC: 5 h 12 min 30 s left.
  const clock = Date.UTC(2026, 4, 17, 18, 47, 30);
  const page = await web.start(browser, server.url, {clock});
  t.after(() => page.close());
  assert.equal(await page.$eval('#daily', (b) => b.textContent), 'Today\'s course (UTC) · new one in 5 h 13 min');
  const boardBefore = await web.stored(page, web.BOARD_NAME);
  const entriesBefore = boardBefore ? web.boardEntries(boardBefore).length : 0;
  // The page the click leaves is marked, so that only the new start is waited for.
  await page.evaluate(() => { window.leftBehind = true; });
  await page.click('#daily');
  for (;;) {
    try {
      await page.waitForFunction(() => !window.leftBehind && window.kestravon && kestravon.state !== 'loading',
                                 {polling: 50, timeout: 60000});
      break;
    } catch (e) {
      if (!/context was destroyed|navigat/i.test(e.message)) throw e;
    }
  }
  assert.equal(await web.waitForState(page, 'running'), 'running');
  assert.equal(await page.evaluate(() => kestravon.start), 'daily');
  // The game the new address ended was closed as a tab is: its entry written.
  assert.equal(web.boardEntries(await web.stored(page, web.BOARD_NAME)).length, entriesBefore + 1);
  const before = new Set(await web.runNames(page));
  await web.playShortRun(page, 1);
  await page.evaluate(() => Module._kestravon_close());
  await web.durable(page);
  const kept = (await web.runNames(page)).filter((n) => !before.has(n));
  assert.equal(kept.length, 1, `one new run: ${kept}`);
  const {code, verdict} = web.verifyRun(replay, await web.stored(page, kept[0]));
  assert.equal(code, 0);
  assert.equal(verdict.daily, '2026-05-17');
});

test('the record store keeps the best 20 runs by total and the last 50', async (t) => {
  const page = await web.start(browser, server.url);
  t.after(() => page.close());
  // Totals out of order, some equal: run i's total.
  const total = (i) => (i * 7919) % 97;
  const name = (i) => `runs/2026-01-01_00-00-${String(i).padStart(2, '0')}_${total(i)}_${i + 100}.krun`;
  const expected = (n) => {
    const all = Array.from({length: n}, (_, i) => i);
    const best = [...all].sort((a, b) => total(b) - total(a) || a - b).slice(0, 20);
    return new Set([...all.slice(-50), ...best]);
  };
  const kept = await page.evaluate(async (names) => {
    for (const n of KestravonRecords.runNames()) KestravonRecords.forget(n);
    const after = {};
    for (let i = 0; i < names.length; ++i) {
      KestravonRecords.write(names[i], new Uint8Array([i]));
      if ([20, 21, 50, 51, 75].includes(i + 1)) after[i + 1] = KestravonRecords.runNames();
    }
    return after;
  }, Array.from({length: 75}, (_, i) => name(i)));
  for (const n of [20, 21, 50, 51, 75]) {
    const want = [...expected(n)].sort((a, b) => a - b).map(name);
    assert.deepEqual(kept[n], want, `after ${n} runs`);
  }
  assert.equal(kept[75].length, 50 + [...expected(75)].filter((i) => i < 25).length);
});

test('runs never crowd out the records: a board refused for space is written once the least of the runs go',
     async (t) => {
  const page = await web.start(browser, server.url);
  t.after(() => page.close());
  const result = await page.evaluate(() => {
    for (const n of KestravonRecords.runNames()) KestravonRecords.forget(n);
    // Large runs until the browser refuses one, then the rest filled.
    const big = new Uint8Array(512 * 1024).fill(65);
    let i = 0;
    while (KestravonRecords.write(`runs/2026-01-01_00-00-00_${i}_${i + 2}.krun`, big) === null && i < 200) ++i;
    const runsBefore = KestravonRecords.runNames().length;
    let filler = 0;
    for (let size = 256 * 1024; size >= 1; size = Math.floor(size / 2)) {
      try {
        for (;;) localStorage.setItem('filler:' + filler++, 'x'.repeat(size));
      } catch (e) { /* full at this size */ }
    }
    // The board grows by a run's entry.
    const board = KestravonRecords.read(KestravonRecords.BOARD) || new Uint8Array(0);
    const grown = new Uint8Array(board.length + 4096).fill(13);
    grown.set(board);
    const refusal = KestravonRecords.write(KestravonRecords.BOARD, grown);
    const afterRuns = KestravonRecords.runNames();
    const written = Array.from(KestravonRecords.read(KestravonRecords.BOARD)).join() === Array.from(grown).join();
    KestravonRecords.write(KestravonRecords.BOARD, board);
    for (let k = 0; k < filler; ++k) localStorage.removeItem('filler:' + k);
    for (const n of afterRuns) KestravonRecords.forget(n);
    return {runsBefore, refusal, written, dropped: KestravonRecords.status.runsDropped, afterRuns, lowest: afterRuns.includes('runs/2026-01-01_00-00-00_0_2.krun')};
  });
  assert.ok(result.runsBefore > 2, `runs stored before the storage was full: ${result.runsBefore}`);
  assert.equal(result.refusal, null, 'the board is written');
  assert.ok(result.written);
  assert.ok(result.dropped >= 1 && result.afterRuns.length === result.runsBefore - result.dropped, JSON.stringify(result));
  assert.equal(result.lowest, false, 'the oldest, lowest run went first');
});
