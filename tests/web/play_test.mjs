// The game played in headless Chromium: the title, the start and the
// countdown, Space and a touch lifting the light trail, F1's picture, the
// page's buttons tapped.
//   node play_test.mjs --site DIR [--chromium PATH]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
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

const brightness = ([r, g, b]) => (r + g + b) / 3;
const meanBrightness = (pic) => {
  let sum = 0;
  for (let y = 0; y < 600; y += 10) for (let x = 0; x < 1200; x += 10) sum += brightness(pic.pixel(x, y));
  return sum / (60 * 120);
};
const HUD = {
  life: [250, 0, 300, 22],        // "LIFE" in yellow
  score: [0, 0, 150, 22],         // "SCORE:0+0" in cyan
  countdown: [590, 245, 690, 305] // the white digit at (600, 250)
};

// Presses a key for two frames while the game is held still between frames.
async function press(page, code) {
  await page.keyboard.down(code);
  await web.runFor(page, 2);
  await page.keyboard.up(code);
  await web.runFor(page, 2);
}

// Enter on the title, then V twice during the countdown: the side view, which
// shows the trail's path as it is. Returns the frame count of the first
// running frame (the countdown's 180 frames after the 61 of the start).
async function startInSideView(page) {
  const pressed = await web.runTo(page, (await web.frames(page)) + 2);
  await press(page, 'Enter');
  await web.runTo(page, pressed + 61 + 20);
  await press(page, 'KeyV');
  await press(page, 'KeyV');
  return pressed + 61 + 181;
}

// The course of seed 2 (the low 32 bits of the clock's milliseconds at the
// start), on which the player below meets no block in the frames it is
// watched, give or take a few frames: a hit would make the trail blink.
const COURSE_CLOCK = 400 * 2 ** 32 + 2;   // in June 2024

// The trail near its head after 25 running frames of falling, 40 of holding
// (`hold`) and 45 of letting go (`letGo`), the frames counted from `running`.
async function fallLiftFall(page, running, hold, letGo) {
  await web.runTo(page, running + 25);
  const falling = web.trailNearHead(await web.picture(page));
  await hold();
  await web.runFor(page, 40);
  const held = web.trailNearHead(await web.picture(page));
  await letGo();
  await web.runFor(page, 45);
  const released = web.trailNearHead(await web.picture(page));
  return {falling, held, released};
}

// Screen y grows downwards: falling, the path behind the head lies higher;
// rising, lower.
function assertFallRiseFall({falling, held, released}) {
  assert.ok(falling && held && released, 'no trail in the picture');
  assert.ok(falling.backY < falling.nearY - 8, `before holding: ${JSON.stringify(falling)}`);
  assert.ok(held.backY > held.nearY + 8, `holding: ${JSON.stringify(held)}`);
  assert.ok(released.backY < released.nearY - 8, `let go: ${JSON.stringify(released)}`);
}

test('the title fades in with its logo in the middle, under the window title', async (t) => {
  const page = await web.open(browser, server.url);
  t.after(() => page.close());
  assert.equal(await web.waitForState(page, ['running', 'failed', 'unsupported']), 'running');
  assert.equal(await page.title(), web.TITLE);

  assert.ok(await web.frames(page) <= 1, 'the game was not held at its start');
  const first = await web.runTo(page, 1);
  const early = await web.picture(page);
  await web.runTo(page, 150);
  const settled = await web.picture(page);
  // From black (a tenth of the light in the first frame, a fifth in the
  // second) to the whole night sky.
  assert.ok(meanBrightness(early) < 0.25 * meanBrightness(settled),
            `brightness ${meanBrightness(early)} at frame ${first}, ${meanBrightness(settled)} at 150`);
  assert.ok(meanBrightness(settled) > 20, `brightness ${meanBrightness(settled)} at 150`);
  // The logo's white letters slide in from the right and settle in the middle.
  const logoBand = [250, 240, 950, 330];
  const letters = (pic) => web.count(pic, logoBand, web.isWhite);
  assert.ok(letters(settled) > 3000, `white in the logo's band: ${letters(settled)}`);
  assert.ok(letters(early) < letters(settled) / 4, `white in the band at frame ${first}: ${letters(early)}`);
  // No play HUD on the title.
  assert.equal(web.count(settled, HUD.life, web.isYellow), 0);
  assert.deepEqual(page.errors, []);
});

test('F1 downloads the picture as a 1200 × 600 BMP, then the flash shows', async (t) => {
  const page = await web.start(browser, server.url);
  t.after(() => page.close());
  await web.runTo(page, 200);
  const shown = await web.picture(page);
  await page.keyboard.down('F1');
  await web.runFor(page, 1);
  const flashed = await web.picture(page);
  await page.keyboard.up('F1');
  await web.resume(page);

  const bytes = await web.downloaded(downloads, 'KestravonSystemImage1.bmp');
  assert.equal(bytes.length, 54 + 1200 * 600 * 3);
  const bmp = web.readBmp(bytes);
  assert.deepEqual([bmp.magic, bmp.size, bmp.offset, bmp.infoSize, bmp.width, bmp.height, bmp.planes, bmp.bits,
                    bmp.compression], ['BM', bytes.length, 54, 40, 1200, 600, 1, 24, 0]);
  // The picture of the frame after the one shown: the same title but for the
  // prompt's pulse. Rows the right way up, colours in their places.
  let near = 0;
  for (let y = 0; y < 600; y += 2) {
    for (let x = 0; x < 1200; x += 2) {
      const a = bmp.pixel(x, y), b = shown.pixel(x, y);
      if (a.every((v, i) => Math.abs(v - b[i]) <= 12)) ++near;
    }
  }
  assert.ok(near > 0.95 * 600 * 300, `pixels of the BMP near the screen's: ${near} of ${600 * 300}`);
  // The flash is drawn after the capture: on screen, never in the file.
  assert.ok(meanBrightness(flashed) > meanBrightness(shown) + 100,
            `brightness ${meanBrightness(shown)} → ${meanBrightness(flashed)}`);
  assert.deepEqual(page.errors, []);
});

test('Enter starts the game and the countdown shows 3, 2, 1 over the HUD', async (t) => {
  // The course of a fixed seed: on a random one, what passes the digit's
  // place after GO differs from run to run (one run in CI found white there).
  const page = await web.start(browser, server.url, {clock: COURSE_CLOCK});
  t.after(() => page.close());
  const pressed = await web.runTo(page, 30);
  await press(page, 'Enter');
  // Still the title for the 61 frames of the start.
  await web.runTo(page, pressed + 50);
  const starting = await web.picture(page);
  assert.equal(web.count(starting, HUD.life, web.isYellow), 0, 'HUD on the title');

  const digits = [];
  for (const at of [30, 90, 150]) {
    await web.runTo(page, pressed + 61 + at);
    const pic = await web.picture(page);
    assert.ok(web.count(pic, HUD.life, web.isYellow) > 20, `no LIFE at countdown frame ${at}`);
    assert.ok(web.count(pic, HUD.score, web.isCyan) > 20, `no SCORE at countdown frame ${at}`);
    const [x0, y0, x1, y1] = HUD.countdown;
    const mask = [];
    for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) mask.push(web.isWhite(pic.pixel(x, y)));
    assert.ok(mask.filter(Boolean).length > 40, `no digit at countdown frame ${at}`);
    digits.push(mask);
  }
  const differ = (a, b) => a.filter((v, i) => v !== b[i]).length;
  assert.ok(differ(digits[0], digits[1]) > 40, '3 and 2 look alike');
  assert.ok(differ(digits[1], digits[2]) > 40, '2 and 1 look alike');
  // After the countdown GO moves off to the left with the course (the player,
  // falling, is still in the band).
  await web.runTo(page, pressed + 61 + 181 + 70);
  const gone = await web.picture(page);
  assert.ok(web.count(gone, HUD.countdown, web.isWhite) < 10, 'the countdown stays after its 180 frames');
  assert.deepEqual(page.errors, []);
});

test('Space held lifts the trail, letting go lets it fall', async (t) => {
  const page = await web.start(browser, server.url, {clock: COURSE_CLOCK});
  t.after(() => page.close());
  const running = await startInSideView(page);
  assertFallRiseFall(await fallLiftFall(page, running, () => page.keyboard.down('Space'),
                                        () => page.keyboard.up('Space')));
  assert.deepEqual(page.errors, []);
});

test('a touch held on the picture lifts the trail, lifting the finger lets it fall', async (t) => {
  const page = await web.start(browser, server.url, {touch: true, clock: COURSE_CLOCK});
  t.after(() => page.close());
  const running = await startInSideView(page);
  const box = await (await page.$('#canvas')).boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  assertFallRiseFall(await fallLiftFall(page, running, () => page.touchscreen.touchStart(x, y),
                                        () => page.touchscreen.touchEnd()));
  assert.deepEqual(page.errors, []);
});

test('the page\'s buttons, tapped, are the game\'s keys: picture, start and retry', async (t) => {
  const page = await web.start(browser, server.url, {touch: true, clock: COURSE_CLOCK});
  t.after(() => page.close());
  const tap = async (id) => {
    await page.tap('#' + id);
    await web.runFor(page, 2);
  };
  const digit = (pic) => {
    const [x0, y0, x1, y1] = HUD.countdown;
    const mask = [];
    for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) mask.push(web.isWhite(pic.pixel(x, y)));
    return mask;
  };

  // F1: the picture (the earlier test's file of that name goes first).
  fs.rmSync(path.join(downloads, 'KestravonSystemImage1.bmp'), {force: true});
  await web.runTo(page, 20);
  await tap('key-picture');
  assert.equal((await web.downloaded(downloads, 'KestravonSystemImage1.bmp')).length, 54 + 1200 * 600 * 3);

  // Enter: the game starts and counts down.
  const pressed = await web.frames(page);
  await tap('key-enter');
  await web.runTo(page, pressed + 61 + 30);
  const first = await web.picture(page);
  assert.ok(web.count(first, HUD.life, web.isYellow) > 20, 'no HUD after the start button');
  const three = digit(first);
  assert.ok(three.filter(Boolean).length > 40, 'no countdown after the start button');

  // Left Shift: without Space the player falls out of the band (in the 78th
  // running frame on this course); the retry button counts down afresh.
  const running = pressed + 61 + 181;
  await web.runTo(page, running + 120);
  const failed = digit(await web.picture(page));
  assert.ok(failed.filter((v, i) => v !== three[i]).length > 40, 'a 3 on the failed stage');
  const retried = await web.frames(page);
  await tap('key-retry');
  await web.runTo(page, retried + 30);
  const again = digit(await web.picture(page));
  assert.ok(again.filter((v, i) => v !== three[i]).length < 20, 'the retry shows no 3 where the start did');
  assert.deepEqual(page.errors, []);
});
