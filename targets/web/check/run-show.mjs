// SPDX-License-Identifier: MIT
// Runs the page's show in headless Chromium, with the flags and the loopback
// guard of the page check, for scripts/web_cpu.sh to measure: opens the page
// at 1000x800, presses a key, and prints "show" once the program is in its
// graphics mode. Then, after --warmup seconds, it prints "measuring", and
// --seconds later what the page did in that stretch (frames drawn a second,
// gaps heard in the sound) and "done"; it keeps the show running until it is
// stopped (SIGTERM).
//   node run-show.mjs --url URL --out DIR [--warmup S] [--seconds S]
import fs from "node:fs";
import { parseArgs } from "node:util";
import { launch } from "./browser.mjs";

const { values: options } = parseArgs({
  options: {
    url: { type: "string" },
    out: { type: "string" },
    warmup: { type: "string", default: "8" },
    seconds: { type: "string", default: "15" },
  },
});
if (!options.url || !options.out) {
  console.error("usage: run-show.mjs --url URL --out DIR [--warmup SECONDS] [--seconds SECONDS]");
  process.exit(2);
}
fs.mkdirSync(options.out, { recursive: true });

const { page, close } = await launch("cpu", options.out, { viewport: { width: 1000, height: 800 }, deviceScaleFactor: 1 });
let closing = false;
const stop = async () => {
  if (closing) return;
  closing = true;
  await close();
  process.exit(0);
};
process.on("SIGTERM", stop);
process.on("SIGINT", stop);

const look = () => page.evaluate(() => ({ framesDrawn: window.loaderPage.framesDrawn, phase: window.loaderPage.phase,
  gaps: window.loaderPage.soundGaps }));
await page.goto(options.url);
await page.keyboard.press("Enter");
await page.waitForFunction(() => window.loaderPage.phase === "show", null, { timeout: 180000, polling: 100 });
console.log("show");
await page.waitForTimeout(Number(options.warmup) * 1000);
const before = await look();
const t0 = Date.now();
console.log("measuring");
await page.waitForTimeout(Number(options.seconds) * 1000);
const after = await look();
const wall = (Date.now() - t0) / 1000;
console.log(`frames/s ${((after.framesDrawn - before.framesDrawn) / wall).toFixed(1)}, phase ${after.phase}, ` +
  `sound gaps ${after.gaps.count - before.gaps.count} (${after.gaps.samples - before.gaps.samples} samples of silence)`);
console.log("done");
await new Promise(() => {});
