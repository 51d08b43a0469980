// The sound waiting to be played: blocks of interleaved stereo samples, taken in order. Shared by
// the audio worklet (loaded there as a module) and the page (a script), so it goes on the global
// object rather than being exported.
"use strict";

globalThis.SampleQueue = class SampleQueue {
  constructor() {
    this.clear();
  }
  clear() {
    this.blocks = [];
    this.offset = 0;  // samples of blocks[0] already played
    this.frames = 0;
    this.peak = 0;  // the largest magnitude played since
  }
  push(samples) {
    if (samples.length < 2) return;
    this.blocks.push(samples);
    this.frames += samples.length / 2;
  }
  // Keeps only the newest `maxFrames` or so (whole blocks).
  trim(maxFrames) {
    while (this.frames > maxFrames && this.blocks.length > 1) {
      this.frames -= (this.blocks.shift().length - this.offset) / 2;
      this.offset = 0;
    }
  }
  // Fills the two channels from the front of the queue, the rest with silence; returns the frames
  // filled.
  pull(left, right) {
    let i = 0;
    let peak = this.peak;
    while (i < left.length && this.blocks.length) {
      const block = this.blocks[0];
      let at = this.offset;
      const n = Math.min(left.length - i, (block.length - at) / 2);
      for (const end = i + n; i < end; i++, at += 2) {
        const l = block[at], r = block[at + 1];
        left[i] = l;
        right[i] = r;
        peak = Math.max(peak, Math.abs(l), Math.abs(r));
      }
      if (at >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      } else {
        this.offset = at;
      }
    }
    this.frames -= i;
    left.fill(0, i);
    right.fill(0, i);
    this.peak = peak;
    return i;
  }
};
