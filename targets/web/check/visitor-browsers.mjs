// SPDX-License-Identifier: MIT
// Init scripts that make the check's Chromium behave as some visitor's browser
// does, run before any of the page's own scripts.

// HTML counts neither Escape nor, in some browsers, a lone modifier key as a
// user's gesture, so sound started by one stays held; this Chromium counts
// them when keys come from the check, and so the rule is applied here: an
// AudioContext made or resumed after such a key stays suspended until a
// click, a tap or another key.
export const strictGestures = `(() => {
  const Base = window.AudioContext;
  if (typeof Base !== "function") return;
  const notGestures = new Set(["Escape", "Shift", "Control", "Alt", "Meta"]);
  let counts = false;
  for (const type of ["keydown", "pointerdown", "pointerup", "click"]) {
    window.addEventListener(type, (event) => {
      if (event.isTrusted) counts = type !== "keydown" || !notGestures.has(event.key);
    }, true);
  }
  const resume = Base.prototype.resume;
  Base.prototype.resume = function () {
    return counts ? resume.call(this) : new Promise(() => {});
  };
  window.AudioContext = class extends Base {
    constructor(...args) {
      super(...args);
      if (!counts) this.suspend();
    }
  };
})();`;

// A browser without a working audio output: making an AudioContext fails.
export const noAudio = `window.AudioContext = class {
  constructor() { throw new DOMException("The audio device could not be opened.", "NotSupportedError"); }
};
delete window.webkitAudioContext;`;

// A browser without WebAssembly (turned off, or too old).
export const noWebAssembly = "delete window.WebAssembly;";

// The tab hidden and shown again, as the page sees it: headless Chromium
// shows every tab, so document.visibilityState is given the value.
export async function setTabHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
    Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}
