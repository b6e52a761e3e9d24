// SPDX-License-Identifier: MIT
// Boots LOADER.EXE in DOSBox (the emulators package, WebAssembly in a worker
// of our own: dosbox-run.js), which draws its frames on the canvas, plays its
// sound through Web Audio and gives it the one key the show listens to.
// Nothing is fetched from outside this folder, and each file once.
//
// What the page does, in phases (window.loaderPage.phase):
//   "waiting"  until the first key or tap: browsers start sound only from a
//              user's gesture, so the show waits for one;
//   "booting"  DOSBox starts and runs the program; its own text screen is not shown;
//   "show"     the program is in a graphics mode: frames are drawn, Escape or a
//              tap presses Escape in the PC;
//   "ended"    the program is back in text mode: its end screen stays in view
//              and no more keys are passed on.
// DOSBox reports a frame size for each mode; every VGA text mode has 400 lines
// (640x400 or 720x400, by the card's character width) and the show's mode 480.

import { startDosbox } from "./dosbox-run.js";
import { Loudness } from "./loudness.js";
import { SampleQueue } from "./sample-queue.js";

const sampleRateHz = 44100;       // the [mixer] rate of dosbox.conf
const dosboxEscape = 256;         // the emulators package's key code for Escape
const textModeLines = 400;

let canvas = document.getElementById("display");
const context2d = canvas.getContext("2d");
const how = document.getElementById("how");

const state = {
  phase: "waiting",
  frameWidth: 0,
  frameHeight: 0,
  framesDrawn: 0,
  audioState: "none",
  audioFeed: "none",   // "worklet", or "script processor" outside a secure context
  audioLevel: 0,       // RMS of the last analyser window
  audioPeakLevel: 0,   // the largest audioLevel seen
  // The loudness of the sound DOSBox made, RMS per 10 ms of its samples from
  // the first one on (at most two minutes), for comparing with other runs.
  soundEnvelope: [],
  // The gaps heard since the sound began to flow (sample-queue.js).
  soundGaps: { count: 0, samples: 0 },
  escapesSent: 0,
  error: null,
};
window.loaderPage = state;

let audio = null;
let commandInterface = null;

// The largest 4:3 box that fits the page; the canvas keeps its DOS resolution
// and CSS scales it with nearest-neighbour sampling. A box with fewer device
// pixels than the frame (a phone held upright) is smoothed instead: shrunk by
// nearest neighbour, whole pixel columns would drop out and the end screen's
// letters could not be read.
function fitCanvas() {
  const box = document.getElementById("screen").getBoundingClientRect();
  const width = Math.floor(Math.min(box.width, box.height * 4 / 3));
  canvas.style.width = `${width}px`;
  canvas.style.height = `${Math.floor(width * 3 / 4)}px`;
  canvas.classList.toggle("shrunk", width * window.devicePixelRatio < (state.frameWidth || canvas.width));
}
window.addEventListener("resize", fitCanvas);
fitCanvas();

// Until the first gesture the screen says what it waits for.
context2d.fillStyle = "#aaaaaa";
context2d.font = "20px monospace";
context2d.textAlign = "center";
context2d.fillText("Press a key or tap to start", canvas.width / 2, canvas.height / 2);

function startAudio() {
  const ctx = new AudioContext({ sampleRate: sampleRateHz, latencyHint: "interactive" });
  const analyser = ctx.createAnalyser();
  analyser.fftSize = 2048;
  analyser.connect(ctx.destination);
  const samples = new Float32Array(analyser.fftSize);
  const measure = () => {
    analyser.getFloatTimeDomainData(samples);
    let sum = 0;
    for (const v of samples) sum += v * v;
    state.audioLevel = Math.sqrt(sum / samples.length);
    state.audioPeakLevel = Math.max(state.audioPeakLevel, state.audioLevel);
    state.audioState = ctx.state;
  };
  setInterval(measure, 50);
  ctx.onstatechange = () => { state.audioState = ctx.state; };
  ctx.resume();
  return { ctx, ready: startFeed(ctx, analyser) };
}

// Where the sound goes in: an AudioWorklet, to which DOSBox's worker posts its
// blocks itself (resolves to { dosboxPort }, the port it posts them to), or,
// in a page that is not a secure context (plain http from another host),
// where browsers offer none, a ScriptProcessorNode (resolves to { play }, a
// function that takes DOSBox's blocks).
async function startFeed(ctx, destination) {
  if (ctx.audioWorklet) {
    await ctx.audioWorklet.addModule("audio-feed.js");
    const feed = new AudioWorkletNode(ctx, "dosbox-feed",
      { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
    feed.connect(destination);
    const blocks = new MessageChannel();
    feed.port.postMessage(blocks.port1, [blocks.port1]);
    feed.port.onmessage = (event) => noteSound(event.data);
    state.audioFeed = "worklet";
    return { dosboxPort: blocks.port2 };
  }
  const queue = new SampleQueue();
  const loudness = new Loudness(envelopeWindow);
  const processor = ctx.createScriptProcessor(2048, 0, 1);
  processor.onaudioprocess = (event) => queue.fill(event.outputBuffer.getChannelData(0));
  processor.connect(destination);
  state.audioFeed = "script processor";
  return {
    play: (samples) => {
      queue.push(samples);
      loudness.add(samples);
      noteSound({ windows: loudness.take(), gaps: queue.gaps, gapSamples: queue.gapSamples });
    },
  };
}

const envelopeWindow = sampleRateHz / 100;
const envelopeLimit = 12000;
function noteSound({ windows, gaps, gapSamples }) {
  for (const w of windows) if (state.soundEnvelope.length < envelopeLimit) state.soundEnvelope.push(w);
  state.soundGaps = { count: gaps, samples: gapSamples };
}

function pressEscape() {
  if (commandInterface === null || (state.phase !== "show" && state.phase !== "booting")) return;
  commandInterface.sendKeyEvent(dosboxEscape, true);
  setTimeout(() => commandInterface.sendKeyEvent(dosboxEscape, false), 80);
  state.escapesSent++;
}

// Where the browser can, DOSBox's worker draws the frames on the canvas itself
// (dosbox-worker.js) and the page's main thread does nothing per frame; the
// canvas that said what the page waits for has a context of the page's, so a
// fresh one takes its place. Elsewhere the frames come here (onFrame).
let drawnInWorker = false;
function canvasForWorker() {
  if (typeof canvas.transferControlToOffscreen !== "function") return undefined;
  const fresh = canvas.cloneNode(false);
  canvas.replaceWith(fresh);
  canvas = fresh;
  drawnInWorker = true;
  return canvas.transferControlToOffscreen();
}

function onFrameSize(width, height) {
  state.frameWidth = width;
  state.frameHeight = height;
  if (!drawnInWorker) {
    canvas.width = width;
    canvas.height = height;
  }
  fitCanvas();
  const isText = height === textModeLines;
  if (!isText && state.phase === "booting") {
    state.phase = "show";
    how.textContent = "Escape or a tap ends the show.";
  } else if (isText && state.phase === "show") {
    state.phase = "ended";
    how.textContent = "The show has ended; reload the page to see it again.";
  }
}

let pendingFrame = null;
function onFrame(rgb) {
  if (rgb === null || state.phase === "booting") return;
  if (pendingFrame === null) requestAnimationFrame(drawFrame);
  pendingFrame = rgb;
}

function drawFrame() {
  const rgb = pendingFrame;
  pendingFrame = null;
  const { width, height } = canvas;
  if (rgb.length < width * height * 3) return;
  const image = context2d.createImageData(width, height);
  const out = image.data;
  for (let i = 0, o = 0; o < out.length; i += 3, o += 4) {
    out[o] = rgb[i];
    out[o + 1] = rgb[i + 1];
    out[o + 2] = rgb[i + 2];
    out[o + 3] = 255;
  }
  context2d.putImageData(image, 0, 0);
  state.framesDrawn++;
}

// A file of the page, or an error naming it when the server does not have it.
async function fetchFile(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name} is missing from the page's folder (${response.status}); build the page with scripts/web-build.sh`);
  return response;
}

// The maker's preview (maker.html) runs the EXE it made: a blob: address of
// this page's own origin in ?exe=, and ?start=now starts it at once (the
// visitor's gesture was on the maker; a browser holding the sound releases it
// at the next one).
const pageAddress = new URLSearchParams(location.search);
const givenExe = pageAddress.get("exe");
const exeSource = givenExe?.startsWith(`blob:${location.origin}/`) ? givenExe : "LOADER.EXE";

async function boot() {
  state.phase = "booting";
  how.textContent = "Starting DOSBox...";
  audio = startAudio();
  try {
    const [exe, dosboxConf, module, feed] = await Promise.all([
      fetchFile(exeSource).then((r) => r.arrayBuffer()),
      fetchFile("dosbox.conf").then((r) => r.text()),
      fetchFile("emulators/wdosbox.wasm").then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)),
      audio.ready,
    ]);
    const emulators = window.emulators;
    commandInterface = await startDosbox(emulators, {
      module,
      script: new URL("emulators/wdosbox.js", document.baseURI).href,
      init: [
        { dosboxConf, jsdosConf: { version: emulators.version } },
        { path: "LOADER.EXE", contents: new Uint8Array(exe) },
      ],
      canvas: canvasForWorker(),
      audioPort: feed.dosboxPort,
      textModeLines,
      onFramesDrawn: (drawn) => { state.framesDrawn = drawn; },
    });
    const events = commandInterface.events();
    events.onFrameSize(onFrameSize);
    if (commandInterface.height() > 0) onFrameSize(commandInterface.width(), commandInterface.height());
    events.onFrame(onFrame);
    if (feed.play) events.onSoundPush(feed.play);
    if (commandInterface.soundFrequency() !== sampleRateHz && commandInterface.soundFrequency() !== 0) {
      console.warn("DOSBox mixes at", commandInterface.soundFrequency(), "Hz, the page plays at", sampleRateHz);
    }
  } catch (e) {
    state.error = String(e);
    how.textContent = `The show could not start: ${e.message ?? e}`;
    throw e;
  }
}

function onGesture(event) {
  // Browser shortcuts (Ctrl+R, Alt+Left, ...) stay the browser's.
  if (event.type === "keydown" && (event.ctrlKey || event.altKey || event.metaKey)) return;
  if (audio?.ctx.state === "suspended") audio.ctx.resume();  // started without a gesture (?start=now)
  if (state.phase === "waiting") {
    event.preventDefault();
    boot();
  } else if (event.type === "pointerdown" || event.key === "Escape") {
    event.preventDefault();
    pressEscape();
  }
}
document.addEventListener("keydown", onGesture);
document.addEventListener("pointerdown", onGesture);
if (pageAddress.get("start") === "now") boot();
