// An AudioWorklet processor that plays the mono sample blocks DOSBox pushes,
// in order, and plays silence while none are waiting. A queue that grows past
// a quarter of a second (the tab was in the background) drops its oldest
// blocks, so the sound never lags the picture for long.
const maxQueuedSamples = 11025;

class DosboxFeed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.queued = 0;
    this.offset = 0;
    this.port.onmessage = (event) => {
      this.blocks.push(event.data);
      this.queued += event.data.length;
      while (this.queued - this.offset > maxQueuedSamples && this.blocks.length > 1) {
        this.queued -= this.blocks.shift().length;
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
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
    return true;
  }
}

registerProcessor("dosbox-feed", DosboxFeed);
