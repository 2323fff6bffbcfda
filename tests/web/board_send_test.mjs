// "Send to the board" in headless Chromium: the board serves a page, the
// page's run link appears as after a run, the script sends that run with the
// name typed, the board verifies it and the rank is shown; the name is
// remembered, and the same run again is already on the board.
//   node board_send_test.mjs --board kestravon-board --page DIR --run FILE [--chromium PATH]
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

const args = process.argv.slice(2);
const value = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const boardProgram = value('--board'), page = value('--page'), runFile = value('--run');
const chromium = value('--chromium', '/usr/bin/chromium');
if (!boardProgram || !page || !runFile) throw new Error('--board, --page and --run are needed');

function check(ok, what) {
  if (!ok) throw new Error(what);
  console.log('ok: ' + what);
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kestravon-board-send-'));
const board = spawn(boardProgram, ['--db', path.join(folder, 'board.sqlite'), '--listen', '127.0.0.1:0',
                                   '--site', page], {stdio: ['ignore', 'pipe', 'inherit']});
const lines = readline.createInterface({input: board.stdout});
const origin = await new Promise((resolve, reject) => {
  lines.once('line', (line) => {
    const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
    m ? resolve(`http://127.0.0.1:${m[1]}`) : reject(new Error('the board said: ' + line));
  });
  board.once('exit', (code) => reject(new Error('the board stopped: ' + code)));
});
lines.on('line', () => {});

const browser = await puppeteer.launch({executablePath: chromium, headless: true,
                                        args: ['--no-sandbox', '--headless=new']});
const link = fs.readFileSync(runFile).toString('base64url');
try {
  const tab = await browser.newPage();
  // After a run the game's page shows the run's link.
  const afterRun = async () => {
    await tab.goto(origin + '/play/', {waitUntil: 'load'});
    await tab.evaluate((href) => {
      const a = document.createElement('a');
      a.id = 'run-link';
      a.href = href;
      a.textContent = 'Link to this run';
      document.getElementById('after-run').appendChild(a);
    }, origin + '/play/index.html#run=' + link);
    await tab.waitForSelector('#board-send', {timeout: 10000});
  };
  await afterRun();
  check(await tab.$eval('#board-name', (e) => e.value) === '', 'no name is filled in the first time');
  await tab.type('#board-name', 'Tester <3');
  await tab.click('#board-send-button');
  await tab.waitForSelector('#board-rank', {timeout: 30000});
  const rank = await tab.$eval('#board-rank', (e) => [e.textContent, e.getAttribute('href')]);
  check(rank[0] === 'Rank 1' && rank[1] === '/runs/1', 'the run is sent and its rank shown: ' + rank.join(' '));
  const runs = await (await fetch(origin + '/api/boards/all')).json();
  check(runs.entries.length === 1 && runs.entries[0].name === 'Tester <3', 'the board kept it under that name');

  await afterRun();
  check(await tab.$eval('#board-name', (e) => e.value) === 'Tester <3', 'the name is remembered');
  await tab.click('#board-send-button');
  await tab.waitForSelector('#board-rank', {timeout: 30000});
  check(await tab.$eval('#board-rank', (e) => e.textContent) === 'Already on the board',
        'the same run again is already on the board');
} finally {
  await browser.close();
  board.kill('SIGTERM');
  await new Promise((resolve) => board.once('exit', resolve));
  fs.rmSync(folder, {recursive: true, force: true});
}
