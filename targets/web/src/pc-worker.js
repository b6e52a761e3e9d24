// SPDX-License-Identifier: MIT
// The worker the virtual PC runs in: loader_pc.js and .wasm (targets/web/pc),
// the machine and the program with the OPL2's synthesis. It draws the frames
// on the page's canvas itself (canvas-frames.js) and posts the sound straight
// to the page's AudioWorklet, so the page's main thread does nothing while
// the show runs.
//
// From the page: "start" { module: loader_pc.wasm compiled, script: the URL
// of loader_pc.js, exe: the LOADER.EXE's bytes, canvas: an OffscreenCanvas,
// audioPort: a MessagePort for the sound or undefined (the sound then comes
// to the page), sound: false when nobody can hear it, textModeLines };
// "key" { code: the machine's key code, pressed }; "pause", "resume".
// To the page: "started"; "frame-size" { width, height } at each change of
// mode; "frames" { drawn } once a second; "sound" { samples } without an
// audio port; "ended" { status, why }; "error" { message }.
"use strict";
importScripts("canvas-frames.js");

const keys = [];
let frames = null;
let audioPort = null;
let module = null;
let image = null;   // the canvas's pixels: an ImageData over the WebAssembly memory

function picture(pointer, width, height, firstRow, rows) {
  const memory = module.HEAPU8.buffer;
  if (image === null || image.width !== width || image.height !== height || image.data.buffer !== memory ||
      image.data.byteOffset !== pointer) {
    const resized = image === null || image.width !== width || image.height !== height;
    image = new ImageData(new Uint8ClampedArray(memory, pointer, width * height * 4), width, height);
    if (resized) postMessage({ name: "frame-size", props: { width, height } });
  }
  frames.show(image, firstRow, rows);
}

// The sound of each retrace (about 710 samples) is posted two retraces at a
// time: half the messages, and still well inside the 46 ms the audio queue
// starts with (sample-queue.js).
const soundBlockSamples = 1024;
let pending = new Float32Array(4 * soundBlockSamples);
let pendingCount = 0;

function sound(pointer, count) {
  if (pendingCount + count > pending.length) {
    const larger = new Float32Array(pendingCount + count);
    larger.set(pending.subarray(0, pendingCount));
    pending = larger;
  }
  const from = module.HEAP16.subarray(pointer >> 1, (pointer >> 1) + count);
  for (let i = 0; i < count; i++) pending[pendingCount + i] = from[i] / 32768;
  pendingCount += count;
  if (pendingCount < soundBlockSamples) return;
  const samples = pending.slice(0, pendingCount);
  pendingCount = 0;
  if (audioPort !== null) audioPort.postMessage(samples, [samples.buffer]);
  else postMessage({ name: "sound", props: { samples } }, [samples.buffer]);
}

async function start({ module: compiled, script, exe, canvas, audioPort: port, sound: audible, textModeLines }) {
  importScripts(script);
  frames = new CanvasFrames(canvas, textModeLines);
  audioPort = port ?? null;
  module = await loaderPcModule({
    // The module the page compiled, not a second fetch of the file.
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    },
    paused: false,
    picture,
    sound,
    nextKey: () => {
      const key = keys.shift();
      return key === undefined ? -1 : key.code | (key.pressed ? 0x10000 : 0);
    },
    ended: (status, why) => postMessage({ name: "ended", props: { status, why } }),
  });
  const bytes = new Uint8Array(exe);
  module.HEAPU8.set(bytes, module._pc_exe_buffer(bytes.length));
  if (module._pc_load() !== 0) throw new Error(module.UTF8ToString(module._pc_problem()));
  setInterval(() => postMessage({ name: "frames", props: { drawn: frames.drawn } }), 1000);
  postMessage({ name: "started" });
  await module.ccall("pc_run", null, ["number"], [audible ? 1 : 0], { async: true });
}

onmessage = (event) => {
  const { name, props } = event.data;
  if (name === "start") {
    start(props).catch((error) => postMessage({ name: "error", props: { message: error?.message ?? String(error) } }));
  } else if (name === "key") {
    keys.push(props);
  } else if ((name === "pause" || name === "resume") && module !== null) {
    module.paused = name === "pause";
  }
};
