// SPDX-License-Identifier: MIT
// The mono sample blocks DOSBox pushes, played in order, silence while none
// are waiting. A queue that grows past a quarter of a second (the tab was in
// the background) drops its oldest blocks, so the sound never lags the
// picture for long. Used by the AudioWorklet and, where a page is not a
// secure context and has no AudioWorklet, by a ScriptProcessorNode.
const maxQueuedSamples = 11025;

export class SampleQueue {
  constructor() {
    this.blocks = [];
    this.queued = 0;   // samples in the blocks, the first one's played part included
    this.offset = 0;   // samples of the first block already played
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
    while (written < out.length && this.blocks.length > 0) {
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
  }
}
