// SPDX-License-Identifier: MIT
// Loads the web page in headless Chromium from a server on the loopback address
// and checks it as a visitor would see it, against the virtual PC's run:
//   - every request the page makes stays on the loopback address, and the
//     browser's network log shows nothing else leaving it either;
//   - the picture after the reveal, scaling undone, equals the virtual PC's
//     outside the pixels of palette entries 234-249 (those cycle);
//   - the audio graph runs and its output is not silent (and how closely the
//     loudness of what DOSBox played follows the virtual PC's song);
//   - Escape leads to the end screen: its 25 text rows in the virtual PC's
//     colours and layout, every cell the end screen's character in DOSBox's
//     own font; and it stays in view;
//   - on a touch screen a tap starts the show and a tap ends it;
//   - served over plain http from a host name, the show runs with sound.
// Usage:
//   node page-check.mjs --url URL --out DIR --show-reference PNG --picture PICTURE.BIN
//                       --end-reference PNG --end-screen END_SCREEN.BIN --dosbox-wasm WDOSBOX.WASM
//                       --sound-reference WAV (the virtual PC's sound up to its Escape)
// Prints what it compared and "N passed, M failed"; exits 1 on any failure.
import fs from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import { insecureHost, isLoopback, launch, networkVerdict, refuseOtherNames, requests } from "./browser.mjs";
import { readDosboxFont } from "./dosbox-font.mjs";
import { bestCorrelation, envelopeSeconds, onset, wavEnvelope } from "./sound.mjs";
import { checkGlyphs, compare, compareTextCells, decodePng, readPng, unscale, writePng } from "./images.mjs";

const { values: options } = parseArgs({
  options: {
    url: { type: "string" },
    out: { type: "string" },
    "show-reference": { type: "string" },
    picture: { type: "string" },
    "end-reference": { type: "string" },
    "sound-reference": { type: "string" },
    "end-screen": { type: "string" },
    "dosbox-wasm": { type: "string" },
    "timeout-seconds": { type: "string", default: "180" },
  },
});
const required = ["url", "out", "show-reference", "picture", "end-reference", "end-screen", "dosbox-wasm", "sound-reference"];
if (required.some((name) => !options[name])) {
  console.error("usage: page-check.mjs --url URL --out DIR --show-reference PNG --picture PICTURE.BIN\n" +
    "                     --end-reference PNG --end-screen END_SCREEN.BIN --dosbox-wasm WDOSBOX.WASM --sound-reference WAV");
  process.exit(2);
}
const timeoutMs = Number(options["timeout-seconds"]) * 1000;
const cycledEntries = { first: 234, last: 249 };
// The page's sound against the virtual PC's WAV: the song's beat repeats, so
// at other places it still correlates at about 0.78; the envelopes are lined
// up by the first note, and the lag is only searched near it.
const settleSeconds = 3;
const lagToleranceSeconds = 0.25;
const noteLevel = 0.01;
const endScreenRows = { first: 0, last: 24 };   // the whole text screen
// The slide leaves the end screen's rows 0-22 on screen rows 2-24; rows 0 and
// 1 stay as the mode set left them.
const endScreenPlace = { firstScreenRow: 2, rows: 23 };
fs.mkdirSync(options.out, { recursive: true });

const results = [];
function record(name, passed, details) {
  results.push({ name, passed });
  console.log(`${passed ? "PASS" : "FAIL"} ${name}`);
  for (const line of details) console.log(`     ${line}`);
}

// The page's state without its sound envelope (read once, at the end of the
// listening), but with how many windows it holds.
const pageState = (page) => page.evaluate(() => ({ ...window.loaderPage, soundEnvelope: undefined,
  soundWindows: window.loaderPage.soundEnvelope.length }));

async function waitForPhase(page, phase, ms) {
  await page.waitForFunction((p) => window.loaderPage.phase === p, phase, { timeout: ms, polling: 100 });
}

// The DOS frame as the page shows it: a screenshot of the page with the
// scaling undone.
async function shownFrame(page) {
  const state = await pageState(page);
  const box = await page.locator("#display").boundingBox();
  const screenshot = decodePng(await page.screenshot());
  return { state, box, frame: unscale(screenshot, box, state.frameWidth, state.frameHeight) };
}

// Polls until judge(shown) passes (the reveal or the slide still running make
// the first looks differ) or the time is up; returns the last look and verdict.
async function pollUntil(page, judge, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const shown = await shownFrame(page);
    shown.verdict = await judge(shown);
    if (shown.verdict.passed || Date.now() > deadline) return shown;
    await page.waitForTimeout(500);
  }
}

function pixelVerdict(comparison) {
  const lines = comparison.sizeMismatch ? [`frame size ${comparison.sizeMismatch}`]
    : [`${comparison.compared} pixels compared, ${comparison.skipped} skipped, ${comparison.different} different`,
      ...comparison.examples.map((e) => `different: ${e}`)];
  return { passed: comparison.different === 0 && !comparison.sizeMismatch, lines };
}

function textVerdict(shown, reference, font, endScreen) {
  const rows = 25;
  if (shown.frame.height !== reference.height || shown.frame.width % 80 !== 0 || reference.width % 80 !== 0) {
    return { passed: false, lines: [`frame size ${shown.frame.width}x${shown.frame.height} against ${reference.width}x${reference.height}`] };
  }
  const c = compareTextCells(shown.frame, reference, rows, endScreenRows.first, endScreenRows.last);
  const g = checkGlyphs(shown.frame, font, endScreen, endScreenPlace.firstScreenRow, endScreenPlace.rows);
  const lines = [`${c.cells} cells against the virtual PC's (page ${shown.frame.width / 80}-pixel cells, virtual PC ${reference.width / 80}-pixel cells, 8 columns each)`,
    `${c.identical} cells pixel-identical; ${c.cursorCells.length} differing only in the blinking cursor's lines${c.cursorCells.length ? ` (${c.cursorCells.join(", ")})` : ""}; ` +
      `${c.colourMismatches.length} with other colours; ${c.appearances} distinct cells, ${c.conflicts.length} breaking the one-to-one match; ` +
      `${c.variants.length} shapes drawn otherwise by the two fonts (at most ${c.largestVariantPixels} of 128 pixels)`,
    `${g.cells} cells of screen rows ${endScreenPlace.firstScreenRow}-${endScreenPlace.firstScreenRow + endScreenPlace.rows - 1} against the end screen's ` +
      `characters in DOSBox's font: ${g.wrong.length} wrong`,
    ...c.colourMismatches.slice(0, 5).map((m) => `colours: ${m}`), ...c.conflicts.slice(0, 5).map((m) => `match: ${m}`),
    ...g.wrong.slice(0, 5).map((m) => `character: ${m}`)];
  return { passed: c.colourMismatches.length === 0 && c.conflicts.length === 0 && g.wrong.length === 0, lines };
}

// The show in a desktop-sized window, started with a key, ended with Escape.
async function keyboardRun() {
  const { page, close } = await launch("keyboard", options.out, { viewport: { width: 1000, height: 800 }, deviceScaleFactor: 1 });
  try {
    await page.goto(options.url);
    await page.keyboard.press("Enter");
    const started = Date.now();
    await waitForPhase(page, "show", timeoutMs);
    const showSeconds = (Date.now() - started) / 1000;

    // The picture's palette indices say which pixels show entries 234-249.
    const showReference = readPng(options["show-reference"]);
    const indices = fs.readFileSync(options.picture);
    const skipCycled = (x, y) => indices[y * 640 + x] >= cycledEntries.first && indices[y * 640 + x] <= cycledEntries.last;
    const show = await pollUntil(page, (shown) => pixelVerdict(compare(shown.frame, showReference, { skip: skipCycled })), timeoutMs);
    writePng(path.join(options.out, "show.png"), show.frame);
    const rendering = await page.locator("#display").evaluate((display) => getComputedStyle(display).imageRendering);
    const matchSeconds = (Date.now() - started) / 1000;
    record("the picture after the reveal equals the virtual PC's outside entries 234-249", show.verdict.passed,
    [`graphics mode ${showSeconds.toFixed(1)} s after the key, this look at ${matchSeconds.toFixed(1)} s`, `frame ${show.state.frameWidth}x${show.state.frameHeight} shown as ${show.box.width}x${show.box.height} CSS pixels at (${show.box.x},${show.box.y}), image-rendering "${rendering}"`,
      ...show.verdict.lines, `page's picture: ${path.join(options.out, "show.png")}`]);

    // Some seconds of the show loop: the song plays. The check only listens
    // now; its screenshots while it polled the reveal loaded the machine, and
    // on two cores DOSBox's sound then stutters, so that part is left out.
    const listenFrom = (await pageState(page)).soundWindows;
    await page.waitForTimeout(8000);
    const playing = await pageState(page);
    const envelope = await page.evaluate(() => window.loaderPage.soundEnvelope);
    const reference = wavEnvelope(options["sound-reference"]);
    const perSecond = 1 / envelopeSeconds;
    // Both envelopes are lined up by the song's first note; from there the
    // lag is searched within a tolerance for DOSBox's wall-clock start-up.
    const pageOnset = onset(envelope, noteLevel);
    const referenceOnset = onset(reference, noteLevel);
    const from = Math.max(listenFrom, pageOnset + settleSeconds * perSecond);
    let song = { correlation: 0, lag: 0 };
    if (pageOnset >= 0 && referenceOnset >= 0) {
      const tolerance = Math.round(lagToleranceSeconds * perSecond);
      song = bestCorrelation(envelope.slice(from), reference.slice(referenceOnset + from - pageOnset), -tolerance, tolerance, 3 * perSecond);
    }
    // How closely the loudness follows the virtual PC's song is a figure for
    // the reader, not a verdict: on a loaded two-core machine DOSBox's sound
    // stutters and the correlation falls from about 0.93 to 0.6 now and then.
    record("the audio graph is running and not silent",
      playing.audioState === "running" && playing.audioPeakLevel > 0.001,
      [`AudioContext state "${playing.audioState}", output RMS now ${playing.audioLevel.toFixed(4)}, peak ${playing.audioPeakLevel.toFixed(4)} (full scale 1)`,
        `${playing.soundGaps.count} gaps in the sound since it began to flow (${playing.soundGaps.samples} samples of silence)`,
        `loudness (10 ms RMS) against the virtual PC's WAV: first note at ${(pageOnset / perSecond).toFixed(2)} s of DOSBox's ` +
          `${(envelope.length / perSecond).toFixed(2)} s of sound, at ${(referenceOnset / perSecond).toFixed(2)} s of the virtual PC's; ` +
          `from ${((from - pageOnset) / perSecond).toFixed(2)} s after it the best correlation is ${song.correlation.toFixed(3)}, ` +
          `with the page ${(song.lag / perSecond).toFixed(2)} s off (searched within ±${lagToleranceSeconds} s)`]);

    await page.keyboard.press("Escape");
    let ended = true;
    try {
      await waitForPhase(page, "ended", 60000);
    } catch {
      ended = false;
    }
    const endReference = readPng(options["end-reference"]);
    const font = readDosboxFont(options["dosbox-wasm"]);
    const endScreen = fs.readFileSync(options["end-screen"]);
    const judgeEnd = (shown) => textVerdict(shown, endReference, font, endScreen);
    const end = ended ? await pollUntil(page, judgeEnd, 30000) : null;
    if (end) writePng(path.join(options.out, "end.png"), end.frame);
    const stuck = ended ? [] : [`the page stayed in phase "${(await pageState(page)).phase}" for 60 s after Escape`];
    record("Escape leads to the end screen: the virtual PC's text screen, in DOSBox's font", ended && end.verdict.passed,
      ended ? [`end screen ${end.state.frameWidth}x${end.state.frameHeight}`, ...end.verdict.lines,
        `page's end screen: ${path.join(options.out, "end.png")}`] : stuck);

    // Keys after the end reach nobody; the end screen stays.
    if (ended) {
      await page.keyboard.press("Escape");
      await page.keyboard.press("Enter");
      await page.waitForTimeout(3000);
      const later = await shownFrame(page);
      const verdict = judgeEnd(later);
      const unchanged = compareTextCells(later.frame, end.frame, 25, endScreenRows.first, endScreenRows.last);
      const same = unchanged.identical === unchanged.cells && unchanged.colourMismatches.length === 0;
      record("the end screen stays in view (3 s later, after Escape and Enter)",
        verdict.passed && same && later.state.phase === "ended",
        [...verdict.lines, `against the page 3 s earlier: ${unchanged.identical} of ${unchanged.cells} cells the same` +
          `${unchanged.cursorCells.length ? `, the cursor blinking at ${unchanged.cursorCells.join(", ")}` : ""}`]);
    }
  } finally {
    await close();
  }
}

// A phone held upright: a tap starts the show, a tap ends it.
async function touchRun() {
  const { page, close } = await launch("touch", options.out, { viewport: { width: 400, height: 760 }, deviceScaleFactor: 1, hasTouch: true });
  try {
    await page.goto(options.url);
    await page.tap("#display");
    await waitForPhase(page, "show", timeoutMs);
    await page.waitForTimeout(1000);
    const during = await pageState(page);
    await page.tap("#display");
    let ended = true;
    try {
      await waitForPhase(page, "ended", 60000);
    } catch {
      ended = false;
    }
    const after = await pageState(page);
    await page.waitForTimeout(4000);   // the end screen's slide, for the picture
    const box = await page.locator("#display").boundingBox();
    await page.screenshot({ path: path.join(options.out, "phone.png") });
    record("on a touch screen a tap starts the show and a tap ends it", ended,
      [`show ${during.frameWidth}x${during.frameHeight}, then phase "${after.phase}" at ${after.frameWidth}x${after.frameHeight}, shown in ${box.width}x${box.height} CSS pixels`,
        `page: ${path.join(options.out, "phone.png")}`]);
    // Nearest-neighbour sampling below the frame's size drops whole pixel
    // columns (a 640-pixel text frame onto 400 leaves letters unreadable).
    const rendering = await page.locator("#display").evaluate((display) => getComputedStyle(display).imageRendering);
    record("shown narrower than its frame, the end screen is smoothed, not sampled", rendering === "auto",
      [`image-rendering "${rendering}" for ${after.frameWidth} columns in ${box.width} CSS pixels`]);
  } finally {
    await close();
  }
}

// The page served over plain http from a host name, as from a sysop's site
// without TLS: no secure context, so no AudioWorklet; the sound goes through
// a ScriptProcessorNode.
async function insecureRun() {
  const { page, close } = await launch("plain-http", options.out, { viewport: { width: 1000, height: 800 } },
    `MAP ${insecureHost} 127.0.0.1, ${refuseOtherNames}`);
  try {
    const url = new URL(options.url);
    url.hostname = insecureHost;
    await page.goto(url.href);
    const secure = await page.evaluate(() => window.isSecureContext);
    await page.keyboard.press("Enter");
    await waitForPhase(page, "show", timeoutMs);
    await page.waitForTimeout(4000);
    const state = await pageState(page);
    record("served over plain http from a host name (no secure context), the show runs with sound",
      !secure && state.audioFeed === "script processor" && state.audioState === "running" && state.audioPeakLevel > 0.001,
      [`${url.href}: secure context ${secure}, frame ${state.frameWidth}x${state.frameHeight}, sound through the ${state.audioFeed}, ` +
        `AudioContext "${state.audioState}", peak RMS ${state.audioPeakLevel.toFixed(4)}`]);
  } finally {
    await close();
  }
}

for (const run of [keyboardRun, touchRun, insecureRun]) {
  try {
    await run();
  } catch (error) {
    record(`${run.name} ran to its end`, false, [String(error)]);
  }
}

const outside = requests.filter((url) => !isLoopback(url));
const unique = [...new Set(requests.map((url) => url.replace(/^blob:.*/, "blob:(worker script)")))];
record("every request stays on the loopback address", outside.length === 0 && requests.length > 0,
  [`${requests.length} requests, ${outside.length} not to the loopback address`,
    ...unique.map((url) => `requested: ${url}`), ...outside.map((url) => `OUTSIDE: ${url}`)]);

const network = networkVerdict();
record("nothing left the loopback address (the browser's network log)", network.passed, network.lines);

const failed = results.filter((r) => !r.passed).length;
console.log(`web-check: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
