// SPDX-License-Identifier: MIT
// Loads the web page in headless Chromium from a server on the loopback address
// and checks it as a visitor would meet it, against the virtual PC's run of the
// same EXE (checks.mjs has the runs):
//   - the EXE it runs and offers for download is the one built;
//   - the start screen: the EXE's own picture, the board's name, the play
//     button ready once everything has arrived, counted in bytes;
//   - the picture after the reveal equals the virtual PC's outside the pixels of
//     palette entries 234-249 (those cycle);
//   - what reaches the speakers follows the virtual PC's song;
//   - the layout at every window size from 320x480 to 3840x2160;
//   - mute, full screen, a hidden tab, a second tab, restart;
//   - Escape leads to the end screen, every cell right, its text there for
//     assistive technology; it stays in view;
//   - Escape or Shift as the first key, a touch screen, plain http;
//   - a page opened as a file, a missing file, no WebAssembly, no audio: said;
//   - every request stays on the loopback address, and the browser's network
//     log shows nothing else leaving it either.
// Usage:
//   node page-check.mjs --url URL --site DIR --file-url URL --out DIR --exe LOADER.EXE --title TEXT
//                       --show-reference PNG --picture PICTURE.BIN --end-reference PNG --end-screen END_SCREEN.BIN
//                       --end-text TEXT --dosbox-wasm WDOSBOX.WASM --sound-reference WAV
// (the references are the virtual PC's run of the EXE's own assets: its picture
// after the reveal, its text screen after Escape and as it printed it, its
// sound up to Escape). Prints what it compared and "N passed, M failed";
// exits 1 on any failure.
import { parseArgs } from "node:util";
import { isLoopback, networkVerdict, requests } from "./browser.mjs";
import { PageCheck } from "./checks.mjs";

export const checkOptions = {
  url: { type: "string" },
  site: { type: "string" },
  "file-url": { type: "string" },
  out: { type: "string" },
  exe: { type: "string" },
  title: { type: "string" },
  "show-reference": { type: "string" },
  picture: { type: "string" },
  "end-reference": { type: "string" },
  "end-screen": { type: "string" },
  "end-text": { type: "string" },
  "dosbox-wasm": { type: "string" },
  "sound-reference": { type: "string" },
  "timeout-seconds": { type: "string", default: "180" },
};
// The runs, in order; --runs NAME,... runs some of them.
const runs = ["visit", "firstEscape", "firstShift", "touch", "insecure", "problems", "network"];

// The options as the runs name them; null when one is missing.
export function readCheckOptions(values) {
  const missing = Object.keys(checkOptions).filter((name) => values[name] === undefined);
  if (missing.length > 0) return null;
  const camel = (name) => name.replace(/-([a-z])/g, (_, c) => c.toUpperCase());
  const o = Object.fromEntries(Object.entries(values).map(([k, v]) => [camel(k), v]));
  o.timeoutMs = Number(o.timeoutSeconds) * 1000;
  return o;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const { values } = parseArgs({ options: { ...checkOptions, runs: { type: "string", default: runs.join(",") } } });
  const chosen = values.runs.split(",");
  delete values.runs;
  const options = readCheckOptions(values);
  if (options === null) {
    console.error(`usage: page-check.mjs ${Object.keys(checkOptions).filter((n) => n !== "timeout-seconds").map((n) => `--${n} ...`).join(" ")}`);
    process.exit(2);
  }
  const check = new PageCheck(options);
  if (chosen.includes("visit")) await check.run("visit");
  if (chosen.includes("firstEscape")) await check.run("firstKey", "Escape");
  if (chosen.includes("firstShift")) await check.run("firstKey", "Shift");
  for (const name of ["touch", "insecure", "problems"]) if (chosen.includes(name)) await check.run(name);

  if (chosen.includes("network")) {
  const outside = requests.filter((url) => !isLoopback(url));
  const unique = [...new Set(requests.map((url) => url.replace(/^blob:.*/, "blob:(made by the page)")))];
  check.record("every request stays on the loopback address", outside.length === 0 && requests.length > 0,
    [`${requests.length} requests, ${outside.length} not to the loopback address`,
      ...unique.map((url) => `requested: ${url}`), ...outside.map((url) => `OUTSIDE: ${url}`)]);
  const network = networkVerdict();
  check.record("nothing left the loopback address (the browser's network log)", network.passed, network.lines);
  }

  const failed = check.results.filter((r) => !r.passed).length;
  console.log(`web-check: ${check.results.length - failed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}
