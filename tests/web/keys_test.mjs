// Keys shorter than a frame, in headless Chromium: a key that goes down and
// up while no frame runs still counts, as on the desktop.
//   node keys_test.mjs --site DIR [--chromium PATH]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {after, before, test} from 'node:test';
import * as web from './support.mjs';

const {site, chromium} = web.options();
let server, browser, profile;

before(async () => {
  server = await web.serve(site);
  profile = web.temporaryFolder('profile');
  browser = await web.launch(chromium, {profile});
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) fs.rmSync(profile, {recursive: true, force: true});
});

const LIFE = [250, 0, 300, 22];   // "LIFE" in yellow, on the HUD of play only

test('Enter pressed and let go between two frames starts the game from the title', async (t) => {
  const page = await web.start(browser, server.url);
  t.after(() => page.close());
  // Held still between two frames: both events come before the next one runs.
  const tapped = await web.runTo(page, 30);
  await page.keyboard.down('Enter');
  await page.keyboard.up('Enter');
  // The title stays for the 61 frames of the start, then the countdown
  // shows over the HUD.
  await web.runTo(page, tapped + 50);
  assert.equal(web.count(await web.picture(page), LIFE, web.isYellow), 0, 'HUD on the title');
  await web.runTo(page, tapped + 61 + 30);
  assert.ok(web.count(await web.picture(page), LIFE, web.isYellow) > 20, 'the tap did not start the game');
  assert.deepEqual(page.errors, []);
});
