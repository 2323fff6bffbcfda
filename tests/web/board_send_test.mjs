// "Send to the board" in headless Chromium, end to end: the board serves the
// browser build under /play/, a run is played in the game's page with real
// key events, its link shows after it, the page sends it with the name typed,
// the board verifies it and ranks it at the total the game wrote on its own
// score board; the name is remembered, and a run already on the board is
// told so.
//   node board_send_test.mjs --board kestravon-board --site DIR [--chromium PATH]
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import * as web from './support.mjs';

const args = process.argv.slice(2);
const value = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const boardProgram = value('--board');
const {site, chromium} = web.options();
if (!boardProgram) throw new Error('--board kestravon-board is needed');

function check(ok, what) {
  assert.ok(ok, what);
  console.log('ok: ' + what);
}

const folder = web.temporaryFolder('board-send');
const board = spawn(boardProgram, ['--db', path.join(folder, 'board.sqlite'), '--listen', '127.0.0.1:0',
                                   '--site', site], {stdio: ['ignore', 'pipe', 'inherit']});
const lines = readline.createInterface({input: board.stdout});
const origin = await new Promise((resolve, reject) => {
  lines.once('line', (line) => {
    const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
    m ? resolve(`http://127.0.0.1:${m[1]}`) : reject(new Error('the board said: ' + line));
  });
  board.once('exit', (code) => reject(new Error('the board stopped: ' + code)));
});
lines.on('line', () => {});

const browser = await web.launch(chromium, {profile: path.join(folder, 'profile')});
// A run played in the page as a player plays it, then the session's end (as
// a closed tab ends it): the link shows, and the board's part offers to send it.
async function playedRun() {
  const tab = await web.start(browser, origin + '/play/');
  await web.playShortRun(tab, 3);
  await web.runFor(tab, 20);
  await tab.evaluate(() => Module._kestravon_close());
  await web.waitForState(tab, 'closed');
  await tab.waitForSelector('#board-send', {timeout: 30000});
  const entries = web.boardEntries(await web.stored(tab, web.BOARD_NAME));
  return {tab, total: entries[entries.length - 1].total, link: await tab.$eval('#run-link', (a) => a.href)};
}
try {
  const first = await playedRun();
  check(first.link.startsWith(origin + '/play/index.html#run='), 'the run\'s link is on the board\'s site: ' +
        first.link.slice(0, 60));
  check(await first.tab.$eval('#board-name', (e) => e.value) === '', 'no name is filled in the first time');
  await first.tab.type('#board-name', 'Tester <3');
  await first.tab.click('#board-send-button');
  await first.tab.waitForSelector('#board-rank', {timeout: 60000});
  const rank = await first.tab.$eval('#board-rank', (e) => [e.textContent, e.getAttribute('href')]);
  check(rank[0] === 'Rank 1' && rank[1] === '/runs/1', 'the run is sent and its rank shown: ' + rank.join(' '));
  const runs = await (await fetch(origin + '/api/boards/all')).json();
  check(runs.entries.length === 1 && runs.entries[0].name === 'Tester <3', 'the board kept it under that name');
  check(runs.entries[0].total === first.total,
        `the board ranks it at the total of the game's own score board (${runs.entries[0].total})`);
  const kept = Buffer.from(await (await fetch(origin + '/api/runs/1')).arrayBuffer());
  check(kept.toString('base64url') === first.link.split('#run=')[1], 'the board keeps the run\'s bytes');
  await first.tab.close();

  const second = await playedRun();
  check(await second.tab.$eval('#board-name', (e) => e.value) === 'Tester <3', 'the name is remembered');
  // The first run's link in its place: that run is on the board already.
  await second.tab.evaluate((href) => { document.getElementById('run-link').href = href; }, first.link);
  await second.tab.waitForFunction(() => !document.getElementById('board-send-button').disabled, {timeout: 10000});
  await second.tab.click('#board-send-button');
  await second.tab.waitForSelector('#board-rank', {timeout: 60000});
  check(await second.tab.$eval('#board-rank', (e) => e.textContent) === 'Already on the board',
        'the same run again is already on the board');
  check(second.tab.errors.length === 0, 'no page errors: ' + second.tab.errors.join('; '));
  await second.tab.close();
} finally {
  await browser.close();
  board.kill('SIGTERM');
  await new Promise((resolve) => board.once('exit', resolve));
  fs.rmSync(folder, {recursive: true, force: true});
}
