// The page on a phone, in headless Chromium with a touch screen: the picture
// and the buttons fit held sideways and upright, the first touch asks for the
// whole screen, the screen is kept on while a stage is played, and a block
// hit vibrates unless switched off.
//   node phone_test.mjs --site DIR [--chromium PATH]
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

// The course of seed 7 (the low 32 bits of the clock's milliseconds at the
// start): falling from the top line, the light meets a block on its way down.
const COURSE_CLOCK = 400 * 2 ** 32 + 7;

async function phone(width, height) {
  const page = await web.newPage(browser);
  await page.setViewport({width, height, hasTouch: true, isMobile: true, deviceScaleFactor: 2});
  await page.evaluateOnNewDocument((ms) => { Date.now = () => ms; }, COURSE_CLOCK);
  await page.evaluateOnNewDocument(() => {
    window.vibrations = [];
    navigator.vibrate = (pattern) => { window.vibrations.push(pattern); return true; };
  });
  await page.goto(server.url);
  assert.equal(await web.waitForState(page, 'running'), 'running');
  return page;
}

const boxes = (page) => page.evaluate(() => {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
  };
  return {
    canvas: box(document.getElementById('canvas')),
    buttons: [...document.querySelectorAll('#pad button')].map(box),
    turn: getComputedStyle(document.getElementById('turn')).display !== 'none' ? box(document.getElementById('turn')) : null,
    scrollable: document.scrollingElement.scrollWidth > innerWidth,
  };
});

const inside = (b, width, height) => b.left >= 0 && b.top >= 0 && b.right <= width + 0.5 && b.bottom <= height + 0.5;
const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;

test('held sideways and upright, the picture and every button are on the screen, apart', async () => {
  for (const [width, height] of [[844, 390], [390, 844]]) {
    const page = await phone(width, height);
    const laid = await boxes(page);
    const where = `${width} × ${height}`;
    assert.ok(inside(laid.canvas, width, height), `${where}: the picture leaves the screen`);
    assert.ok(Math.abs(laid.canvas.width - 2 * laid.canvas.height) <= 2, `${where}: the picture is not 2:1`);
    assert.ok(!laid.scrollable, `${where}: the page scrolls sideways`);
    for (const button of laid.buttons) {
      assert.ok(inside(button, width, height), `${where}: a button leaves the screen`);
      assert.ok(apart(button, laid.canvas), `${where}: a button covers the picture`);
      assert.ok(button.width >= 44 && button.height >= 44, `${where}: a button too small for a finger`);
    }
    if (width > height) {
      assert.ok(laid.canvas.width >= 700, `${where}: the picture is ${laid.canvas.width} wide`);
      assert.equal(laid.turn, null);
    } else {
      // Across the whole width, the buttons below it, and a word about turning.
      assert.ok(laid.canvas.width >= width - 2, `${where}: the picture is ${laid.canvas.width} wide`);
      assert.ok(laid.buttons.every((b) => b.top >= laid.canvas.bottom), `${where}: a button beside the picture`);
      assert.ok(laid.turn && inside(laid.turn, width, height), `${where}: no suggestion to turn the phone`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('the first touch takes the whole screen; the screen stays on in a stage only; a hit vibrates unless switched off', async () => {
  const page = await phone(844, 390);
  assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  const canvas = await (await page.$('#canvas')).boundingBox();
  await page.touchscreen.tap(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2);
  await page.waitForFunction(() => document.fullscreenElement !== null, {polling: 50, timeout: 10000});
  assert.equal(await page.evaluate(() => document.fullscreenElement.id), 'stage');

  // On the title the screen may sleep; once a stage runs it may not.
  await web.runFor(page, 30);
  assert.equal(await page.evaluate(() => kestravon.awake()), false);
  await page.keyboard.down('Enter');
  await web.runFor(page, 4);
  await page.keyboard.up('Enter');
  await web.resume(page);
  await page.waitForFunction(() => kestravon.awake(), {polling: 100, timeout: 30000});

  // Every life lost is one vibration.
  await page.waitForFunction(() => window.vibrations.length > 0 || kestravon.frames() > 700,
                             {polling: 100, timeout: 120000});
  assert.deepEqual(await page.evaluate(() => window.vibrations), [60]);
  await page.evaluate(() => {
    const box = document.getElementById('vibrate');
    box.checked = false;
    box.dispatchEvent(new Event('change'));
  });
  assert.equal(await page.evaluate(() => localStorage.getItem('kestravon:vibrate')), 'off');
  assert.deepEqual(page.errors, []);
  await page.close();
});
