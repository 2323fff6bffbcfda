// "Send to the board": loaded only by the game's page as a board serves it.
// After a run the page shows the run's link (a#run-link, "#run=" and the
// file in base64url); this offers to send that run, with a name the browser
// remembers, and then shows its rank.
'use strict';
(function () {
  const NAME_KEY = 'kestravon-board-name';
  let sentHref = null;

  function runBytes(href) {
    const at = href.indexOf('#run=');
    if (at < 0) return null;
    const text = href.slice(at + 5).replace(/-/g, '+').replace(/_/g, '/');
    try {
      const raw = atob(text + '='.repeat((4 - text.length % 4) % 4));
      return Uint8Array.from(raw, (c) => c.charCodeAt(0));
    } catch (e) {
      return null;
    }
  }

  function panel() {
    let box = document.getElementById('board-send');
    if (box) return box;
    box = document.createElement('form');
    box.id = 'board-send';
    const label = document.createElement('label');
    label.textContent = 'Name ';
    const name = document.createElement('input');
    name.id = 'board-name';
    name.maxLength = 20;
    name.required = true;
    name.value = localStorage.getItem(NAME_KEY) || '';
    label.appendChild(name);
    const button = document.createElement('button');
    button.type = 'submit';
    button.id = 'board-send-button';
    button.textContent = 'Send to the board';
    const result = document.createElement('span');
    result.id = 'board-result';
    result.setAttribute('role', 'status');
    box.append(label, ' ', button, ' ', result);
    const link = document.getElementById('run-link');
    (link && link.parentNode ? link.parentNode : document.body).appendChild(box);
    box.addEventListener('submit', (event) => {
      event.preventDefault();
      send(name.value.trim(), result, button);
    });
    return box;
  }

  async function send(name, result, button) {
    const link = document.getElementById('run-link');
    const bytes = link && runBytes(link.href);
    if (!bytes || !name) return;
    localStorage.setItem(NAME_KEY, name);
    button.disabled = true;
    result.textContent = 'Sending…';
    try {
      const reply = await fetch('/api/runs?name=' + encodeURIComponent(name), {
        method: 'POST',
        headers: {'Content-Type': 'application/octet-stream'},
        body: bytes,
      });
      const answer = await reply.json().catch(() => ({}));
      result.textContent = '';
      if (reply.status === 201 || reply.status === 409) {
        const page = document.createElement('a');
        page.id = 'board-rank';
        page.href = '/runs/' + answer.id;
        page.textContent = reply.status === 201
          ? 'Rank ' + answer.rank + (answer.daily ? ' · on today\'s board' : '')
          : 'Already on the board';
        result.appendChild(page);
        sentHref = link.href;
      } else {
        result.textContent = answer.error || ('The board answered ' + reply.status);
        button.disabled = false;
      }
    } catch (e) {
      result.textContent = 'The board cannot be reached.';
      button.disabled = false;
    }
  }

  // A new run's link: offer to send it.
  function watch() {
    const link = document.getElementById('run-link');
    if (!link || !runBytes(link.href) || link.href === sentHref) return;
    const box = panel();
    box.querySelector('#board-send-button').disabled = false;
    const result = box.querySelector('#board-result');
    if (result.dataset.href !== link.href) {
      result.textContent = '';
      result.dataset.href = link.href;
    }
  }
  new MutationObserver(watch).observe(document.documentElement,
                                      {subtree: true, childList: true, attributes: true, attributeFilter: ['href']});
  watch();
})();
