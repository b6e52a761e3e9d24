// SPDX-License-Identifier: MIT
// The AudioWorklet processor that plays the PC's sound through its one mono
// output, at the AudioContext's rate (the PC's own). The page hands it a
// MessagePort on which the PC's worker posts its sample blocks straight
// here, past the page's main thread. Four times a
// second it tells the page what it heard: the loudness windows completed
// since the last report and the gaps so far (sample-queue.js).
import { Loudness } from "./loudness.js";
import { SampleQueue } from "./sample-queue.js";

const reportEvery = Math.round(sampleRate / 4 / 128);  // render quanta of 128 frames

class DosboxFeed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = new SampleQueue();
    this.loudness = new Loudness(Math.round(sampleRate / 100));
    this.quanta = 0;
    this.port.onmessage = (event) => {
      event.data.onmessage = (block) => {
        this.queue.push(block.data);
        this.loudness.add(block.data);
      };
    };
  }

  process(inputs, outputs) {
    this.queue.fill(outputs[0][0]);
    if (++this.quanta >= reportEvery) {
      this.quanta = 0;
      this.port.postMessage({ windows: this.loudness.take(), gaps: this.queue.gaps, gapSamples: this.queue.gapSamples });
    }
    return true;
  }
}

registerProcessor("dosbox-feed", DosboxFeed);
