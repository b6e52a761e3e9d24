// SPDX-License-Identifier: MIT
// How long the maker takes in headless Chromium from a picture dropped on its
// zone to the preview's show running, ROUNDS times with a fresh page each:
// the drop (a real drop event carrying the file), the EXE made (the browser's
// decoding and the kit), the preview's DOSBox in graphics mode.
//   node maker-bench.mjs --url URL --picture FILE [--rounds N]
// Prints one line a round and the median of each stretch, in seconds.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { launch } from "./browser.mjs";

const { values: options } = parseArgs({
  options: { url: { type: "string" }, picture: { type: "string" }, rounds: { type: "string", default: "3" } },
});
if (!options.url || !options.picture) {
  console.error("usage: maker-bench.mjs --url URL --picture FILE [--rounds N]");
  process.exit(2);
}
const base = options.url.endsWith("/") ? options.url : `${options.url}/`;
const bytes = fs.readFileSync(options.picture).toString("base64");
const name = path.basename(options.picture);
const type = /\.jpe?g$/i.test(name) ? "image/jpeg" : "image/png";
const outDir = fs.mkdtempSync(path.join(os.tmpdir(), "maker-bench-"));

const rounds = [];
for (let round = 1; round <= Number(options.rounds); round++) {
  const { page, close } = await launch(`bench-${round}`, outDir, { viewport: { width: 1280, height: 1000 } });
  try {
    await page.goto(`${base}maker.html`);
    await page.waitForFunction(() => window.loaderMaker.phase === "idle", null, { timeout: 60000 });
    // The file is made in the page first, so the drop itself is all that is timed.
    const transfer = await page.evaluateHandle(({ bytes, name, type }) => {
      const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
      const dt = new DataTransfer();
      dt.items.add(new File([data], name, { type }));
      return dt;
    }, { bytes, name, type });
    const dropped = await page.evaluate(() => performance.now());
    await page.dispatchEvent("#picture-drop", "drop", { dataTransfer: transfer });
    await page.waitForFunction(() => window.loaderMaker.times.previewRunning > 0, null, { timeout: 120000, polling: 20 });
    const m = await page.evaluate(() => window.loaderMaker);
    if (m.status !== 0) throw new Error(`the kit refused the picture: ${m.said.map((s) => s.text).join(" | ")}`);
    const r = { made: (m.times.made - dropped) / 1000, running: (m.times.previewRunning - dropped) / 1000 };
    rounds.push(r);
    console.log(`round ${round}: EXE made ${r.made.toFixed(2)} s after the drop, the preview's show running at ${r.running.toFixed(2)} s`);
    if (round === 1) console.log(`  the kit said: ${m.said[0].text}`);
  } finally {
    await close();
  }
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`median: made ${median(rounds.map((r) => r.made)).toFixed(2)} s, preview running ${median(rounds.map((r) => r.running)).toFixed(2)} s`);
fs.rmSync(outDir, { recursive: true, force: true });
