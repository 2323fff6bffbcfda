// The player's records against what a browser does to a page: hiding it and
// ending it without a pagehide, a second tab where there are no Web Locks,
// killing the browser right after a write, a full storage, a save loaded from
// a file, a site whose files cannot be downloaded, and a lost WebGL context.
//   node keeping_test.mjs --site DIR [--chromium PATH]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';
import * as web from './support.mjs';

const {site, chromium} = web.options();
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

// Enter pressed for a few frames: the title starts the game, a result goes on.
async function tapEnter(page) {
  await page.keyboard.down('Enter');
  await web.runFor(page, 4);
  await page.keyboard.up('Enter');
}

// From the title into stage `n`'s failed result: the player never rises, so
// each stage ends in a fall out of the band after its countdown.
async function playStage(page) {
  await tapEnter(page);
  await web.runFor(page, 600);
}

async function records(page) {
  const save = await web.stored(page, web.SAVE_NAME);
  const board = await web.stored(page, web.BOARD_NAME);
  return {save: save && web.readSave(save), entries: board ? web.boardEntries(board) : [], raw: {save, board}};
}

const scored = (line, stage) => new RegExp(`^ステージ${stage}:[1-9]\\d*`).test(line);
const unplayed = (line, stage) => line.startsWith(`ステージ${stage}:noplay`);

const text = (page, id) => page.$eval('#' + id, (element) => element.textContent);

test('a hidden page writes the run so far, the run goes on, and a browser killed while hidden keeps it', async () => {
  const profile = folder('profile');
  let browser = await web.launch(chromium, {profile});
  try {
    const page = await web.start(browser, server.url);
    await playStage(page);
    await web.minimise(page);
    await web.durable(page);
    let kept = await records(page);
    assert.equal(kept.save.playCount, 1);
    assert.ok(kept.save.stageHighScore[0] > 0, 'stage 1 is not in the save');
    assert.equal(kept.entries.length, 1);
    assert.ok(scored(kept.entries[0].stages[0], 1), kept.entries[0].stages[0]);
    assert.ok(unplayed(kept.entries[0].stages[1], 2), kept.entries[0].stages[1]);

    // Shown again, the run goes on into stage 2; the next hide writes the
    // run's entry again in place of the first.
    await web.minimise(page, false);
    assert.equal(await page.evaluate(() => kestravon.state), 'running');
    await playStage(page);
    await web.minimise(page);
    await web.durable(page);
    await web.kill(browser);

    browser = await web.launch(chromium, {profile});
    const again = await web.start(browser, server.url);
    kept = await records(again);
    assert.equal(kept.save.playCount, 1);
    assert.ok(kept.save.stageHighScore[0] > 0 && kept.save.stageHighScore[1] > 0, 'stages 1 and 2 are not both saved');
    assert.equal(kept.entries.length, 1, 'the run has more than one board entry');
    const [entry] = kept.entries;
    assert.equal(entry.playCount, 1);
    assert.ok(scored(entry.stages[0], 1) && scored(entry.stages[1], 2), entry.stages.join(' / '));
    assert.ok(unplayed(entry.stages[2], 3) && unplayed(entry.stages[3], 4), entry.stages.join(' / '));
    assert.deepEqual(page.errors.concat(again.errors), []);
  } finally {
    await browser.close();
  }
});

test('a run that ended by itself is on disk once the page says so: a browser killed then keeps it', async () => {
  const profile = folder('profile');
  let browser = await web.launch(chromium, {profile});
  try {
    const page = await web.start(browser, server.url);
    await page.keyboard.down('Enter');
    await web.resume(page);
    assert.equal(await web.waitForState(page, ['closed']), 'closed');
    await page.keyboard.up('Enter');
    await web.durable(page);
    const before = await records(page);
    assert.equal(before.save.playCount, 1);
    assert.equal(before.entries.length, 1);
    await web.kill(browser);

    browser = await web.launch(chromium, {profile});
    const again = await web.start(browser, server.url);
    const after = await records(again);
    assert.deepEqual(after.raw.save, before.raw.save);
    assert.deepEqual(after.raw.board, before.raw.board);
  } finally {
    await browser.close();
  }
});

test('without Web Locks one tab plays; a tab that lost the game while frozen stops without writing', async () => {
  // A host name served over plain http: not a secure page, so no Web Locks.
  const browser = await web.launch(chromium, {
    profile: folder('profile'), args: ['--host-resolver-rules=MAP kestravon.test 127.0.0.1'],
  });
  try {
    const url = server.url.replace('127.0.0.1', 'kestravon.test');
    const first = await web.start(browser, url);
    assert.deepEqual(await first.evaluate(() => [isSecureContext, typeof navigator.locks]), [false, 'undefined']);
    await web.runTo(first, 10);

    const second = await web.open(browser, url);
    assert.equal(await web.waitForState(second, ['running']), 'refused');
    assert.match(await text(second, 'notice'), /already open in another tab/);
    assert.equal(await second.evaluate(() => typeof window.Module), 'undefined');

    // The first tab hidden (its run written), then frozen as a phone
    // freezes a tab in the background: its lease runs out.
    const cdp = await first.target().createCDPSession();
    await web.minimise(first);
    await web.durable(first);
    await cdp.send('Page.setWebLifecycleState', {state: 'frozen'});
    await second.reload();
    assert.equal(await web.waitForState(second, ['running']), 'running');
    await web.minimise(second, false);   // in front, the first tab behind it
    await web.runTo(second, 10);
    await second.close();   // its run written, on top of the first tab's

    await cdp.send('Page.setWebLifecycleState', {state: 'active'});
    await web.minimise(first, false);
    await first.waitForFunction(() => kestravon.state !== 'running', {polling: 50, timeout: 60000});
    assert.equal(await first.evaluate(() => kestravon.state), 'abandoned');
    assert.match(await text(first, 'notice'), /opened in another tab .* stopped without writing/);
    await first.close();

    const third = await web.start(browser, url);
    const kept = await records(third);
    assert.equal(kept.save.playCount, 2, 'a stale copy was written over the second tab\'s save');
    assert.deepEqual(kept.entries.map((e) => e.playCount), [1, 2]);
  } finally {
    await browser.close();
  }
});

test('a full storage is told once, with the browser\'s reason, and nothing claims the run was kept', async () => {
  const downloads = folder('downloads');
  const browser = await web.launch(chromium, {profile: folder('profile'), downloads});
  try {
    const page = await web.start(browser, server.url);
    await playStage(page);
    await page.evaluate(() => {
      let n = 0;
      for (let size = 1 << 20; size >= 1; size >>= 1) {
        for (;;) {
          try { localStorage.setItem('filler' + n++, 'x'.repeat(size)); } catch (e) { break; }
        }
      }
    });
    await web.minimise(page);   // the run's records written, and refused
    await web.minimise(page, false);
    await page.evaluate(() => Module._kestravon_close());   // and again at the close
    const lines = (await text(page, 'message')).split('\n');
    assert.equal(lines.filter((line) => /QuotaExceededError/.test(line)).length, 1, lines.join(' | '));
    assert.ok(lines.some((line) => /cannot write the save file SD\.kestravon \(No space left on device\)/.test(line)),
              lines.join(' | '));
    assert.ok(lines.every((line) => !/unknown reason/.test(line)), lines.join(' | '));
    const notice = await text(page, 'notice');
    assert.doesNotMatch(notice, /are kept in this browser/);
    assert.match(notice, /did not keep this run's save and score board \(QuotaExceededError/);
    assert.equal(await web.stored(page, web.SAVE_NAME), null);

    // The links still give this run's files.
    const save = web.readSave(await web.download(page, downloads, 'download-save', web.SAVE_NAME));
    assert.equal(save.playCount, 1);
    assert.ok(save.stageHighScore[0] > 0);
    const board = web.boardEntries(await web.download(page, downloads, 'download-board', web.BOARD_NAME));
    assert.equal(board.length, 1);
  } finally {
    await browser.close();
  }
});

// A save's 240 bytes from its fields.
function saveBytes({total = 0, stages = [], distances = [], plays = 0, anchors = []} = {}) {
  const bytes = Buffer.alloc(web.SAVE_BYTES);
  bytes.writeDoubleLE(total, 0);
  stages.forEach((score, i) => bytes.writeDoubleLE(score, 8 + 8 * i));
  distances.forEach((distance, i) => bytes.writeDoubleLE(distance, 88 + 8 * i));
  bytes.writeInt32LE(plays, 168);
  anchors.forEach(([x, y], i) => { bytes.writeInt32LE(x, 172 + 8 * i); bytes.writeInt32LE(y, 176 + 8 * i); });
  return bytes;
}

test('loading a save checks it, shows what it holds, asks first and can be undone once', async () => {
  const files = folder('saves');
  const browser = await web.launch(chromium, {profile: folder('profile')});
  try {
    let page = await web.start(browser, server.url);
    await web.runTo(page, 10);
    const upload = async (name, bytes) => {
      const file = path.join(files, name);
      fs.writeFileSync(file, bytes);
      await (await page.$('#upload-save')).uploadFile(file);
    };
    const good = {total: 300, stages: [100, 120, 80, 0], distances: [9000, 12000, 7000, 0], plays: 7,
                  anchors: [[480, 0], [520, 0], [500, 0], [510, 0], [900, 0], [470, 0], [470, 0], [450, 0]]};
    const refused = [
      ['letters.kestravon', Buffer.alloc(web.SAVE_BYTES, 'A'), /distance outside a stage/],
      ['short.kestravon', Buffer.alloc(web.SAVE_BYTES - 1), /exactly 240 bytes; this file has 239/],
      ['negative.kestravon', saveBytes({...good, stages: [100, -5, 80, 0]}), /negative or not a number/],
      ['nan.kestravon', saveBytes({...good, total: NaN}), /negative or not a number/],
      ['total.kestravon', saveBytes({...good, total: 301}), /best total is larger/],
      ['anchor.kestravon', saveBytes({...good, anchors: [[480, 0], [5000, 0]]}), /outside the 1200 × 600 picture/],
    ];
    for (const [name, bytes, why] of refused) {
      await upload(name, bytes);
      await page.waitForFunction((n) => document.getElementById('message').textContent.includes(n),
                                 {polling: 50, timeout: 10000}, name);
      const said = (await text(page, 'message')).split('\n').find((line) => line.includes(name));
      assert.match(said, why, name);
    }
    assert.equal(await page.evaluate(() => kestravon.state), 'running');
    assert.equal(await web.stored(page, web.SAVE_NAME), null);

    // A wrapped play count is a count the game writes.
    const loaded = saveBytes({...good, plays: -2147483648});
    let asked = null;
    page.once('dialog', (dialog) => { asked = dialog.message(); dialog.dismiss(); });
    await upload('good.kestravon', loaded);
    await page.waitForFunction(() => /Nothing was loaded/.test(document.getElementById('message').textContent),
                               {polling: 50, timeout: 10000});
    assert.match(asked, /holds a best total of 300 and -2147483648 plays/);
    assert.equal(await page.evaluate(() => kestravon.state), 'running');

    page.once('dialog', (dialog) => dialog.accept());
    let navigated = page.waitForNavigation({timeout: 60000});
    await upload('good.kestravon', loaded);
    await navigated;
    assert.equal(await web.waitForState(page, 'running'), 'running');
    assert.deepEqual(await web.stored(page, web.SAVE_NAME), loaded);
    assert.equal(await page.$eval('#undo', (u) => u.hidden), false);

    // The save it replaced is the one the interrupted session wrote.
    page.once('dialog', (dialog) => {
      asked = dialog.message();
      dialog.accept();
    });
    navigated = page.waitForNavigation({timeout: 60000});
    await page.click('#undo-load');
    await navigated;
    assert.match(asked, /a best total of 0 and 1 plays/);
    assert.equal(await web.waitForState(page, 'running'), 'running');
    const back = web.readSave(await web.stored(page, web.SAVE_NAME));
    assert.equal(back.playCount, 1);
    assert.equal(back.totalHighScore, 0);
    assert.equal(await page.$eval('#undo', (u) => u.hidden), true);
    page = null;
  } finally {
    await browser.close();
  }
});

test('a site whose data cannot be downloaded, or a page opened from a file, says why and how to play', async () => {
  const partial = folder('partial-site');
  for (const name of fs.readdirSync(site))
    if (name !== 'kestravon.data.gz') fs.symlinkSync(path.join(site, name), path.join(partial, name));
  const broken = await web.serve(partial);
  const browser = await web.launch(chromium, {profile: folder('profile')});
  try {
    const page = await web.open(browser, broken.url);
    assert.equal(await web.waitForState(page, 'running'), 'failed');
    const notice = await text(page, 'notice');
    assert.match(notice, /kestravon\.data\.gz could not be downloaded \(the server answered 404/);
    assert.match(notice, /scripts\/serve-web/);
    assert.equal(await page.evaluate(async () => (await navigator.locks.query()).held.length), 0,
                 'the failed page still holds the game');

    const fromFile = await web.open(browser, 'file://' + path.join(site, 'index.html'));
    assert.equal(await web.waitForState(fromFile, 'running'), 'failed');
    assert.match(await text(fromFile, 'notice'), /opened from a file.*scripts\/serve-web/);
  } finally {
    await browser.close();
    broken.close();
  }
});

// The canvas's own WebGL context, to take away and give back as a browser does.
const pictureLoss = (page) => page.evaluate(() => {
  window.pictureLoss = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
});

// Brightness over the picture, and how many of its pixels are neither black nor white.
function shown(pic) {
  let sum = 0, coloured = 0;
  for (let y = 0; y < 600; y += 4)
    for (let x = 0; x < 1200; x += 4) {
      const [r, g, b] = pic.pixel(x, y);
      sum += r + g + b;
      if (r + g + b > 60 && !web.isWhite([r, g, b])) ++coloured;
    }
  return {mean: sum / (3 * 150 * 300), coloured};
}

test('a lost picture comes back in place: the run goes on where it was, nothing reloaded', async () => {
  const browser = await web.launch(chromium, {profile: folder('profile')});
  try {
    const page = await web.start(browser, server.url);
    await page.evaluate(() => { window.sameDocument = true; });
    await tapEnter(page);
    await web.runFor(page, 240);   // the stage under way, its blocks on screen
    const before = shown(await web.picture(page));
    const playing = await page.evaluate(() => Module._kestravon_playing());
    assert.equal(playing, 1);

    await pictureLoss(page);
    await page.evaluate(() => pictureLoss.loseContext());
    await page.waitForFunction(() => kestravon.pictureLost, {polling: 20, timeout: 60000});
    // The game waits while the picture is gone: no frames, still running,
    // its records written as at a hide.
    const stoodAt = await web.frames(page);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));
    assert.equal(await web.frames(page), stoodAt);
    assert.equal(await page.evaluate(() => kestravon.state), 'running');
    await web.durable(page);
    assert.equal((await records(page)).entries.length, 1, 'the run so far is not on the board');

    await page.evaluate(() => pictureLoss.restoreContext());
    await page.waitForFunction(() => !kestravon.pictureLost, {polling: 20, timeout: 60000});
    assert.ok(await web.runFor(page, 30) >= stoodAt + 30);
    const afterPicture = await web.picture(page);
    const after = shown(afterPicture);
    assert.ok(web.count(afterPicture, [250, 0, 300, 22], web.isYellow) > 20, 'the HUD\'s text did not come back');
    assert.ok(after.mean > 0.5 * before.mean && after.coloured > 0.5 * before.coloured,
              `the picture did not come back: ${JSON.stringify({before, after})}`);
    assert.equal(await page.evaluate(() => kestravon.state), 'running');
    assert.equal(await page.evaluate(() => Module._kestravon_playing()), 1, 'the run was lost');
    assert.equal(await page.evaluate(() => window.sameDocument), true, 'the page was reloaded');
    assert.equal(await page.evaluate(() => performance.getEntriesByType('navigation')[0].type), 'navigate');

    // The run ends as any other: one entry for it on the board.
    await web.runFor(page, 600);
    await page.evaluate(() => Module._kestravon_close());
    await web.durable(page);
    const kept = await records(page);
    assert.equal(kept.save.playCount, 1);
    assert.ok(kept.save.stageHighScore[0] > 0);
    assert.equal(kept.entries.length, 1);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});

test('a picture that does not come back ends the session with its records, and says so', async () => {
  const browser = await web.launch(chromium, {profile: folder('profile')});
  try {
    const page = await web.start(browser, server.url);
    await playStage(page);
    await pictureLoss(page);
    await page.evaluate(() => pictureLoss.loseContext());
    assert.equal(await web.waitForState(page, 'closed'), 'closed');
    assert.match(await text(page, 'notice'), /picture away .* Your save and score board are kept in this browser/);
    await web.durable(page);
    const kept = await records(page);
    assert.equal(kept.save.playCount, 1);
    assert.ok(kept.save.stageHighScore[0] > 0);
    assert.equal(kept.entries.length, 1);

    // Given back after all: the game starts again.
    const navigated = page.waitForNavigation({timeout: 60000});
    await page.evaluate(() => pictureLoss.restoreContext());
    await navigated;
    assert.equal(await web.waitForState(page, 'running'), 'running');
    assert.ok(await web.runFor(page, 10) >= 10);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});
