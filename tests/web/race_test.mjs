// Racing a run in the browser: the page opened at #race= and a run file
// plays that run's courses with its light trail drawn as a translucent ghost
// beside the player's, and the race's save and score board are byte for byte
// those of the same keys on the same course without a ghost; its run file
// too, which the native replay tool verifies. Bytes that are no run are
// refused with the game's own line, and a normal game is offered.
//   node race_test.mjs --site DIR --replay NATIVE_KESTRAVON_REPLAY [--chromium PATH]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {after, before, test} from 'node:test';
import * as web from './support.mjs';

const {site, chromium} = web.options();
const replayArg = process.argv.indexOf('--replay');
const replay = replayArg >= 0 ? process.argv[replayArg + 1] : null;
if (!replay || !fs.existsSync(replay)) throw new Error('--replay: the native kestravon-replay is needed');
let server, browser;

before(async () => {
  server = await web.serve(site);
  browser = await web.launch(chromium);
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The golden four-stage clear, a tap every half second, hovering under the top line.
const golden = (name) => new URL(`../runs/golden/${name}`, import.meta.url);
const RACED = fs.readFileSync(golden('four_stage_clear.krun'));
const {seed: SEED} = JSON.parse(fs.readFileSync(golden('four_stage_clear.verdict.json'), 'utf8'));
// The clock's low 32 bits seed the course: a plain game on the raced run's courses.
const CLOCK = 400 * 2 ** 32 + SEED;
const raceUrl = (bytes) => `${server.url}#race=${Buffer.from(bytes).toString('base64url')}`;

// The player's keys, by the frame they are held in (from, up to but not
// including): Enter on the title, V twice in the countdown (the side view,
// which shows both paths whatever their heights); in play (from about frame
// 248, after the start and the countdown) short taps of Space, too few to
// hold it up: it sinks away from the raced run, which hovers under the top
// line. The pictures are taken while the two trails part, both in view.
const KEYS = [[3, 7, web.SCAN.enter], [100, 104, web.SCAN.v], [140, 144, web.SCAN.v]];
for (let f = 262; f < 900; f += 40) KEYS.push([f, f + 7, web.SCAN.space]);
const PICTURES = [270, 285, 300, 315];
const CLOSE_AT = 900;

// Runs the held game to frame `until` with the keys held exactly in their
// frames: the page's hold is set between two frames, from the frame count
// the game has reached (keyboard events would reach it a frame early or late).
function runWithKeys(page, until) {
  return page.evaluate((keys, target) => new Promise((resolve, reject) => {
    const held = new Map();
    const tick = () => {
      const ran = kestravon.frames();
      if (kestravon.state !== 'running') return reject(new Error(`the game stopped (${kestravon.state}) at ${ran}`));
      if (ran >= target) {
        Module.pauseMainLoop();
        return resolve(ran);
      }
      const next = ran + 1;
      for (const [from, to, code] of keys) {
        const down = from <= next && next < to;
        if (held.get(code) !== down) Module._kestravon_hold(code, down ? 1 : 0);
        held.set(code, down);
      }
      requestAnimationFrame(tick);
    };
    tick();
    Module.resumeMainLoop();
  }), KEYS, until);
}

// The ghost's pale green-white (170, 255, 220) seen through: green strongest,
// blue and red raised well above black, blue above red. The player's trail
// is pure green, the backdrops and blocks darker or of other hues.
const isGhost = ([r, g, b]) => g > 110 && b > 70 && r > 55 && g > b && b > r && g - r > 25;
const WHOLE = [0, 0, 1200, 600];

// A game in a browser profile of its own (its storage empty), flown with
// KEYS and closed: the most ghost pixels and trail pixels in its pictures,
// and the save, score board and run file it kept.
async function fly(url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await web.start(context, url, {clock: CLOCK});
    let ghost = 0, trail = 0;
    for (const at of PICTURES) {
      assert.equal(await runWithKeys(page, at), at);
      const pic = await web.picture(page);
      ghost = Math.max(ghost, web.count(pic, WHOLE, isGhost));
      trail = Math.max(trail, web.count(pic, WHOLE, web.isTrailGreen));
    }
    assert.equal(await runWithKeys(page, CLOSE_AT), CLOSE_AT);
    await page.evaluate(() => Module._kestravon_close());
    assert.equal(await page.evaluate(() => kestravon.state), 'closed');
    await web.durable(page);
    const save = await web.stored(page, web.SAVE_NAME);
    const board = await web.stored(page, web.BOARD_NAME);
    const runs = await web.runNames(page);
    assert.equal(runs.length, 1, `one run kept: ${runs}`);
    const run = {name: runs[0], bytes: await web.stored(page, runs[0])};
    assert.deepEqual(page.errors, []);
    return {ghost, trail, save, board, run};
  } finally {
    await context.close();
  }
}

test('a race shows the raced run\'s ghost beside the player\'s trail, and keeps what the same keys keep without it', async () => {
  const race = await fly(raceUrl(RACED));
  const plain = await fly(server.url);
  assert.ok(race.trail > 300 && plain.trail > 300, `trail pixels: race ${race.trail}, plain ${plain.trail}`);
  assert.ok(race.ghost > 500, `the race's pictures show at most ${race.ghost} ghost pixels`);
  assert.ok(plain.ghost * 10 < race.ghost, `without a ghost: ${plain.ghost} ghost pixels, racing: ${race.ghost}`);

  assert.ok(race.save && race.board, 'the race kept no save or no score board');
  assert.equal(web.readSave(race.save).playCount, 1);
  const entries = web.boardEntries(race.board);
  assert.equal(entries.length, 1);
  assert.match(entries[0].stages[0], /^ステージ1:[1-9]/);
  assert.ok(race.save.equals(plain.save), 'the race\'s save differs from the same game\'s without a ghost');
  assert.ok(race.board.equals(plain.board), 'the race\'s score board differs from the same game\'s without a ghost');
  assert.equal(race.run.name, plain.run.name);
  assert.ok(race.run.bytes.equals(plain.run.bytes), 'the race\'s run file differs from the same game\'s without a ghost');
  const {code, verdict, errors} = web.verifyRun(replay, race.run.bytes);
  assert.equal(code, 0, `the race's run verifies: ${errors}`);
  assert.equal(verdict.seed, SEED, 'the race is on the raced run\'s courses');
  assert.equal(verdict.total, entries[0].total, 'the race\'s run total is its board entry\'s');
});

test('a race of bytes that are no run is refused in the game\'s own line, writes nothing, and offers a normal game', async () => {
  for (const bytes of [Buffer.from('not a run at all'), RACED.subarray(0, RACED.length - 1)]) {
    const context = await browser.createBrowserContext();
    try {
      const page = await web.open(context, raceUrl(bytes));
      assert.equal(await web.waitForState(page, ['running', 'run-refused']), 'run-refused');
      const notice = await page.$eval('#notice', (element) => element.textContent);
      assert.match(notice, /^kestravon: cannot race \/start\/run\.krun: /);
      assert.equal(await page.$eval('#play', (button) => button.textContent), 'Play');
      assert.equal(await web.stored(page, web.SAVE_NAME), null);
      assert.equal(await web.stored(page, web.BOARD_NAME), null);
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  }
});
