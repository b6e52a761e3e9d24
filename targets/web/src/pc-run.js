// SPDX-License-Identifier: MIT
// Starts the show on the virtual PC (pc-worker.js, our machine and program in
// WebAssembly) and returns what the page drives it by: the part of the
// emulators package's command interface the page uses for DOSBox (frame
// sizes, sound blocks, the Escape key, pause and resume), so that the page
// runs either machine alike.
//
//   startPc({
//     module,         loader_pc.wasm, compiled (WebAssembly.Module)
//     script,         the URL of loader_pc.js
//     exe,            the LOADER.EXE's bytes (ArrayBuffer): the show's assets
//     canvas,         the OffscreenCanvas the worker draws the frames on
//     audioPort,      a MessagePort the worker posts the sound blocks to, or
//                     undefined: they then come through onSoundPush
//     sound,          false when nobody can hear the sound (it is not made)
//     textModeLines,  the frame height of a text mode (not drawn while DOS starts)
//     onFramesDrawn,  called with the count of frames drawn, once a second
//     onEnded,        called with the program's exit status when it ends
//   })
// resolves once the machine runs, or fails with what is wrong with the EXE.

// The emulators package's key code for Escape, which the page sends, and the
// machine's (its scan code).
const packageEscape = 256;
const machineEscape = 0x01;

// The virtual PC's sound: the OPL2's own rate, 3,579,545 Hz / 72.
export const pcSampleRateHz = 49716;

export function startPc({ module, script, exe, canvas, audioPort, sound, textModeLines, onFramesDrawn, onEnded }) {
  const worker = new Worker("pc-worker.js");
  const consumers = { frameSize: [], sound: [] };
  let size = { width: 0, height: 0 };
  const commandInterface = {
    events: () => ({
      onFrameSize: (consumer) => consumers.frameSize.push(consumer),
      onFrame: () => {},
      onSoundPush: (consumer) => consumers.sound.push(consumer),
    }),
    width: () => size.width,
    height: () => size.height,
    soundFrequency: () => pcSampleRateHz,
    sendKeyEvent: (code, pressed) => {
      if (code === packageEscape) worker.postMessage({ name: "key", props: { code: machineEscape, pressed } });
    },
    pause: () => worker.postMessage({ name: "pause" }),
    resume: () => worker.postMessage({ name: "resume" }),
    exit: async () => worker.terminate(),
  };
  return new Promise((resolve, reject) => {
    let running = false;
    const fail = (message) => {
      if (running) console.error(`The virtual PC stopped: ${message}`);
      else reject(new Error(message));
    };
    worker.onmessage = (event) => {
      const { name, props } = event.data;
      if (name === "started") {
        running = true;
        resolve(commandInterface);
      } else if (name === "frame-size") {
        size = props;
        for (const consumer of consumers.frameSize) consumer(props.width, props.height);
      } else if (name === "sound") {
        for (const consumer of consumers.sound) consumer(props.samples);
      } else if (name === "frames") {
        onFramesDrawn?.(props.drawn);
      } else if (name === "ended") {
        if (props.why) fail(props.why);
        onEnded?.(props.status);
      } else if (name === "error") {
        fail(props.message);
      }
    };
    worker.onerror = (event) => fail(event.message);
    const transfer = [exe, canvas];
    if (audioPort) transfer.push(audioPort);
    worker.postMessage({ name: "start", props: { module, script, exe, canvas, audioPort, sound, textModeLines } }, transfer);
  });
}
