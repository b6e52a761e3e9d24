// SPDX-License-Identifier: MIT
// The AudioWorklet processor that plays DOSBox's sound: blocks arrive on its
// port and leave through its one mono output.
import { SampleQueue } from "./sample-queue.js";

class DosboxFeed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = new SampleQueue();
    this.port.onmessage = (event) => this.queue.push(event.data);
  }

  process(inputs, outputs) {
    this.queue.fill(outputs[0][0]);
    return true;
  }
}

registerProcessor("dosbox-feed", DosboxFeed);
