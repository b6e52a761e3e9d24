// SPDX-License-Identifier: MIT
// What reaches the speakers, measured where the page cannot get around it: an
// init script, run before any of the page's own, gives every AudioContext a
// `destination` that is a tap (a gain of 1 into the real destination) and
// records the loudness of what goes into it, RMS per 10 ms of the context's
// own time. Whatever the page mutes or loses on the way shows here, and the
// page's own figures are not asked.
export const envelopeSeconds = 0.01;

export const tapScript = `(() => {
  const Base = window.AudioContext;
  if (typeof Base !== "function") return;
  const tap = window.__destinationTap = { envelope: [], contexts: 0, recording: false };
  const processor = \`
    class CheckTap extends AudioWorkletProcessor {
      constructor(options) {
        super();
        this.size = options.processorOptions.size;
        this.sum = 0;
        this.count = 0;
        this.out = [];
      }
      process(inputs) {
        const channels = inputs[0];
        const length = channels.length > 0 ? channels[0].length : 128;
        for (let i = 0; i < length; i++) {
          let v = 0;
          for (const c of channels) v += c[i] * c[i];
          this.sum += channels.length > 0 ? v / channels.length : 0;
          if (++this.count === this.size) {
            this.out.push(Math.sqrt(this.sum / this.size));
            this.sum = 0;
            this.count = 0;
          }
        }
        if (this.out.length >= 10) {
          this.port.postMessage(this.out);
          this.out = [];
        }
        return true;
      }
    }
    registerProcessor("check-tap", CheckTap);\`;
  const moduleUrl = URL.createObjectURL(new Blob([processor], { type: "text/javascript" }));
  const record = (values) => { for (const v of values) tap.envelope.push(v); };
  class TappedAudioContext extends Base {
    constructor(...args) {
      super(...args);
      const real = super.destination;
      const node = new GainNode(this);
      node.connect(real);
      Object.defineProperty(this, "destination", { value: node });
      tap.contexts++;
      const size = Math.round(this.sampleRate / 100);
      if (this.audioWorklet) {
        this.audioWorklet.addModule(moduleUrl).then(() => {
          const recorder = new AudioWorkletNode(this, "check-tap", { numberOfInputs: 1, numberOfOutputs: 1,
            outputChannelCount: [1], processorOptions: { size } });
          recorder.port.onmessage = (event) => record(event.data);
          node.connect(recorder);
          recorder.connect(real);
          tap.recording = true;
        });
      } else {
        // No AudioWorklet outside a secure context: a ScriptProcessorNode,
        // which is enough to tell sound from silence.
        const recorder = this.createScriptProcessor(4096, 1, 1);
        let sum = 0;
        let count = 0;
        recorder.onaudioprocess = (event) => {
          const values = [];
          for (const v of event.inputBuffer.getChannelData(0)) {
            sum += v * v;
            if (++count === size) {
              values.push(Math.sqrt(sum / size));
              sum = 0;
              count = 0;
            }
          }
          record(values);
        };
        node.connect(recorder);
        recorder.connect(real);
        tap.recording = true;
      }
    }
  }
  window.AudioContext = TappedAudioContext;
})();`;

// How many 10 ms windows the tap holds so far.
export const tapLength = (page) => page.evaluate(() => window.__destinationTap?.envelope.length ?? 0);

// The envelope from window `from` on.
export const tapEnvelope = (page, from = 0) => page.evaluate((f) => window.__destinationTap?.envelope.slice(f) ?? [], from);

// The loudest and the RMS of the windows recorded over the next `ms`.
export async function tapLevel(page, ms) {
  const from = await tapLength(page);
  await page.waitForTimeout(ms);
  const windows = await tapEnvelope(page, from);
  const rms = windows.length ? Math.sqrt(windows.reduce((s, v) => s + v * v, 0) / windows.length) : 0;
  return { windows: windows.length, rms, peak: Math.max(0, ...windows) };
}
