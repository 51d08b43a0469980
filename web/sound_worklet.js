// The page's sound on the audio thread: plays the blocks the page posts, so a long slice of
// emulation on the page's thread does not silence it as long as enough is queued. Counts the
// render quanta it could not fill while a run was feeding it (underruns) and tells the page, with
// what it has played, so that the page can pace the run by it. Needs sound_queue.js loaded first.
"use strict";

// Frames between two reports to the page when nothing special happens (about 21 ms).
const REPORT_EVERY = 1024;
// A run's sound starts once this much is queued (less than the lead the run keeps), so that the
// slow first moments of a run do not leave it dry at once.
const START_FRAMES = Math.round(sampleRate * 0.04);

class SoundProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = new SampleQueue();
    this.run = 0;          // the run whose sound this is; the page numbers them
    this.feeding = false;  // the run sends sound: running dry is an underrun
    this.starting = true;  // nothing of the run's sound played yet
    this.played = 0;
    this.underruns = 0;
    this.dry = 0;          // frames of silence played in the underruns
    this.lastReport = -REPORT_EVERY;
    this.port.onmessage = (e) => this.receive(e.data);
  }

  // { run, samples } queues sound; { run, end: true } says that no more comes. A new run number
  // drops what was left of the last run.
  receive(message) {
    if (message.run !== this.run) {
      this.run = message.run;
      this.queue.clear();
      this.feeding = false;
      this.starting = true;
      this.played = 0;
      this.underruns = 0;
      this.dry = 0;
    }
    if (message.samples) {
      this.queue.push(message.samples);
      this.feeding = true;
    }
    if (message.end) this.feeding = this.starting = false;
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    if (this.starting && this.queue.frames < START_FRAMES) {
      left.fill(0);
      right.fill(0);
      return true;
    }
    this.starting = false;
    const filled = this.queue.pull(left, right);
    this.played += filled;
    const ranDry = filled < left.length && this.feeding;
    if (ranDry) {
      this.underruns++;
      this.dry += left.length - filled;
    }
    if (ranDry || currentFrame - this.lastReport >= REPORT_EVERY) {
      this.lastReport = currentFrame;
      this.port.postMessage({ run: this.run, played: this.played, frame: currentFrame + left.length,
                              underruns: this.underruns, dry: this.dry, peak: this.queue.peak });
    }
    return true;
  }
}

registerProcessor("toolkit-sound", SoundProcessor);
