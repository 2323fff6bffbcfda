// The player's records in this browser, and the rule of one game at a time.
// Loaded by the page before the game; the game's file code (storage.cpp)
// and the page's links both go through it, and the tests read its names.
//
// Each file is kept twice: in localStorage, the synchronous copy the game
// reads at its start, and in IndexedDB, written with strict durability, which
// the browser has on disk when the write completes (localStorage reaches the
// disk seconds later, so a browser killed meanwhile keeps nothing of it).
// Every write is numbered; at the start the copy with the higher number wins.
'use strict';
(function (global) {
  const SAVE = 'SD.kestravon';
  const BOARD = 'KESTRAVONSCOREBOAD.txt';
  const SAVE_BYTES = 240;
  const PREFIX = 'kestravon:';
  const NUMBER = 'kestravon:#';      // + the file's name: its write number
  const UNDO = 'kestravon:undo:';    // + the file's name: what the last load replaced
  const LEASE = 'kestravon:lease';
  // A tab renews its lease every second; a lease not renewed for five is let go.
  const LEASE_MS = 5000;
  const RENEW_MS = 1000;
  // A tab closed a moment ago may still hold the game this long.
  const WAIT_MS = LEASE_MS + 1500;

  // ---- bytes as text, one character per byte
  function encode(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192)
      text += String.fromCharCode.apply(null, bytes.subarray(i, Math.min(bytes.length, i + 8192)));
    return text;
  }
  function decode(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 255;
    return bytes;
  }

  // The browser's own words for a refusal.
  const reasonOf = (e) => (e && e.name ? e.name + ': ' : '') + (e && e.message ? e.message : String(e));

  const status = {
    top: 0,          // the highest write number known
    pending: 0,      // writes not yet on disk
    durable: 0,      // writes the browser has said are on disk
    refused: null,   // the browser's reason the last time it refused a write
    diskless: null,  // why there is no copy on disk (no IndexedDB), if so
  };
  let database = null;
  const listeners = [];
  const told = (what) => { for (const listener of listeners) listener(what); };

  function storedNumber(name) {
    try { return Number(localStorage.getItem(NUMBER + name)) || 0; } catch (e) { return 0; }
  }

  function read(name) {
    let text = null;
    try { text = localStorage.getItem(PREFIX + name); } catch (e) { text = null; }
    return text === null ? null : decode(text);
  }

  // The synchronous copy: null, or the browser's reason for refusing it.
  function keep(name, text, number) {
    try {
      localStorage.setItem(PREFIX + name, text);
      localStorage.setItem(NUMBER + name, String(number));
      return null;
    } catch (e) {
      return reasonOf(e);
    }
  }

  function onDisk(name, bytes, number) {
    if (!database) return;
    ++status.pending;
    let transaction;
    try {
      transaction = database.transaction('files', 'readwrite', {durability: 'strict'});
      transaction.objectStore('files').put({name, number, bytes: bytes.slice()});
    } catch (e) {
      --status.pending;
      status.diskless = reasonOf(e);
      told('diskless');
      return;
    }
    transaction.oncomplete = () => { --status.pending; ++status.durable; told('durable'); };
    transaction.onerror = transaction.onabort = () => {
      --status.pending;
      status.diskless = reasonOf(transaction.error);
      told('diskless');
    };
  }

  // Writes a file: null when the browser took it, or its reason for refusing.
  // A refused write leaves both copies as they were.
  function write(name, bytes) {
    if (!stillHeld()) {
      const refusal = 'KESTRAVON was opened in another tab, which keeps the records now';
      told('refused');
      return refusal;
    }
    const number = Math.max(status.top, storedNumber(name)) + 1;
    const refusal = keep(name, encode(bytes), number);
    if (refusal !== null) {
      status.refused = refusal;
      told('refused');
      return refusal;
    }
    status.top = number;
    onDisk(name, bytes, number);
    return null;
  }

  // Before the game starts: the copies on disk where they are newer than the
  // synchronous ones (a browser killed before localStorage reached its disk).
  function ready() {
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      status.diskless = 'this browser has no IndexedDB';
      return Promise.resolve();
    }
    return new Promise((resolve) => {
      let request;
      try { request = indexedDB.open('kestravon', 1); } catch (e) {
        status.diskless = reasonOf(e);
        resolve();
        return;
      }
      request.onupgradeneeded = () => request.result.createObjectStore('files', {keyPath: 'name'});
      request.onerror = () => { status.diskless = reasonOf(request.error); resolve(); };
      request.onblocked = () => { status.diskless = 'IndexedDB is held by an older page'; resolve(); };
      request.onsuccess = () => {
        database = request.result;
        const all = database.transaction('files', 'readonly').objectStore('files').getAll();
        all.onerror = () => resolve();
        all.onsuccess = () => {
          const seen = new Set();
          for (const entry of all.result) {
            seen.add(entry.name);
            const mine = storedNumber(entry.name);
            status.top = Math.max(status.top, entry.number, mine);
            if (entry.number > mine) keep(entry.name, encode(entry.bytes), entry.number);
            else if (mine > entry.number) onDisk(entry.name, read(entry.name), mine);
          }
          // Files kept before there was a copy on disk get one now.
          for (const name of [SAVE, BOARD]) {
            const bytes = read(name);
            if (!seen.has(name) && bytes) onDisk(name, bytes, storedNumber(name));
          }
          resolve();
        };
      };
    });
  }

  // Resolves once every write so far is on disk (or has failed to get there).
  function durable() {
    return new Promise((resolve) => {
      const check = () => { if (status.pending === 0) resolve(); else setTimeout(check, 20); };
      check();
    });
  }

  // ---- downloads
  function offer(name, bytes, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: type || 'application/octet-stream'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // ---- a save the game could have written
  // The record's fields; null where the bytes cannot be one.
  function readSave(bytes) {
    if (!bytes || bytes.length !== SAVE_BYTES) return null;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const doubles = (at, n) => Array.from({length: n}, (_, i) => view.getFloat64(at + 8 * i, true));
    return {
      totalHighScore: view.getFloat64(0, true),
      stageHighScore: doubles(8, 10),
      stageBestDistance: doubles(88, 10),
      playCount: view.getInt32(168, true),
      textAnchor: Array.from({length: 8}, (_, i) => [view.getInt32(172 + 8 * i, true),
                                                      view.getInt32(176 + 8 * i, true)]),
    };
  }
  // Why these bytes are no save of the game's, or null when they may be one.
  // The play count may have wrapped, so any count goes.
  function saveFault(bytes) {
    if (!bytes || bytes.length !== SAVE_BYTES)
      return `a save is exactly ${SAVE_BYTES} bytes; this file has ${bytes ? bytes.length : 0}`;
    const save = readSave(bytes);
    const score = (x) => Number.isFinite(x) && x >= 0;
    if (!score(save.totalHighScore) || !save.stageHighScore.every(score))
      return 'it holds a score that is negative or not a number';
    if (!save.stageBestDistance.every((d) => score(d) && d <= 30000))
      return 'it holds a distance outside a stage (0 to 30000)';
    const sum = save.stageHighScore.slice(0, 4).reduce((a, b) => a + b);
    if (save.totalHighScore > sum * (1 + 1e-12))
      return 'its best total is larger than its four stage bests together';
    if (!save.textAnchor.every(([x, y]) => x >= 0 && x <= 1200 && y >= 0 && y <= 600))
      return 'it places a text outside the 1200 × 600 picture';
    return null;
  }

  // The save a load replaced, for one undo.
  function keepForUndo(name) {
    const bytes = read(name);
    try {
      if (bytes) localStorage.setItem(UNDO + name, encode(bytes));
      else localStorage.removeItem(UNDO + name);
      return null;
    } catch (e) {
      return reasonOf(e);
    }
  }
  function undoable(name) {
    let text = null;
    try { text = localStorage.getItem(UNDO + name); } catch (e) { text = null; }
    return text === null ? null : decode(text);
  }
  function forgetUndo(name) {
    try { localStorage.removeItem(UNDO + name); } catch (e) { /* nothing kept */ }
  }

  // ---- one game at a time
  // With Web Locks (a secure page) a lock held as long as the page lives;
  // without them a lease in localStorage that the live tab renews. The clock
  // is the one all tabs share, whatever a page does to Date.
  const now = () => performance.timeOrigin + performance.now();
  const me = Math.random().toString(36).slice(2) + now().toString(36);
  let holding = false;
  let letGo = null;
  let renewer = null;

  function lease() {
    try { return JSON.parse(localStorage.getItem(LEASE)); } catch (e) { return null; }
  }
  function takeLease() {
    const held = lease();
    if (held && held.id !== me && held.until > now()) return false;
    try { localStorage.setItem(LEASE, JSON.stringify({id: me, until: now() + LEASE_MS})); } catch (e) {
      return true;   // no storage at all: nothing another tab could write over either
    }
    return true;
  }

  // Resolves true once this tab holds the game, false when another tab still
  // holds it after a few seconds.
  function claim() {
    const until = now() + WAIT_MS;
    if (global.navigator && navigator.locks && navigator.locks.request) {
      return new Promise((resolve) => {
        const controller = new AbortController();
        const timer = setTimeout(() => controller.abort(), WAIT_MS);
        navigator.locks.request('kestravon-game', {signal: controller.signal}, () => {
          clearTimeout(timer);
          holding = true;
          resolve(true);
          return new Promise((release) => { letGo = release; });
        }).catch(() => resolve(false));
      });
    }
    return new Promise((resolve) => {
      const attempt = () => {
        if (takeLease()) {
          holding = true;
          renewer = setInterval(() => { if (stillHeld()) takeLease(); }, RENEW_MS);
          resolve(true);
        } else if (now() >= until) {
          resolve(false);
        } else {
          setTimeout(attempt, 250);
        }
      };
      attempt();
    });
  }

  // False once another tab has taken the game over (this tab's timers were
  // frozen while it was hidden and its lease ran out), even if that tab has
  // closed since and let the lease go.
  function stillHeld() {
    if (!holding) return false;
    if (letGo) return true;
    const held = lease();
    if (!held || held.id !== me) return false;
    takeLease();
    return true;
  }

  function release() {
    if (letGo) letGo();
    letGo = null;
    if (renewer) clearInterval(renewer);
    renewer = null;
    if (holding && !(global.navigator && navigator.locks && navigator.locks.request)) {
      const held = lease();
      try { if (held && held.id === me) localStorage.removeItem(LEASE); } catch (e) { /* gone anyway */ }
    }
    holding = false;
  }

  global.KestravonRecords = {
    SAVE, BOARD, SAVE_BYTES, status, encode, decode, read, write, ready, durable, offer, readSave, saveFault,
    keepForUndo, undoable, forgetUndo, claim, stillHeld, release,
    listen: (listener) => listeners.push(listener),
  };
})(typeof window !== 'undefined' ? window : globalThis);
