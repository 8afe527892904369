// The room's own page: joins the room over "/ws" as one of its devices, shows the room from its "room"
// messages and answers its pings. Every message is one JSON text, as a game copy exchanges them.
'use strict';

const el = (id) => document.getElementById(id);
let socket = null;

function browserName() {
  const agent = navigator.userAgent;
  if (/Edg\//.test(agent)) return 'Edge';
  if (/Chrom(e|ium)\//.test(agent)) return 'Chromium';
  if (/Firefox\//.test(agent)) return 'Firefox';
  if (/Safari\//.test(agent)) return 'Safari';
  return 'a browser';
}

function deviceKind() {
  const agent = navigator.userAgent;
  if (/iPad|Tablet/.test(agent)) return 'tablet';
  if (/Mobi|Android|iPhone/.test(agent)) return 'phone';
  if (/Mac OS X/.test(agent)) return 'mac';
  if (/Windows/.test(agent)) return 'windows';
  return 'linux';
}

function send(message) {
  if (socket && socket.readyState === WebSocket.OPEN) {
    socket.send(JSON.stringify(message));
  }
}

function status(text, bad) {
  const line = el('join-status');
  line.textContent = text;
  line.className = bad ? 'bad' : '';
}

function item(text, state) {
  const li = document.createElement('li');
  li.textContent = text;
  if (state) {
    const span = document.createElement('span');
    span.className = 'state';
    span.textContent = state;
    li.appendChild(span);
  }
  return li;
}

function showRoom(room) {
  el('room-name').textContent = room.name || 'Vantrell room';
  el('room-where').textContent = room.machine ? 'on ' + room.machine : '';
  const matches = el('matches');
  matches.replaceChildren();
  for (const match of room.matches || []) {
    matches.appendChild(item((match.name || 'Match ' + match.id) + (match.mapName ? ': ' + match.mapName : ''),
                             match.state));
  }
  if (!matches.children.length) matches.appendChild(item('No match yet.'));
  const people = el('people');
  people.replaceChildren();
  for (const device of room.devices || []) {
    if (device.name) people.appendChild(item(device.name, device.state));
  }
  el('tab-play').hidden = !room.play;
  el('room').hidden = false;
  el('play').hidden = false;
}

function take(message) {
  switch (message.t) {
    case 'ping':
      send({t: 'pong'});
      break;
    case 'welcome':
      status('You are in the room.', false);
      el('join-form').hidden = true;
      break;
    case 'refused':
      status((message.why || 'The room refused to let you in.') + ' ' + (message.fix || ''), true);
      break;
    case 'room':
      showRoom(message);
      break;
    case 'closed':
      status('The room has closed.', true);
      break;
  }
}

function join(name, password) {
  socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws');
  socket.onopen = () => send({t: 'hello', name, password, kind: deviceKind(), browser: browserName(),
                              route: 'stream', page: 'room'});
  socket.onmessage = (event) => {
    try {
      take(JSON.parse(event.data));
    } catch (error) {
      // A text that is no JSON is the room's fault, not the page's: it is dropped.
    }
  };
  socket.onclose = () => {
    if (el('join-form').hidden) status('The connection to the room has ended.', true);
    el('join-form').hidden = false;
  };
  status('Joining…', false);
}

el('stream-status').textContent =
    'This room cannot stream a game to a browser. Play on a computer with Vantrell installed, ' +
    'or in this tab when the room offers it.';

el('join-form').addEventListener('submit', (event) => {
  event.preventDefault();
  join(el('name').value.trim(), el('password').value);
});
