// SPDX-License-Identifier: MIT
// Runs the show of LOADER.EXE on one of two PCs (machines.js): this
// project's virtual PC in WebAssembly (pc-run.js), or DOSBox running the EXE
// itself (the emulators package in a worker of our own: dosbox-run.js).
// Fetches it all when the page opens, starts the show on a key or a click;
// the PC's worker draws its frames on the canvas and plays its sound through
// Web Audio, and the page gives it the one key the show listens to. Nothing
// is fetched from outside this folder, and each file once.
//
// What the page does, in phases (window.loaderPage.phase):
//   "loading"  the PC and the program are on their way; the start screen
//              counts the bytes;
//   "ready"    the start screen waits for a key or a click: browsers start
//              sound only in answer to a gesture, so the show waits for one;
//   "booting"  the PC starts and runs the program; its own text screen is not shown;
//   "show"     the program is in a graphics mode: frames are drawn, Escape or a
//              press on the picture presses Escape in the PC;
//   "ended"    the program is back in text mode: its end screen stays in view
//              and no more keys are passed on;
//   "error"    the show cannot run here; the page says why.
// The PC reports a frame size for each mode; every VGA text mode has 400 lines
// (640x400 or 720x400, by the card's character width) and the show's mode 480.

import { Speaker } from "./audio.js";
import { Controls } from "./controls.js";
import { startDosbox } from "./dosbox-run.js";
import { VisitorError, loadFiles } from "./loading.js";
import { chooseMachine } from "./machines.js";
import { Overlay } from "./overlay.js";
import { TabGuard } from "./tabs.js";
import { startPc } from "./pc-run.js";

const dosboxEscape = 256;         // the emulators package's key code for Escape
const textModeLines = 400;

let canvas = document.getElementById("display");
let context2d = null;   // the page's own drawing context, where the worker cannot draw
const screen = document.getElementById("screen");
const stage = document.getElementById("stage");
const status = document.getElementById("status");
const endText = document.getElementById("end-text");

const pageAddress = new URLSearchParams(location.search);
const machine = chooseMachine(pageAddress);

const state = {
  phase: "loading",
  machine: machine.key,
  loadedBytes: 0,
  totalBytes: 0,
  frameWidth: 0,
  frameHeight: 0,
  framesDrawn: 0,
  sound: "off",        // the speaker's state (audio.js)
  audioFeed: "none",
  muted: false,
  paused: null,        // "hidden", "other tab" or null
  // The loudness of the sound the PC made, RMS per 10 ms of its samples from
  // the first one on (at most two minutes), for comparing with other runs.
  soundEnvelope: [],
  // The gaps heard since the sound began to flow, until the show ended
  // (sample-queue.js).
  soundGaps: { count: 0, samples: 0 },
  escapesSent: 0,
  starts: 0,           // how often the PC was started (a restart adds one)
  error: null,
};
window.loaderPage = state;

let commandInterface = null;
let loaded = null;
let startAsked = false;

const overlay = new Overlay(document.getElementById("overlay"));
const layout = window.pageLayout;   // layout.js
const envelopeLimit = 12000;
const speaker = new Speaker(machine.sampleRateHz, () => render(), ({ windows, gaps, gapSamples }) => {
  for (const w of windows) if (state.soundEnvelope.length < envelopeLimit) state.soundEnvelope.push(w);
  // The gaps of the show: once it has ended, the virtual PC's program has
  // exited and makes no more sound, which the queue would count as one.
  if (state.phase !== "ended") state.soundGaps = { count: gaps, samples: gapSamples };
});
const controls = new Controls(document.getElementById("controls"), stage, {
  mute: (muted) => speaker.setMuted(muted),
  restart: () => restart(),
  soundOn: () => speaker.unlock(),
});
const tabs = new TabGuard((reason) => {
  state.paused = reason;
  if (commandInterface !== null) {
    if (reason === null) commandInterface.resume();
    else commandInterface.pause();
  }
  speaker.hold(reason !== null);
  render();
});

// The status line (a live region: what it says is read out) and the controls.
function render() {
  state.sound = speaker.state;
  state.audioFeed = speaker.feed;
  state.muted = speaker.muted;
  const running = state.phase === "booting" || state.phase === "show";
  const soundNote = {
    blocked: running ? "The browser is holding the sound: click, tap or press a key (not Escape) to turn it on." : "",
    unavailable: `No sound: this browser gives the page no audio output (${speaker.problem}). The show runs silent.`,
  }[state.sound] ?? "";
  const pauseNote = {
    hidden: "Paused while the tab is hidden.",
    "other tab": "Paused: the show plays in another tab. Click the picture or press a key to play it here.",
  }[state.paused] ?? "";
  const phaseNote = {
    loading: `Loading ${machine.name} and LOADER.EXE.`,
    ready: "Ready: press any key or click the picture to start the show, with sound.",
    booting: `Starting ${machine.name}.`,
    show: "The show is running: Escape or a click on the picture ends it.",
    ended: "The show has ended; its end screen stays. Restart plays it again.",
    error: state.error ?? "",
  }[state.phase];
  const text = state.phase === "error" ? phaseNote : [pauseNote || phaseNote, soundNote].filter(Boolean).join(" ");
  if (status.textContent !== text) status.textContent = text;
  status.classList.toggle("problem", state.phase === "error" || state.sound === "blocked" || state.sound === "unavailable");
  controls.show({
    canRestart: state.phase === "show" || state.phase === "ended",
    soundBlocked: state.sound === "blocked" && running,
    soundUnavailable: state.sound === "unavailable",
  });
}

function fail(error) {
  console.error(error);
  state.phase = "error";
  state.error = error instanceof VisitorError ? error.message
    : `The show stopped with an error: ${error?.message ?? error}. Reloading the page may help.`;
  overlay.error(state.error);
  tabs.stop();
  render();
}

function pressEscape() {
  if (commandInterface === null || (state.phase !== "show" && state.phase !== "booting")) return;
  const pressed = commandInterface;
  pressed.sendKeyEvent(dosboxEscape, true);
  setTimeout(() => pressed.sendKeyEvent(dosboxEscape, false), 80);
  state.escapesSent++;
}

// Where the browser can, the PC's worker draws the frames on the canvas itself
// (canvas-frames.js) and the page's main thread does nothing per frame; each
// PC started gets a fresh canvas in the place of the last one, whose drawing
// belongs to the worker before. Elsewhere (DOSBox only) the frames come here
// (onFrame).
let drawnInWorker = false;
function canvasForWorker() {
  const fresh = canvas.cloneNode(false);
  canvas.replaceWith(fresh);
  canvas = fresh;
  context2d = null;
  layout.fit();
  if (typeof canvas.transferControlToOffscreen !== "function") {
    drawnInWorker = false;
    return undefined;
  }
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
  layout.setFrameWidth(width);
  const isText = height === textModeLines;
  if (!isText && state.phase === "booting") {
    state.phase = "show";
    overlay.hide();
    canvas.setAttribute("aria-label", "The program's picture: its colours flow while its song plays.");
    tabs.play();
  } else if (isText && state.phase === "show") {
    state.phase = "ended";
    tabs.stop();
    canvas.setAttribute("aria-label", "The program's end screen; its text follows.");
    endText.hidden = false;
  }
  render();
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
  context2d ??= canvas.getContext("2d");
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

// The emulators package, which DOSBox needs, is loaded only for it.
function loadEmulators() {
  if (window.emulators) return Promise.resolve(window.emulators);
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = "emulators/emulators.js";
    script.onload = () => resolve(window.emulators);
    script.onerror = () => reject(new VisitorError("This copy of the page is incomplete: its server has no emulators/emulators.js. " +
      "Whoever put it online should copy the whole folder the page was built into."));
    document.head.append(script);
  });
}

let machineScript = null;   // the machine's script as fetched, for its workers
// Starts the chosen PC on a fresh canvas; a restart gets copies of the files
// again (the PC takes their buffers).
async function startMachine(sound, onFramesDrawn) {
  machineScript ??= URL.createObjectURL(new Blob([loaded.script], { type: "text/javascript" }));
  const common = { module: loaded.module, script: machineScript, canvas: canvasForWorker(), audioPort: sound.dosboxPort,
    textModeLines, onFramesDrawn };
  if (machine.key === "virtual-pc") return startPc({ ...common, exe: loaded.exe.slice().buffer, sound: sound.dosboxPort !== undefined || sound.play !== undefined });
  const emulators = await loadEmulators();
  return startDosbox(emulators, {
    ...common,
    init: [
      { dosboxConf: loaded.conf, jsdosConf: { version: emulators.version } },
      { path: "LOADER.EXE", contents: new Uint8Array(loaded.exe) },
    ],
  });
}

async function boot() {
  state.phase = "booting";
  state.starts++;
  overlay.starting();
  render();
  try {
    const sound = await speaker.route();
    const started = await startMachine(sound, (drawn) => { if (started === commandInterface) state.framesDrawn = drawn; });
    commandInterface = started;
    const events = started.events();
    events.onFrameSize((w, h) => started === commandInterface && onFrameSize(w, h));
    if (started.height() > 0) onFrameSize(started.width(), started.height());
    events.onFrame((rgb) => started === commandInterface && onFrame(rgb));
    if (sound.play) events.onSoundPush((samples) => started === commandInterface && sound.play(samples));
    if (started.soundFrequency() !== machine.sampleRateHz && started.soundFrequency() !== 0) {
      console.warn(machine.name, "mixes at", started.soundFrequency(), "Hz, the page plays at", machine.sampleRateHz);
    }
    if (state.paused !== null) started.pause();
  } catch (e) {
    fail(e);
  }
}

// The show starts: sound is asked for inside the gesture, the PC starts once
// everything has arrived.
function start() {
  if (state.phase !== "loading" && state.phase !== "ready") return;
  speaker.start();
  if (state.phase === "loading") {
    startAsked = true;
    overlay.waiting();
    return;
  }
  boot();
}

async function restart() {
  if (commandInterface === null) return;
  const old = commandInterface;
  commandInterface = null;
  tabs.stop();
  endText.hidden = true;
  document.getElementById("overlay").hidden = false;
  old.exit().catch(() => {});
  await boot();
}

// A gesture while the show is held: it plays here again.
function playHere() {
  if (state.paused === "other tab") {
    tabs.play();
    return true;
  }
  return false;
}

function onKey(event) {
  // Browser shortcuts (Ctrl+R, Alt+Left, ...) stay the browser's, Tab moves
  // between the controls, and a control takes its own Enter and Space.
  if (event.ctrlKey || event.altKey || event.metaKey || event.key === "Tab") return;
  if (event.target.closest?.("button, a") && (event.key === "Enter" || event.key === " ")) return;
  if (event.key !== "Escape") speaker.unlock();
  if (controls.key(event)) {
    event.preventDefault();
    return;
  }
  if (state.phase === "loading" || state.phase === "ready") {
    event.preventDefault();
    start();
  } else if (state.phase === "show" || state.phase === "booting") {
    const resumed = playHere();
    if (event.key === "Escape") {
      event.preventDefault();
      if (!resumed || state.paused === null) pressEscape();
    }
  }
}

// A press of the primary button (or a touch) on the picture: it starts the
// show from the start screen (on the click, which every browser counts as a
// gesture) and ends a running show (on the press), unless the press was taken
// to turn on held sound or to play a show held for another tab.
function onPointerDown(event) {
  if (event.button !== 0) return;
  const heldSound = speaker.state === "blocked";
  speaker.unlock();
  if (!screen.contains(event.target) || (state.phase !== "show" && state.phase !== "booting")) return;
  event.preventDefault();
  if (playHere() || heldSound) return;
  pressEscape();
}

function onClick(event) {
  speaker.unlock();
  if (screen.contains(event.target) || event.target.id === "play") start();
}

document.addEventListener("keydown", onKey);
document.addEventListener("pointerdown", onPointerDown);
document.addEventListener("pointerup", () => speaker.unlock());
document.addEventListener("click", onClick);

// The maker's preview (maker.html) runs the EXE it made: a blob: address of
// this page's own origin in ?exe=, and ?start=now starts it once everything
// has arrived (the visitor's gesture was on the maker; a browser holding the
// sound is said to, and releases it at the next gesture here).
const givenExe = pageAddress.get("exe");
const exeSource = givenExe?.startsWith(`blob:${location.origin}/`) ? givenExe : "LOADER.EXE";
// There the site's own LOADER.EXE is not the one shown, and the maker offers
// the new one itself.
if (exeSource !== "LOADER.EXE") {
  for (const id of ["download", "maker-link"]) document.getElementById(id)?.remove();
}

// The files are fetched at once, so the play button is ready when the visitor is.
function openPage() {
  render();
  if (pageAddress.get("start") === "now") start();
  loadFiles(exeSource, machine, (loadedBytes, totalBytes) => {
    state.loadedBytes = loadedBytes;
    state.totalBytes = totalBytes;
    overlay.progress(loadedBytes, totalBytes);
  }).then((files) => {
    loaded = files;
    state.phase = "ready";
    overlay.ready();
    render();
    if (startAsked) boot();
  }, fail);
}

// Opened as a file, the page has already said why it cannot run (index.html).
if (location.protocol !== "file:") openPage();
