// The page around the compiled program: the start screen, the loading of
// the program and the show's files, the canvas, the console, the keys and
// taps, the sound stream and the clock the program reads. The program
// reaches the functions of `page` below through Module.page. Everything
// else is kept inside one function: the compiled program's script declares
// its own globals (run, abort, exit and many more) in the same scope.
(() => {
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
  // How long the browser may take to start the sound before the page offers
  // to play without it.
  const soundWaitMs = 4000;

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const consoleBox = document.getElementById('console');
  const startButton = document.getElementById('start');
  const silentButton = document.getElementById('silent');
  const fullscreenButton = document.getElementById('fullscreen');
  const againButton = document.getElementById('again');
  const gentleBox = document.getElementById('gentle');
  const messageBox = document.getElementById('message');
  const progressBar = document.getElementById('progress');
  const progressText = document.getElementById('progress-text');
  // index.html?render=webgl or ?render=2d insists on one way of drawing.
  const picture = makePicture(canvas, params.get('render'));

  // What the page knows of the run, for anyone looking in (the tests do).
  const demo = {
    phase: 'loading',    // loading, ready, starting, playing, ended, failed
    ready: false,
    started: false,
    silent: false,       // playing without sound, on the display's clock
    message: '',         // the message shown on the start screen, if any
    ended: null,         // the exit status once the show has ended
    held: false,         // holding at the frame index.html?frame=N asked for
    loadedAt: 0,         // performance.now() when Start became usable
    makeMs: 0,           // how long making the show's music and textures took
    clickedAt: 0,        // performance.now() when Start was last pressed
    runStartedAt: 0,     // performance.now() when the program started
    runMs: 0,            // from then to holding or to the end
    frame: 0,            // the display frame last shown
    scale: null,         // {across, down}: device pixels a VGA pixel, with even pixels
    renderer: picture.kind,  // how the picture is drawn: webgl or 2d
    presented: 0,        // pictures drawn on the canvas
    readPicture: () => picture.read(),  // the picture shown, as RGBA bytes
    soundState: () => (audio.context !== null ? audio.context.state : 'none'),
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

  function setPhase(phase) {
    demo.phase = phase;
    document.body.dataset.phase = phase;
  }

  // A message on the start screen: a heading and a paragraph whose parts
  // are text, or {code} for a command to type.
  function showMessage(heading, parts) {
    messageBox.replaceChildren();
    const title = document.createElement('strong');
    title.textContent = heading;
    const body = document.createElement('p');
    for (const part of parts) {
      if (typeof part === 'string') {
        body.append(part);
      } else {
        const code = document.createElement('code');
        code.textContent = part.code;
        body.append(code);
      }
    }
    messageBox.append(title, body);
    messageBox.hidden = false;
    demo.message = `${heading} ${body.textContent}`;
  }

  function clearMessage() {
    messageBox.hidden = true;
    messageBox.replaceChildren();
    demo.message = '';
  }

  // Nothing more can be done on this page but what the message says.
  function fail(heading, parts, button) {
    if (demo.phase === 'failed') return;
    setPhase('failed');
    stage.classList.remove('playing');
    showMessage(heading, parts);
    silentButton.hidden = true;
    startButton.hidden = false;
    startButton.disabled = button === undefined;
    startButton.textContent = button === undefined ? 'Cannot start here' : button;
    startButton.onclick = () => location.reload();
    if (button !== undefined) startButton.focus();
  }

  const audio = {
    context: null,
    player: null,
    ready: null,      // settles when the worklet and its player are made
    failure: null,    // why no sound can be made in this browser
    attempt: 0,
    heard: 0,
    latest: 0,        // the rendered samples less the latency, as heardSample last read them
  };
  const keys = [];

  // The display's own clock, for a show without sound: the samples that
  // would have been heard by now, standing still while the tab is hidden.
  const silentClock = {
    startedAt: 0,
    pausedAt: -1,
    start() { this.startedAt = performance.now(); },
    pause() { if (this.pausedAt < 0) this.pausedAt = performance.now(); },
    resume() {
      if (this.pausedAt < 0) return;
      this.startedAt += performance.now() - this.pausedAt;
      this.pausedAt = -1;
    },
    samples() {
      const now = this.pausedAt >= 0 ? this.pausedAt : performance.now();
      return Math.max(0, (now - this.startedAt) * mixRate / 1000);
    },
  };

  // The stream sample at the speakers now. The browser's output latency
  // says how far the speakers are behind what the graph has rendered: the
  // heard sample is at most the rendered frames less that latency. The
  // output timestamp, carried on by the time since it was taken, places it
  // more finely within that bound, but it cannot be taken on its own: engines
  // differ in what it means (Firefox stamps the rendered frame with the time
  // it will be played, less the latency, which put the clock a latency ahead
  // of the speakers), and a browser without outputLatency reports only its
  // base latency.
  function heardSample() {
    if (audio.silent) {
      audio.latest = silentClock.samples();
      return audio.latest;
    }
    const context = audio.context;
    if (context === null || demo.streamStart < 0) return 0;
    const rendered = context.currentTime * context.sampleRate;
    const latency = (context.outputLatency || context.baseLatency || 0) * context.sampleRate;
    const latest = rendered - latency;
    audio.latest = latest - demo.streamStart - demo.missed;
    let at = latest;
    if (context.state === 'running' && context.getOutputTimestamp) {
      const stamp = context.getOutputTimestamp();
      if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
        at = (stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000) * context.sampleRate;
      }
    }
    // Never past what the latency allows, nor more than a display frame
    // behind it (a stale timestamp under load), and never backwards.
    at = Math.min(Math.max(at, latest - samplesPerFrame), latest);
    audio.heard = Math.max(audio.heard, at - demo.streamStart - demo.missed);
    return audio.heard;
  }

  // Program samples the audio graph had rendered, less the output latency
  // the browser reports, when the heard sample was last taken: the clock the
  // tests hold the display clock against. It is the value read in the same
  // instant as the heard sample, since the audio thread moves currentTime on
  // while the page works (several render quanta at once on a busy machine).
  function playedSample() {
    if (!audio.silent && (audio.context === null || demo.streamStart < 0)) return 0;
    return audio.latest - demo.streamOffset;
  }

  const page = {
    frameTarget: () => frameTarget,
    seed: () => seed,
    // Whether the flashes should be gentler: the start screen's check box.
    gentleFlashes: () => (gentleBox.checked ? 1 : 0),
    present(pixels, palette) {
      picture.draw(pixels, palette);
      demo.presented += 1;
    },
    showText(text) {
      canvas.classList.toggle('hidden-picture', text);
      consoleBox.hidden = !text;
    },
    heardSample,
    queueAudio(view) {
      if (audio.player === null || audio.silent) return;
      const samples = new Int16Array(view);
      audio.player.port.postMessage({ samples }, [samples.buffer]);
    },
    flushAudio() {
      if (audio.player !== null && !audio.silent) audio.player.port.postMessage({ flush: true });
    },
    consoleWrite(bytes) {
      const text = String.fromCharCode.apply(null, bytes);
      demo.consoleText += text;
      consoleBox.textContent = demo.consoleText;
    },
    nextScanCode: () => (keys.length > 0 ? keys.shift() : -1),
    logSync(frame, sample, order, row, channel, value) {
      demo.syncs.push({ frame, sample, order, row, channel, value, played: playedSample(), time: performance.now() });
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
      setPhase('ended');
      stage.classList.remove('playing');
      document.body.dataset.ended = String(status);
      document.getElementById('ending').hidden = false;
      if (frameTarget < 0) againButton.focus();
      if (audio.context !== null && !audio.silent) setTimeout(() => audio.context.suspend(), 500);
    },
  };

  // The sound: an AudioWorklet playing the program's stream, at the mixing
  // rate (the browser resamples for the device), with a tap beside the
  // output when asked for. Made while the page loads, so that a click on
  // Start only has to resume it: resume() then runs inside the click, which
  // some browsers require of it.
  function prepareSound() {
    if ('audioSession' in navigator) {
      try {
        navigator.audioSession.type = 'playback';
      } catch {
        // An older form of the interface: the default session plays too.
      }
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (Context === undefined) {
      audio.failure = 'This browser has no Web Audio.';
      return;
    }
    let context;
    try {
      context = new Context({ sampleRate: mixRate, latencyHint: 'interactive' });
    } catch (error) {
      audio.failure = `The browser could not open a sound output (${error.message || error}).`;
      return;
    }
    if (!context.audioWorklet) {
      audio.failure = 'The browser gives audio worklets only to secure pages (https, or a server on this machine).';
      context.close();
      return;
    }
    audio.context = context;
    audio.ready = context.audioWorklet.addModule('audio.js').then(() => {
      const player = new AudioWorkletNode(context, 'stream-player', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
      });
      player.port.onmessage = (event) => {
        if (event.data.start !== undefined) demo.streamStart = event.data.start;
        if (event.data.missed !== undefined) demo.missed = event.data.missed;
        if (event.data.gap !== undefined) {
          const last = demo.gaps[demo.gaps.length - 1];
          if (last !== undefined && last.frame + last.length === event.data.gap.frame) {
            last.length += event.data.gap.length;
          } else {
            demo.gaps.push(event.data.gap);
          }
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
    });
    // Failing here is reported when Start is pressed.
    audio.ready.catch(() => {});
  }

  // Starts the program: with the sound running, or without it on the
  // display's clock.
  function run(withSound) {
    if (demo.started || !makeFiles()) return;
    demo.started = true;
    demo.silent = !withSound && frameTarget < 0;
    audio.silent = demo.silent;
    if (audio.silent) silentClock.start();
    demo.gentleFlashes = page.gentleFlashes();
    clearMessage();
    setPhase('playing');
    stage.classList.add('playing');
    stage.focus();
    demo.runStartedAt = performance.now();
    Module.callMain([]);
  }

  function offerSilent(heading, parts, retry) {
    setPhase('ready');
    showMessage(heading, parts);
    silentButton.hidden = false;
    startButton.disabled = !retry;
    startButton.hidden = !retry;
    startButton.textContent = 'Try again';
    (retry ? startButton : silentButton).focus();
  }

  // Start: resume the sound inside the click, then run once it plays. A
  // browser that does not start it in time (no sound device, or a click it
  // does not count as the user's) leaves the choice of trying again or
  // playing without sound.
  function start() {
    if (demo.started || demo.phase === 'starting') return;
    if (frameTarget >= 0) {
      run(false);
      return;
    }
    if (audio.context === null) {
      offerSilent('The sound cannot play in this browser.',
        [audio.failure, ' The show can run without it, on the display\'s own clock.'], false);
      return;
    }
    const context = audio.context;
    let resumed;
    try {
      resumed = context.state === 'running' ? Promise.resolve() : context.resume();
    } catch (error) {
      resumed = Promise.reject(error);
    }
    const attempt = audio.attempt + 1;
    audio.attempt = attempt;
    demo.clickedAt = performance.now();
    // While the browser starts the sound.
    if (!makeFiles()) return;
    setPhase('starting');
    clearMessage();
    silentButton.hidden = true;
    startButton.disabled = true;
    startButton.textContent = 'Starting the sound\u2026';
    const limit = new Promise((resolve) => setTimeout(() => resolve('late'), soundWaitMs));
    Promise.race([Promise.all([resumed, audio.ready]).then(() => 'running'), limit]).then((outcome) => {
      if (attempt !== audio.attempt || demo.started) return;
      if (outcome === 'running' && context.state === 'running') {
        run(true);
        return;
      }
      offerSilent('The sound did not start.', [
        `The browser did not start the sound within ${soundWaitMs / 1000} seconds: it may have no sound device, `,
        'or it may be waiting for a click or a key on the page. Try again, or play without sound (the show ',
        'then runs on the display\'s own clock).'], true);
    }, (error) => {
      if (attempt !== audio.attempt || demo.started) return;
      offerSilent('The sound could not start.', [
        `The browser said: ${error && error.message ? error.message : error}. `,
        'Try again, or play without sound.'], true);
    });
  }

  // A hidden tab stops its sound, and so the clock; both go on together.
  document.addEventListener('visibilitychange', () => {
    if (!demo.started || demo.ended !== null || frameTarget >= 0) return;
    if (audio.silent) {
      if (document.hidden) silentClock.pause();
      else silentClock.resume();
    } else if (audio.context !== null) {
      if (document.hidden) audio.context.suspend();
      else audio.context.resume();
    }
  });

  // Full screen where the browser has it (an iPhone's Safari has none for a
  // page's elements: the button is not offered there).
  const enterFullscreen = stage.requestFullscreen ? () => stage.requestFullscreen()
    : stage.webkitRequestFullscreen ? () => stage.webkitRequestFullscreen() : null;
  const exitFullscreen = document.exitFullscreen ? () => document.exitFullscreen()
    : document.webkitExitFullscreen ? () => document.webkitExitFullscreen() : null;

  function toggleFullscreen() {
    if (enterFullscreen === null) return;
    try {
      const inFullscreen = document.fullscreenElement || document.webkitFullscreenElement;
      Promise.resolve(inFullscreen && exitFullscreen !== null ? exitFullscreen() : enterFullscreen()).catch(() => {});
    } catch {
      // Refused (not from a click, or not allowed in a frame): nothing changes.
    }
  }

  if (enterFullscreen === null) fullscreenButton.hidden = true;
  fullscreenButton.addEventListener('click', toggleFullscreen);
  stage.addEventListener('dblclick', (event) => {
    if (!event.target.closest('button, a, input, label')) toggleFullscreen();
  });
  startButton.addEventListener('click', () => {
    if (demo.phase !== 'failed') start();
  });
  silentButton.addEventListener('click', () => run(false));
  againButton.addEventListener('click', () => location.reload());

  // The check box starts as the visitor's system asks (less motion on the
  // screen), unless the address says otherwise (index.html?gentle=0 or 1).
  const gentleParam = params.get('gentle');
  gentleBox.checked = gentleParam !== null ? gentleParam === '1'
    : window.matchMedia !== undefined && window.matchMedia('(prefers-reduced-motion: reduce)').matches;

  // The picture's size. By default it fills the window in the monitor's
  // 4:3 shape, so its pixels are a mix of, say, 4 and 5 device pixels.
  // With even pixels every VGA pixel is the same whole number of device
  // pixels across and down: the largest such picture in the window whose
  // pixels are within a tenth of the monitor's shape (1.2 times as tall as
  // wide), or the filled picture where none is.
  const evenBox = document.getElementById('even-pixels');

  function evenScale(width, height) {
    for (let across = Math.floor(width / 320); across >= 1; across -= 1) {
      const down = Math.min(Math.round(across * 1.2), Math.floor(height / 200));
      if (down >= 1 && Math.abs(down / across / 1.2 - 1) <= 0.1) return { across, down };
    }
    return null;
  }

  function sizePicture() {
    const ratio = window.devicePixelRatio || 1;
    const scale = evenBox.checked ? evenScale(stage.clientWidth * ratio, stage.clientHeight * ratio) : null;
    canvas.style.width = scale ? `${(320 * scale.across) / ratio}px` : '';
    canvas.style.height = scale ? `${(200 * scale.down) / ratio}px` : '';
    demo.scale = scale;
  }

  try {
    const even = params.get('even') !== null ? params.get('even') : localStorage.getItem('even-pixels');
    evenBox.checked = even === '1';
  } catch {
    // No storage (a private window may refuse it): the default.
  }
  evenBox.addEventListener('change', () => {
    try {
      localStorage.setItem('even-pixels', evenBox.checked ? '1' : '0');
    } catch {
      // Not kept for the next visit.
    }
    sizePicture();
  });
  window.addEventListener('resize', sizePicture);
  sizePicture();

  // The keys of a PC keyboard reach the program once it runs.
  function pressKey(code) {
    keys.push(code, code | 0x80);
    if (keys.length > 64) keys.splice(0, keys.length - 64);
  }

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

  // On a touch screen a tap on the show ends it, as Esc does.
  stage.addEventListener('pointerup', (event) => {
    if (event.pointerType === 'mouse' || demo.phase !== 'playing' || frameTarget >= 0) return;
    pressKey(scanCodes.Escape);
  });

  window.Module = {
    page,
    canvas,
    print: (text) => page.consoleWrite(new TextEncoder().encode(text + '\n')),
    printErr: (text) => console.warn(text),
    onAbort(what) {
      fail('The program stopped.', [`${what}. Reload the page to try again.`], 'Reload');
    },
    onRuntimeInitialized() {
      demo.ready = true;
      demo.loadedAt = performance.now();
      setPhase('ready');
      document.getElementById('loading').hidden = true;
      startButton.disabled = false;
      startButton.textContent = 'Start';
      if (frameTarget >= 0) start();
      else startButton.focus();
    },
  };

  // The files of the program, fetched at once and side by side, each in
  // its gzip-compressed form where the browser can decompress it (any
  // static server then sends a third of the bytes), with the bytes that
  // have arrived shown on the progress bar.
  const arrived = new Map();
  const expected = new Map();

  function showProgress() {
    let loaded = 0;
    let total = 0;
    for (const [name, size] of expected) {
      total += size;
      loaded += arrived.get(name) || 0;
    }
    if (total > 0) progressBar.value = Math.min(loaded / total, 1);
    progressText.textContent = `Loading\u2026 ${Math.round(loaded / 1000)} of ${Math.round(total / 1000)} kB`;
  }

  async function fetchFile(name) {
    const url = typeof DecompressionStream === 'function' ? `${name}.gz` : name;
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url} could not be fetched (HTTP ${response.status})`);
    expected.set(name, Number(response.headers.get('Content-Length')) || 0);
    let bytes;
    if (response.body && response.body.getReader) {
      const reader = response.body.getReader();
      const chunks = [];
      let length = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        length += value.length;
        arrived.set(name, length);
        showProgress();
      }
      bytes = new Uint8Array(length);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
    } else {
      bytes = new Uint8Array(await response.arrayBuffer());
    }
    // A server that sends .gz files with a Content-Encoding has had the
    // browser decompress them already.
    if (bytes.length > 2 && bytes[0] === 0x1f && bytes[1] === 0x8b) {
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    }
    return bytes;
  }

  // The program's code, compiled as it arrives (the compiling is done by
  // the time the last bytes are in).
  async function compileProgram() {
    const name = 'demo.wasm';
    const compressed = typeof DecompressionStream === 'function';
    const response = await fetch(compressed ? `${name}.gz` : name);
    if (!response.ok) throw new Error(`${name} could not be fetched (HTTP ${response.status})`);
    if (!response.body || typeof TransformStream !== 'function' || !WebAssembly.compileStreaming) {
      const bytes = new Uint8Array(await response.arrayBuffer());
      const plain = compressed && !response.headers.get('Content-Encoding')
        ? await new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer()
        : bytes;
      return WebAssembly.compile(plain);
    }
    expected.set(name, Number(response.headers.get('Content-Length')) || 0);
    let length = 0;
    let stream = response.body.pipeThrough(new TransformStream({
      transform(chunk, controller) {
        length += chunk.length;
        arrived.set(name, length);
        showProgress();
        controller.enqueue(chunk);
      },
    }));
    // A server that sends .gz files with a Content-Encoding has had the
    // browser decompress them already.
    if (compressed && !response.headers.get('Content-Encoding')) {
      stream = stream.pipeThrough(new DecompressionStream('gzip'));
    }
    return WebAssembly.compileStreaming(new Response(stream, { headers: { 'Content-Type': 'application/wasm' } }));
  }

  function loadFailed(error) {
    fail('The program could not be loaded.',
      [`${error && error.message ? error.message : error}. Check the connection and reload the page.`], 'Reload');
  }

  // The show's music and plasma textures are made in the page (its
  // pictures come packed in demo.data), once, when the show is started:
  // in the click on Start that is while the browser starts the sound.
  let filesMade = false;

  function makeFiles() {
    if (filesMade) return true;
    const startedAt = performance.now();
    filesMade = Module._web_make_files() === 3;
    demo.makeMs = performance.now() - startedAt;
    if (!filesMade) fail('The show\'s music could not be made.', ['Reload the page to try again.'], 'Reload');
    return filesMade;
  }

  // A file that fails to arrive or to run while the page loads.
  window.addEventListener('error', (event) => {
    if (demo.phase === 'loading') loadFailed(event.error || event.message);
  });

  setPhase('loading');
  if (location.protocol === 'file:') {
    // A page read from the disk may not fetch its own files (demo.wasm,
    // the audio worklet): it has to come from a web server.
    document.getElementById('loading').hidden = true;
    fail('This page has to be opened through a web server.', [
      'Browsers do not let a page opened as a file read the files it needs. From the source folder run ',
      { code: 'make serve' }, ' and open http://127.0.0.1:8000/, or run ',
      { code: 'python3 -m http.server' }, ' in this folder and open the address it gives.']);
  } else {
    if (frameTarget < 0) prepareSound();
    const program = fetchFile('demo.js');
    const wasm = compileProgram();
    const data = fetchFile('demo.data');
    Module.instantiateWasm = (imports, receive) => {
      wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch(loadFailed);
      return {};
    };
    // The program's script asks for the packed pictures as it runs.
    Module.getPreloadedPackage = () => Module.pictures;
    Promise.all([program, data]).then(([bytes, pictures]) => {
      Module.pictures = pictures.buffer;
      const script = document.createElement('script');
      script.textContent = new TextDecoder().decode(bytes);
      document.body.appendChild(script);
    }, loadFailed);
    wasm.catch(() => {});
    data.catch(() => {});
  }
})();
