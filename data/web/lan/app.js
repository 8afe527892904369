// The room's own page: joins the room over "/ws" as one of its devices, shows the room from its "room"
// messages and answers its pings. Every message is one JSON text, as a game copy exchanges them. When the
// room seats this page in a match it runs a seat for it on its own machine; that seat's offer comes as an
// "rtc" message, and the page plays its picture and sound and sends the mouse and keys back on "input".
'use strict';

const el = (id) => document.getElementById(id);
let socket = null;
let you = 0;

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

// The stream player. One peer connection at a time: a new offer replaces the one before.
const player = {
  pc: null,
  channel: null,
  offers: 0,
  seatSince: 0,    // when the room first said this page's seat runs, with no offer heard since
  lastWant: 0,
};
const kWantAfterMs = 5000;  // a seat that runs this long without an offer is asked for one

function streamStatus(text) {
  el('stream-status').textContent = text;
}

function wantOffer() {
  const now = Date.now();
  if (now - player.lastWant < kWantAfterMs) return;
  player.lastWant = now;
  send({t: 'rtc', want: true});
  streamStatus('Asking your game for its picture…');
}

function closePeer() {
  if (player.pc) {
    player.pc.onconnectionstatechange = null;
    player.pc.close();
  }
  player.pc = null;
  player.channel = null;
}

function sendInput(text) {
  if (player.channel && player.channel.readyState === 'open') player.channel.send(text);
}

// The seat gathers all its candidates before it offers and takes the answer whole, so the answer waits
// for this side's gathering too.
function gathered(pc) {
  return new Promise((done) => {
    const check = () => {
      if (pc.iceGatheringState === 'complete') done();
    };
    pc.onicegatheringstatechange = check;
    check();
  });
}

async function answerOffer(sdp) {
  closePeer();
  player.offers += 1;
  player.seatSince = 0;
  const pc = new RTCPeerConnection();
  player.pc = pc;
  const video = el('stream');
  const tracks = [];
  // The element is given a new stream with every track: one that grows under it is not played by every
  // browser.
  pc.ontrack = (event) => {
    tracks.push(event.track);
    video.srcObject = new MediaStream(tracks);
    if (pc.connectionState === 'connected') play(video);
  };
  pc.ondatachannel = (event) => {
    if (event.channel.label === 'input') player.channel = event.channel;
  };
  pc.onconnectionstatechange = () => {
    if (pc !== player.pc) return;
    switch (pc.connectionState) {
      case 'connecting':
        streamStatus('Connecting to your game…');
        break;
      case 'connected':
        streamStatus('Your game is playing here. Click the picture to use the keyboard in it.');
        el('stream').hidden = false;
        play(video);
        break;
      case 'disconnected':
        streamStatus('The picture has stopped; waiting for it to come back…');
        break;
      case 'failed':
        streamStatus('The connection to your game was lost.');
        player.lastWant = 0;
        wantOffer();
        break;
    }
  };
  streamStatus('Your game is starting; answering it…');
  try {
    await pc.setRemoteDescription({type: 'offer', sdp});
    await pc.setLocalDescription(await pc.createAnswer());
    await gathered(pc);
    if (pc !== player.pc) return;
    send({t: 'rtc', type: 'answer', sdp: pc.localDescription.sdp});
  } catch (error) {
    if (pc === player.pc) streamStatus('This browser could not take your game\'s picture: ' + error.message);
  }
}

// A browser may refuse to start sound that no click asked for: the picture then plays silent until the
// player clicks it.
function play(video) {
  video.muted = false;
  video.play().catch(() => {
    video.muted = true;
    video.play().catch(() => {});
    el('sound-note').hidden = false;
  });
}

// A point of the page as a pixel of the game's picture: the element keeps the picture's shape, so its box
// scales to the picture's own width and height.
function framePoint(event) {
  const video = el('stream');
  const box = video.getBoundingClientRect();
  if (!video.videoWidth || !box.width || !box.height) return null;
  const x = Math.floor(((event.clientX - box.left) * video.videoWidth) / box.width);
  const y = Math.floor(((event.clientY - box.top) * video.videoHeight) / box.height);
  return {
    x: Math.min(Math.max(x, 0), video.videoWidth - 1),
    y: Math.min(Math.max(y, 0), video.videoHeight - 1),
  };
}

function sendMouse(letter, event) {
  const at = framePoint(event);
  if (!at) return;
  if (letter === 'm') {
    sendInput('m ' + at.x + ' ' + at.y);
  } else {
    sendInput(letter + ' ' + event.button + ' ' + at.x + ' ' + at.y);
  }
}

// The character a key types, as the seat takes it (1-255), or 0 for none.
function keyCharacter(event) {
  const named = {Enter: 13, Backspace: 8, Tab: 9, Escape: 27};
  if (named[event.key]) return named[event.key];
  if (event.key.length !== 1 || event.ctrlKey || event.altKey || event.metaKey) return 0;
  const code = event.key.charCodeAt(0);
  return code >= 1 && code <= 255 ? code : 0;
}

function sendKey(event, down) {
  const code = event.keyCode;
  if (!(code >= 1 && code <= 255)) return;
  event.preventDefault();
  const character = down ? keyCharacter(event) : 0;
  sendInput('k ' + code + ' ' + (down ? 1 : 0) + (character ? ' ' + character : ''));
}

function wirePlayer() {
  const video = el('stream');
  video.addEventListener('mousemove', (event) => sendMouse('m', event));
  video.addEventListener('mousedown', (event) => {
    event.preventDefault();
    video.focus();
    if (video.muted) {
      video.muted = false;
      el('sound-note').hidden = true;
    }
    // The second press of a double click is the double click itself, as the game's window gets it.
    sendMouse(event.detail === 2 ? 'D' : 'd', event);
  });
  video.addEventListener('mouseup', (event) => sendMouse('u', event));
  video.addEventListener('contextmenu', (event) => event.preventDefault());
  video.addEventListener('keydown', (event) => sendKey(event, true));
  video.addEventListener('keyup', (event) => sendKey(event, false));
  el('leave-score').addEventListener('click', () => sendInput('l'));
}

// What the room says of this page's own seat: whether it runs, and whether its game shows the score
// screen now.
function showSeat(room) {
  const me = (room.devices || []).find((device) => device.id === you);
  if (!me) return;
  el('leave-score').hidden = !(me.stream && me.stream.score && player.pc);
  if (!me.seat) {
    player.seatSince = 0;
    if (!player.pc) streamStatus('Sit in a match: when it starts, your game plays here.');
    return;
  }
  if (player.pc) return;
  if (!player.seatSince) {
    player.seatSince = Date.now();
    streamStatus('Your game is starting…');
  } else if (Date.now() - player.seatSince >= kWantAfterMs) {
    wantOffer();
  }
}

function take(message) {
  switch (message.t) {
    case 'ping':
      send({t: 'pong'});
      break;
    case 'welcome':
      you = message.you || 0;
      status('You are in the room.', false);
      el('join-form').hidden = true;
      break;
    case 'refused':
      status((message.why || 'The room refused to let you in.') + ' ' + (message.fix || ''), true);
      break;
    case 'room':
      showRoom(message);
      showSeat(message);
      break;
    case 'rtc':
      if (message.type === 'offer' && typeof message.sdp === 'string') answerOffer(message.sdp);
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
    closePeer();
    if (el('join-form').hidden) status('The connection to the room has ended.', true);
    el('join-form').hidden = false;
  };
  status('Joining…', false);
}

streamStatus('Sit in a match: when it starts, your game plays here.');
wirePlayer();

el('join-form').addEventListener('submit', (event) => {
  event.preventDefault();
  join(el('name').value.trim(), el('password').value);
});
