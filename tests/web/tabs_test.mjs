// One game per browser, and browsers that cannot run it, in headless Chromium.
//   node tabs_test.mjs --site DIR [--chromium PATH]
import assert from 'node:assert/strict';
import fs from 'node:fs';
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

async function launch(args = []) {
  const profile = web.temporaryFolder('profile');
  folders.push(profile);
  return web.launch(chromium, {profile, args});
}

const notice = (page) => page.$eval('#notice', (n) => ({
  text: n.textContent, shown: getComputedStyle(n).display !== 'none' && n.offsetHeight > 0,
}));

test('a second tab of the game is refused and runs nothing; the first plays on', async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const first = await web.start(browser, server.url);
  await web.runTo(first, 10);

  const second = await web.open(browser, server.url);
  assert.equal(await web.waitForState(second, ['running', 'refused']), 'refused');
  const said = await notice(second);
  assert.ok(said.shown, 'no notice in the second tab');
  assert.match(said.text, /already open in another tab/);
  assert.equal(await second.evaluate(() => typeof window.Module), 'undefined', 'the second tab loaded the game');
  assert.equal(await web.frames(second), 0);

  // The first tab's game, paused while its tab is hidden, goes on once it is
  // in front again.
  await first.bringToFront();
  const at = await web.runTo(first, 60);
  assert.ok(at >= 60);
  assert.equal(await first.evaluate(() => kestravon.state), 'running');

  // Right after the first tab is closed (its lock goes with its page, a
  // moment later) the second plays once reloaded, without waiting by hand.
  await first.close();
  await second.reload();
  assert.equal(await web.waitForState(second, ['running', 'refused']), 'running');
  assert.ok(await web.runTo(second, 5) >= 5);
  assert.deepEqual(first.errors.concat(second.errors), []);
});

test('a browser without WebGL 2 is told so, in the page', async (t) => {
  const browser = await launch(['--disable-webgl2']);
  t.after(() => browser.close());
  const page = await web.open(browser, server.url);
  assert.equal(await web.waitForState(page, ['running', 'unsupported', 'failed']), 'unsupported');
  const said = await notice(page);
  assert.ok(said.shown, 'no notice');
  assert.match(said.text, /needs WebGL 2/);
  assert.doesNotMatch(said.text, /WebAssembly/);
  assert.equal(await page.evaluate(() => typeof window.Module), 'undefined');
});

test('a browser without WebAssembly is told so, in the page', async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  // Chromium keeps WebAssembly whatever its flags: the page is given a window
  // without it, as an old or locked-down browser has.
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; });
  await page.goto(server.url);
  assert.equal(await web.waitForState(page, ['running', 'unsupported', 'failed']), 'unsupported');
  const said = await notice(page);
  assert.ok(said.shown, 'no notice');
  assert.match(said.text, /needs WebAssembly/);
  assert.doesNotMatch(said.text, /WebGL/);
});
