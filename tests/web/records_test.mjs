// A whole run in headless Chromium, and the player's records after it: the
// save and the score board downloaded through the page's links hold the run
// after a reload, after the tab is closed and another opened, and after the
// browser itself is closed and started again on the same profile.
//   node records_test.mjs --site DIR [--chromium PATH]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {after, before, test} from 'node:test';
import * as web from './support.mjs';

const {site, chromium} = web.options();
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

const files = async (page) => ({
  save: await web.download(page, downloads, 'download-save', web.SAVE_NAME),
  board: await web.download(page, downloads, 'download-board', web.BOARD_NAME),
});

// "%.0f" of a score as the board writes it (halves away from zero).
const whole = (score) => String(Math.sign(score) * Math.round(Math.abs(score)));

let run;   // the files as the whole run left them

test('a whole run with Enter held plays every stage and ends by itself', async () => {
  const page = await web.start(browser, server.url);
  // Nothing stored before the first game ends.
  await page.click('#download-save');
  assert.match(await page.$eval('#message', (m) => m.textContent), /No save yet/);

  await page.keyboard.down('Enter');
  await web.resume(page);
  // Each stage: the countdown, a fall out of the band, its result, Enter.
  // About 1100 frames; the page says when the game has ended.
  assert.equal(await web.waitForState(page, ['closed', 'failed']), 'closed');
  await page.keyboard.up('Enter');
  const ran = await page.evaluate(() => Module._kestravon_frames());
  assert.ok(ran > 4 * 180, `the run ended after ${ran} frames`);
  assert.match(await page.$eval('#notice', (n) => n.textContent), /Thank you for playing/);

  run = await files(page);
  const save = web.readSave(run.save);
  assert.equal(save.playCount, 1);
  for (let s = 0; s < 4; ++s) {
    assert.ok(save.stageHighScore[s] > 0, `stage ${s + 1} scored nothing`);
    assert.ok(save.stageBestDistance[s] > 0 && save.stageBestDistance[s] < 30000, `stage ${s + 1}`);
  }
  assert.deepEqual(save.stageHighScore.slice(4), [0, 0, 0, 0, 0, 0]);
  const total = save.stageHighScore.slice(0, 4).reduce((a, b) => a + b);
  assert.ok(Math.abs(save.totalHighScore - total) < 1e-6 * total, `total ${save.totalHighScore} of ${total}`);

  const entries = web.boardEntries(run.board);
  assert.equal(entries.length, 1);
  const [entry] = entries;
  assert.equal(entry.playCount, 1);
  // The run's own date, as the browser's clock gives it.
  const now = new Date();
  assert.equal(entry.date[0], now.getFullYear());
  assert.deepEqual(entry.stages, save.stageHighScore.slice(0, 4).map(
    (score, s) => `ステージ${s + 1}:${whole(score)} [ ★HIGHSCORE!★ ]`));
  assert.equal(entry.total, Number(whole(save.totalHighScore)));
  assert.equal(entry.totalMarker, ' [ ★HIGHSCORE!★ ]');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('after a reload the save and the board still hold the run', async () => {
  assert.ok(run, 'no run to look for');
  const page = await web.start(browser, server.url);
  const stored = await files(page);
  assert.deepEqual(stored.save, run.save);
  assert.deepEqual(stored.board, run.board);

  // The reload ends this session as a close does: its start is counted and
  // its (empty) run goes on the board.
  await web.runTo(page, 30);
  await page.reload();
  assert.equal(await web.waitForState(page, 'running'), 'running');
  const reloaded = await files(page);
  const save = web.readSave(reloaded.save);
  assert.equal(save.playCount, 2);
  assert.deepEqual(reloaded.save.subarray(0, 168), run.save.subarray(0, 168), 'the scores changed');
  assert.deepEqual(reloaded.board.subarray(0, run.board.length), run.board, 'the run\'s entry changed');
  const entries = web.boardEntries(reloaded.board);
  assert.equal(entries.length, 2);
  assert.equal(entries[1].playCount, 2);
  assert.deepEqual(entries[1].stages, [1, 2, 3, 4].map((s) => `ステージ${s}:noplay`));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('after the tab is closed and another opened, and after the browser restarts, the run is kept', async () => {
  assert.ok(run, 'no run to look for');
  // The tab the last test closed ended its session too (pagehide).
  let page = await web.start(browser, server.url);
  let stored = await files(page);
  assert.equal(web.readSave(stored.save).playCount, 3);
  assert.deepEqual(stored.save.subarray(0, 168), run.save.subarray(0, 168));
  let entries = web.boardEntries(stored.board);
  assert.equal(entries.length, 3);
  assert.deepEqual(stored.board.subarray(0, run.board.length), run.board);

  // The whole browser closed and started again on the same profile.
  await page.close();
  await browser.close();
  browser = await web.launch(chromium, {profile, downloads});
  page = await web.start(browser, server.url);
  stored = await files(page);
  assert.equal(web.readSave(stored.save).playCount, 4);
  assert.deepEqual(stored.save.subarray(0, 168), run.save.subarray(0, 168));
  entries = web.boardEntries(stored.board);
  assert.equal(entries.length, 4);
  assert.deepEqual(entries.map((e) => e.playCount), [1, 2, 3, 4]);
  assert.deepEqual(stored.board.subarray(0, run.board.length), run.board);
  assert.deepEqual(page.errors, []);
});
