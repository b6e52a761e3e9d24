// SPDX-License-Identifier: MIT
// The worker DOSBox runs in: the emulators package's worker script
// (wdosbox.js, 8.4.2, pinned in package-lock.json) with two of its ways
// changed from outside it, so that the show costs what it costs natively.
//
// Sleeping. DOSBox, ahead of the wall clock, sleeps a millisecond at a time;
// the package's worker posts "ws-sync-sleep" to the page and is woken by its
// answer, and until the millisecond is over it posts again at once. That
// ping-pong keeps the worker and the page's main thread busy for as long as
// DOSBox sleeps (about 90% of the time in the show loop). Here the worker
// answers itself: a timer for the time left (Module.wakeUpAt), at once only
// when the time is up. Browsers give a timer that nests in others at least
// 4 ms, so DOSBox wakes up to 4 ms late and catches up then, as it does after
// any late wake-up (its timing loop runs the ticks it owes).
//
// Frames. With a canvas (an OffscreenCanvas handed over by the page), the
// changed lines DOSBox renders are drawn here (canvas-frames.js) and never
// reach the page: its main thread does nothing per frame. The page still gets
// the frame sizes (its phases follow the video mode).
//
// Messages from the page before the package's own: "loader-setup" with
// { script: URL of wdosbox.js, canvas: OffscreenCanvas or undefined,
//   textModeLines }; then the package's "wc-install" and the rest.
// To the page besides the package's: "loader-frames" { drawn }, the frames
// drawn so far, once a second.
"use strict";

const postToPage = self.postMessage.bind(self);

// --- Sleeping ---------------------------------------------------------------

const wakeNow = new MessageChannel();   // a task at once, without a timer's clamp
let sleeper = null;                     // the props of the sleep in progress

function wake() {
  const props = sleeper;
  sleeper = null;
  self.Module.receive({ data: { name: "wc-sync-sleep", props } });
}
wakeNow.port1.onmessage = wake;

function sleep(props) {
  sleeper = props;
  const wakeUpAt = self.Module.wakeUpAt;
  const left = wakeUpAt === undefined ? 0 : wakeUpAt - Date.now();
  if (left > 0) setTimeout(wake, left);
  else wakeNow.port2.postMessage(null);
}

// --- Frames -----------------------------------------------------------------

let frames = null;   // CanvasFrames (canvas-frames.js), with a canvas
let image = null;    // the frame, RGBA
let pixels = null;   // the same bytes, a pixel a word

// A pixel as one word of the ImageData's RGBA bytes: 0xAABBGGRR, typed arrays
// being little-endian wherever WebAssembly runs.
const black = 0xff000000;

function setFrameSize(width, height) {
  image = new ImageData(width, height);
  pixels = new Uint32Array(image.data.buffer);
  pixels.fill(black);
  frames.show(image, 0, height);
}

// Changed lines: { start: first row, heapu8: whole rows of RGB bytes }.
function updateLines(lines) {
  if (image === null) return;
  const width = image.width;
  for (const { start, heapu8: rgb } of lines) {
    let at = start * width;
    for (let i = 0; i < rgb.length; i += 3) pixels[at++] = black | (rgb[i + 2] << 16) | (rgb[i + 1] << 8) | rgb[i];
    frames.show(image, start, rgb.length / (width * 3));
  }
}

// --- The package's messages to the page, as they leave ----------------------

self.postMessage = function (message, transfer) {
  const name = message?.name;
  if (name === "ws-sync-sleep") {
    sleep(message.props);
    return;
  }
  if (frames !== null) {
    if (name === "ws-update-lines") {
      updateLines(message.props.lines);
      return;
    }
    if (name === "ws-frame-set-size") setFrameSize(message.props.width, message.props.height);
  }
  postToPage(message, transfer ?? []);
};

function setup(props) {
  if (props.canvas !== undefined) {
    importScripts("canvas-frames.js");
    frames = new CanvasFrames(props.canvas, props.textModeLines);
    setInterval(() => postToPage({ name: "loader-frames", props: { drawn: frames.drawn } }), 1000);
  }
  // It sets its own onmessage, which takes "wc-install" and what follows.
  importScripts(props.script);
}

self.onmessage = (event) => {
  if (event.data?.name === "loader-setup") setup(event.data.props);
};
