// SPDX-License-Identifier: MIT
// The mono sample blocks DOSBox pushes, played in order, silence while none
// are waiting. A queue that grows past a quarter of a second (the tab was in
// the background) drops its oldest blocks, so the sound never lags the
// picture for long. Used by the AudioWorklet and, where a page is not a
// secure context and has no AudioWorklet, by a ScriptProcessorNode.
//
// The queue starts to play, and starts again after running dry, only once
// 46 ms of sound are waiting: DOSBox's worker runs in bursts (its timers
// wake it up to 4 ms late, and it then catches up), and its blocks would
// otherwise come a little late now and then, each time a gap.
//
// It counts the gaps a listener hears: once the sound has flowed (a whole
// quantum played), each time the queue runs dry, and the samples of silence
// played until it flows again.
const maxQueuedSamples = 11025;
const startSamples = 2048;

export class SampleQueue {
  constructor() {
    this.blocks = [];
    this.queued = 0;   // samples in the blocks, the first one's played part included
    this.offset = 0;   // samples of the first block already played
    this.flowed = false;
    this.flowing = false;
    this.gaps = 0;
    this.gapSamples = 0;
  }

  push(block) {
    this.blocks.push(block);
    this.queued += block.length;
    while (this.queued - this.offset > maxQueuedSamples && this.blocks.length > 1) {
      this.queued -= this.blocks.shift().length;
      this.offset = 0;
    }
  }

  // Fills out (a Float32Array) with the next samples, zeros where none are left.
  fill(out) {
    let written = 0;
    const starting = !this.flowing && this.queued - this.offset < startSamples;
    while (!starting && written < out.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const count = Math.min(out.length - written, block.length - this.offset);
      out.set(block.subarray(this.offset, this.offset + count), written);
      written += count;
      this.offset += count;
      if (this.offset === block.length) {
        this.blocks.shift();
        this.queued -= block.length;
        this.offset = 0;
      }
    }
    out.fill(0, written);
    if (written === out.length) {
      this.flowed = true;
      this.flowing = true;
    } else if (this.flowed) {
      if (this.flowing) this.gaps++;
      this.flowing = false;
      this.gapSamples += out.length - written;
    }
  }
}
