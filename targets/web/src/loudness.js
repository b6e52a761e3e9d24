// SPDX-License-Identifier: MIT
// The loudness of DOSBox's sound as it arrives: RMS per window of samples
// (10 ms at the mixer's rate), for comparing the page's sound with another
// run of the song. Used by the AudioWorklet and by the ScriptProcessorNode's
// feed alike.
export class Loudness {
  constructor(windowSamples) {
    this.windowSamples = windowSamples;
    this.sum = 0;
    this.count = 0;
    this.windows = [];   // the windows completed since the last take()
  }

  add(samples) {
    for (const v of samples) {
      this.sum += v * v;
      if (++this.count === this.windowSamples) {
        this.windows.push(Math.sqrt(this.sum / this.windowSamples));
        this.sum = 0;
        this.count = 0;
      }
    }
  }

  take() {
    return this.windows.splice(0);
  }
}
