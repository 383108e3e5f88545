// The page's two audio worklet processors.

// The context frame of the render quantum being processed. Rendering a
// burst of quanta to catch up, Chromium hands several of them the same,
// stale currentFrame; a processor therefore counts its own quanta (128
// frames each) and takes currentFrame only when it is ahead of that count,
// when the browser really skipped quanta.
function quantumFrame(processor) {
  const counted = processor.counted === undefined ? currentFrame : processor.counted;
  const frame = Math.max(currentFrame, counted);
  processor.counted = frame + 128;
  return frame;
}

// Plays the stream of mixed samples the program posts (16-bit stereo,
// interleaved), in order. It tells the page the context frame at which the
// stream's first sample was rendered, and each run of frames in which it
// played nothing of the stream (it ran dry, or the browser skipped them):
// the page's audio clock.
class StreamPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.at = 0;
    this.started = false;
    this.stopped = false;
    this.missed = 0;
    this.next = 0;
    this.port.onmessage = (event) => {
      if (event.data.samples) {
        this.queue.push(event.data.samples);
      } else if (event.data.flush) {
        this.queue = [];
        this.at = 0;
        this.stopped = true;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const frames = left.length;
    const now = quantumFrame(this);
    // A busy machine can make the browser skip render quanta: the context's
    // time runs on while nothing is played, as when the stream runs dry.
    if (this.started && !this.stopped && now > this.next) this.gap(this.next, now - this.next);
    this.next = now + frames;
    let i = 0;
    while (i < frames && this.queue.length > 0) {
      const chunk = this.queue[0];
      while (i < frames && this.at < chunk.length) {
        left[i] = chunk[this.at] / 32768;
        right[i] = chunk[this.at + 1] / 32768;
        this.at += 2;
        i += 1;
      }
      if (this.at >= chunk.length) {
        this.queue.shift();
        this.at = 0;
      }
    }
    if (i > 0 && !this.started) {
      this.started = true;
      this.port.postMessage({ start: now });
    }
    if (i < frames) {
      left.fill(0, i);
      right.fill(0, i);
      if (this.started && !this.stopped) this.gap(now + i, frames - i);
    }
    return true;
  }

  gap(frame, length) {
    this.missed += length;
    this.port.postMessage({ missed: this.missed, gap: { frame, length } });
  }
}

// Hands the samples reaching the output to the page, for tests: blocks of
// 16-bit stereo samples with the context frame of their first sample, for
// the number of frames asked for. Outputs silence.
class OutputTap extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.left = options.processorOptions.frames;
    this.block = null;
    this.blockAt = 0;
    this.blockFrame = 0;
  }

  process(inputs) {
    if (this.left <= 0) return false;
    const input = inputs[0];
    const frames = 128;
    const now = quantumFrame(this);
    // A block holds consecutive frames only: quanta the browser skipped
    // end it.
    if (this.block !== null && now !== this.blockFrame + this.blockAt / 2) this.send();
    for (let i = 0; i < frames && this.left > 0; i += 1) {
      if (this.block === null) {
        this.block = new Int16Array(4096 * 2);
        this.blockAt = 0;
        this.blockFrame = now + i;
      }
      const l = input.length > 0 ? input[0][i] : 0;
      const r = input.length > 1 ? input[1][i] : l;
      this.block[this.blockAt] = Math.round(l * 32768);
      this.block[this.blockAt + 1] = Math.round(r * 32768);
      this.blockAt += 2;
      this.left -= 1;
      if (this.blockAt === this.block.length || this.left === 0) this.send();
    }
    return true;
  }

  send() {
    const samples = this.block.subarray(0, this.blockAt).slice();
    this.port.postMessage({ frame: this.blockFrame, samples }, [samples.buffer]);
    this.block = null;
  }
}

registerProcessor('stream-player', StreamPlayer);
registerProcessor('output-tap', OutputTap);
