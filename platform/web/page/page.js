// The page around the compiled program: the canvas, the console, the keys,
// the sound stream and the clock the program reads. The program reaches the
// functions of `page` below through Module.page.
'use strict';

const mixRate = 44100;
const samplesPerFrame = mixRate * 1796 / 125875;
const params = new URLSearchParams(location.search);
const frameParam = params.get('frame');
// index.html?frame=N: no sound, the virtual clock, holding at display frame N.
const frameTarget = frameParam !== null && /^\d+$/.test(frameParam) ? Number(frameParam) : -1;
const seedParam = params.get('seed');
const seed = seedParam !== null && /^\d+$/.test(seedParam) ? Number(seedParam) & 255
  : frameTarget >= 0 ? 0 : Math.floor(Math.random() * 256);
// index.html?tap=SECONDS: keep that many seconds of the mixed output for
// inspection (the browser tests read it).
const tapSeconds = Math.min(Number(params.get('tap')) || 0, 120);

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const consoleBox = document.getElementById('console');
const startButton = document.getElementById('start');
const fullscreenButton = document.getElementById('fullscreen');
const context2d = canvas.getContext('2d', { alpha: false });
const image = context2d.createImageData(320, 200);

// What the page knows of the run, for anyone looking in (the tests do).
const demo = {
  ready: false,
  started: false,
  ended: null,         // the exit status once the show has ended
  held: false,         // holding at the frame index.html?frame=N asked for
  runStartedAt: 0,     // performance.now() when the program started
  runMs: 0,            // from then to holding or to the end
  frame: 0,            // the display frame last shown
  consoleText: '',
  syncs: [],           // {frame, sample, order, row, channel, value}
  clock: [],           // {frame, heard, offset, time}
  streamStart: -1,     // context frame of the stream's first sample
  missed: 0,           // frames the stream ran dry
  gaps: [],            // {frame, length}: context frames filled with silence
  streamOffset: 0,     // stream samples before the program's sample 0
  tap: [],             // {frame, samples}
  mixRate,
};
window.demo = demo;

const audio = { context: null, player: null, heard: 0 };
const keys = [];

// The stream sample at the speakers now: the output timestamp the browser
// gives, carried on by the time since it was taken; without one, the frames
// rendered less the reported output latency.
function heardSample() {
  const context = audio.context;
  if (context === null || demo.streamStart < 0) return 0;
  const rendered = context.currentTime * context.sampleRate;
  const latency = (context.outputLatency || context.baseLatency || 0) * context.sampleRate;
  let at = rendered - latency;
  if (context.state === 'running' && context.getOutputTimestamp) {
    const stamp = context.getOutputTimestamp();
    if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
      at = (stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000) * context.sampleRate;
    }
  }
  // Never past what the player has rendered, nor more than a display frame
  // behind that less the latency (a stale timestamp under load), and never
  // backwards.
  at = Math.min(Math.max(at, rendered - latency - samplesPerFrame), rendered);
  audio.heard = Math.max(audio.heard, at - demo.streamStart - demo.missed);
  return audio.heard;
}

// Program samples the audio graph has rendered, less the output latency
// the browser reports: the clock the tests hold the display clock against.
function playedSample() {
  const context = audio.context;
  if (context === null || demo.streamStart < 0) return 0;
  const latency = context.outputLatency || context.baseLatency || 0;
  return (context.currentTime - latency) * context.sampleRate - demo.streamStart - demo.missed - demo.streamOffset;
}

const page = {
  frameTarget: () => frameTarget,
  seed: () => seed,
  present(rgba) {
    image.data.set(rgba);
    context2d.putImageData(image, 0, 0);
  },
  showText(text) {
    canvas.classList.toggle('hidden-picture', text);
    consoleBox.hidden = !text;
  },
  heardSample,
  queueAudio(view) {
    if (audio.player === null) return;
    const samples = new Int16Array(view);
    audio.player.port.postMessage({ samples }, [samples.buffer]);
  },
  flushAudio() {
    if (audio.player !== null) audio.player.port.postMessage({ flush: true });
  },
  consoleWrite(bytes) {
    const text = String.fromCharCode.apply(null, bytes);
    demo.consoleText += text;
    consoleBox.textContent = demo.consoleText;
  },
  nextScanCode: () => (keys.length > 0 ? keys.shift() : -1),
  logSync(frame, sample, order, row, channel, value) {
    demo.syncs.push({ frame, sample, order, row, channel, value, played: playedSample() });
  },
  logClock(frame, heard, offset) {
    demo.frame = frame;
    if (frame === frameTarget) {
      demo.held = true;
      demo.runMs = performance.now() - demo.runStartedAt;
    }
    demo.streamOffset = offset;
    if (demo.clock.length < 100000) {
      demo.clock.push({ frame, heard, offset, played: playedSample(), missed: demo.missed, time: performance.now() });
    }
  },
  ended(status) {
    demo.ended = status;
    demo.runMs = performance.now() - demo.runStartedAt;
    stage.classList.remove('playing');
    startButton.hidden = true;
    document.body.dataset.ended = String(status);
    if (audio.context !== null) setTimeout(() => audio.context.suspend(), 500);
  },
};

// The sound: an AudioWorklet playing the program's stream, at the mixing
// rate (the browser resamples for the device), with a tap beside the
// output when asked for.
async function startSound() {
  const context = new AudioContext({ sampleRate: mixRate, latencyHint: 'interactive' });
  audio.context = context;
  await context.audioWorklet.addModule('audio.js');
  const player = new AudioWorkletNode(context, 'stream-player', {
    numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
  });
  player.port.onmessage = (event) => {
    if (event.data.start !== undefined) demo.streamStart = event.data.start;
    if (event.data.missed !== undefined) demo.missed = event.data.missed;
    if (event.data.gap !== undefined) {
      const last = demo.gaps[demo.gaps.length - 1];
      if (last !== undefined && last.frame + last.length === event.data.gap.frame) last.length += event.data.gap.length;
      else demo.gaps.push(event.data.gap);
    }
  };
  player.connect(context.destination);
  if (tapSeconds > 0) {
    const tap = new AudioWorkletNode(context, 'output-tap', {
      numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
      channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'discrete',
      processorOptions: { frames: Math.round(tapSeconds * context.sampleRate) },
    });
    tap.port.onmessage = (event) => demo.tap.push(event.data);
    player.connect(tap);
    tap.connect(context.destination);
  }
  audio.player = player;
  if (context.state !== 'running') await context.resume();
}

async function start() {
  if (demo.started) return;
  demo.started = true;
  startButton.disabled = true;
  stage.classList.add('playing');
  if (frameTarget < 0) await startSound();
  demo.runStartedAt = performance.now();
  Module.callMain([]);
}

// A hidden tab stops its sound, and so the clock; both go on together.
document.addEventListener('visibilitychange', () => {
  if (audio.context === null || demo.ended !== null) return;
  if (document.hidden) audio.context.suspend();
  else audio.context.resume();
});

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen().catch(() => {});
}

fullscreenButton.addEventListener('click', toggleFullscreen);
stage.addEventListener('dblclick', toggleFullscreen);
startButton.addEventListener('click', start);

function onKey(event, released) {
  if (event.code === 'F11') {
    event.preventDefault();
    if (!released) toggleFullscreen();
    return;
  }
  const code = scanCodes[event.code];
  if (code === undefined || !demo.started) return;
  event.preventDefault();
  if (released || !event.repeat) keys.push(released ? code | 0x80 : code);
  if (keys.length > 64) keys.shift();
}
window.addEventListener('keydown', (event) => onKey(event, false));
window.addEventListener('keyup', (event) => onKey(event, true));

window.Module = {
  page,
  canvas,
  print: (text) => page.consoleWrite(new TextEncoder().encode(text + '\n')),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized() {
    demo.ready = true;
    startButton.disabled = false;
    startButton.textContent = 'Start';
    if (frameTarget >= 0) start();
  },
};

const script = document.createElement('script');
script.src = 'demo.js';
document.body.appendChild(script);
