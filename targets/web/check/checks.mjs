// SPDX-License-Identifier: MIT
// The page check's runs: each loads the page in a fresh headless Chromium and
// meets it as a visitor would, comparing what it shows and plays with the
// virtual PC's run of the same EXE. page-check.mjs runs them all on the page
// as built; self-test.mjs runs some of them on pages with faults put in, each
// of which one of them must fail.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { insecureHost, launch, refuseOtherNames } from "./browser.mjs";
import { readDosboxFont } from "./dosbox-font.mjs";
import { checkTextScreen, compare, compareTextCells, decodePng, readPng, unscale, writePng } from "./images.mjs";
import { layoutVerdict, measureLayout } from "./layout-check.mjs";
import { onset, trackedCorrelation, wavEnvelope } from "./sound.mjs";
import { envelopeSeconds, tapEnvelope, tapLength, tapLevel } from "./tap.mjs";
import { noAudio, noWebAssembly, setTabHidden, strictGestures } from "./visitor-browsers.mjs";

const cycledEntries = { first: 234, last: 249 };
// The slide leaves the end screen's rows 0-22 on screen rows 2-24; rows 0 and
// 1 stay as the mode set left them.
const endScreenPlace = { firstScreenRow: 2, rows: 23 };
// The sizes every screen of the page is photographed at, and the window sizes
// its layout is checked at (a small phone to a 4K screen).
const photoSizes = [[1920, 1080], [900, 700], [390, 844]];
const layoutSizes = [[320, 480], [390, 844], [900, 700], [1024, 768], [1280, 720], [1920, 1080], [3840, 2160]];
const desktop = { width: 1000, height: 800 };
// The virtual PC's text mode has 720 columns (9-dot characters); a window
// where the picture's box is 1280 wide shows them unshrunk, by nearest
// neighbour (at 640 they are smoothed, as a smaller box is).
const wideDesktop = { width: 1920, height: 1080 };
// The files the start screen counts, of each PC the page can run (machines.js).
const machineFiles = {
  "virtual-pc": ["LOADER.EXE", "loader_pc.wasm", "loader_pc.js"],
  dosbox: ["LOADER.EXE", "dosbox.conf", "emulators/wdosbox.wasm", "emulators/wdosbox.js"],
};
// Sound at the speakers: louder than this is the song playing, quieter silence.
const soundLevel = 0.005;
const silenceLevel = 0.0005;
// The page's sound against the virtual PC's WAV: loudness envelopes compared
// in chunks, each lined up on its own (sound.mjs, trackedCorrelation). The
// right song gives about 0.9 here, and still 0.9 on two cores that other work
// keeps busy, where DOSBox's sound stutters and the page's falls behind in
// gaps; another song gives about 0.3 (its beat meets the song's here and
// there).
const songThreshold = 0.6;
const settleSeconds = 3;
const chunkSeconds = 2;
const lagToleranceSeconds = 0.5;
const noteLevel = 0.01;
const listenMs = 10000;

const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");

export class PageCheck {
  // log(line) takes what the check prints (the console's by default).
  constructor(options, log = console.log) {
    this.o = options;
    this.log = log;
    this.results = [];
    fs.mkdirSync(options.out, { recursive: true });
  }

  record(name, passed, details) {
    this.results.push({ name, passed, details });
    this.log(`${passed ? "PASS" : "FAIL"} ${name}`);
    for (const line of details) this.log(`     ${line}`);
  }

  // Runs one of the runs below, turning an exception into a failure.
  async run(name, ...args) {
    const started = Date.now();
    try {
      await this[name](...args);
    } catch (error) {
      this.record(`${name} ran to its end`, false, [String(error?.stack ?? error)]);
    }
    this.log(`     (${[name, ...args.flat()].join(" ")}: ${((Date.now() - started) / 1000).toFixed(1)} s)`);
  }

  failed(name) {
    return this.results.some((r) => !r.passed && r.name.startsWith(name));
  }

  open(name, contextOptions, launchOptions = {}) {
    return launch(name, this.o.out, contextOptions, { ...launchOptions, log: this.log });
  }

  // --- the visitor's run: open, look, play, listen, resize, use the controls, end.
  // `steps` chooses what is checked (the self-test asks for one); the show is
  // started whenever a step needs it.
  async visit(steps = ["exe", "overlay", "show", "sound", "layout", "presses", "controls", "end", "restart"]) {
    const { page, close } = await this.open("visit", { viewport: desktop, deviceScaleFactor: 1 });
    const served = [];
    const fetched = new Map();   // URL: [requests, bytes]
    page.on("response", (response) => {
      if (new URL(response.url()).pathname.endsWith("/LOADER.EXE")) served.push(response);
      if (!response.url().startsWith("http")) return;
      const [count, bytes] = fetched.get(response.url()) ?? [0, 0];
      fetched.set(response.url(), [count + 1, bytes + Number(response.headers()["content-length"] ?? 0)]);
    });
    try {
      const opened = Date.now();
      await page.goto(this.o.url);
      await waitFor(page, () => ["ready", "error"].includes(window.loaderPage.phase), this.o.timeoutMs);
      const readySeconds = (Date.now() - opened) / 1000;
      if (steps.includes("exe")) await this.exeStep(page, served);
      if (steps.includes("overlay")) await this.overlayStep(page, readySeconds);
      if (steps.some((s) => s !== "exe" && s !== "overlay")) {
        await page.keyboard.press("Enter");
        await waitFor(page, () => window.loaderPage.phase === "show", this.o.timeoutMs);
      }
      if (steps.includes("show")) await this.showStep(page);
      if (steps.includes("sound")) await this.soundStep(page);
      if (steps.includes("layout")) await this.layoutStep(page, "show");
      if (steps.includes("presses")) await this.pressesStep(page);
      if (steps.includes("controls")) await this.controlsStep(page);
      if (steps.includes("end") || steps.includes("restart")) await this.endStep(page);
      if (steps.includes("restart")) this.weightStep(fetched);
      if (steps.includes("restart")) await this.restartStep(page);
    } finally {
      await close();
    }
  }

  // What the page weighs: every file once, through the show, the tabs and the end.
  weightStep(fetched) {
    const again = [...fetched].filter(([, [count]]) => count > 1);
    const bytes = [...fetched.values()].reduce((sum, [, b]) => sum + b, 0);
    this.record("each of the page's files is fetched once", again.length === 0 && fetched.size > 0,
      [`${fetched.size} files, ${bytes} bytes`, ...again.map(([url, [count]]) => `fetched ${count} times: ${url}`)]);
  }

  async exeStep(page, served) {
    const built = fs.readFileSync(this.o.exe);
    const body = served.length > 0 ? await served[0].body() : Buffer.alloc(0);
    const link = page.locator("#download");
    const href = await link.getAttribute("href");
    const downloaded = await page.request.get(new URL(href, this.o.url).href);
    const linked = await downloaded.body();
    const passed = served.length === 1 && sha256(body) === sha256(built) && sha256(linked) === sha256(built);
    this.record("the EXE the page runs and offers is the one built", passed,
      [`built ${this.o.exe}: ${built.length} bytes, sha256 ${sha256(built)}`,
        `served to the PC ${served.length} time(s): ${body.length} bytes, sha256 ${sha256(body)}`,
        `the download link "${(await link.textContent()).trim()}" (${href}, saved as "${await link.getAttribute("download")}"): ` +
          `${linked.length} bytes, sha256 ${sha256(linked)}`]);
  }

  async overlayStep(page, readySeconds) {
    const state = await pageState(page);
    const board = (await page.locator("#board").textContent()).trim();
    const play = page.getByRole("button", { name: "Play" });
    const playReady = state.phase === "ready" && await play.isEnabled();
    const files = machineFiles[state.machine];
    const bytes = files.reduce((sum, f) => sum + fs.statSync(path.join(this.o.site, f)).size, 0);
    // The still is the virtual PC's picture: compared where the start panel does not cover it.
    const box = await page.locator("#still").boundingBox();
    const panel = await page.locator("#start-panel").boundingBox();
    const still = unscale(decodePng(await page.screenshot()), box, 640, 480);
    writePng(path.join(this.o.out, "still.png"), still);
    const toDos = (v, from, size, length) => ((v - from) * length) / size;
    const covered = (x, y) => {
      const sx = toDos(panel.x, box.x, box.width, 640) - 1;
      const sy = toDos(panel.y, box.y, box.height, 480) - 1;
      return x >= sx && y >= sy && x <= sx + (panel.width * 640) / box.width + 2 && y <= sy + (panel.height * 480) / box.height + 2;
    };
    const indices = fs.readFileSync(this.o.picture);
    const cycled = (x, y) => indices[y * 640 + x] >= cycledEntries.first && indices[y * 640 + x] <= cycledEntries.last;
    const comparison = compare(still, readPng(this.o.showReference), { skip: (x, y) => covered(x, y) || cycled(x, y) });
    const stillPassed = comparison.different === 0 && !comparison.sizeMismatch && comparison.compared > 200000;
    this.record("the start screen: the EXE's picture, the board's name, a play button ready once everything arrived", playReady &&
      board === this.o.title && state.loadedBytes === bytes && state.totalBytes === bytes && stillPassed,
    [`ready ${readySeconds.toFixed(1)} s after the page opened; phase "${state.phase}", the play button ${playReady ? "enabled" : "not ready"}`,
      `board "${board}" (built with "${this.o.title}"); ${state.loadedBytes} of ${state.totalBytes} bytes counted, the files are ${bytes}`,
      `the still against the virtual PC's picture: ${comparison.compared} pixels compared, ${comparison.skipped} under the panel or cycling, ` +
        `${comparison.different} different`, ...comparison.examples.map((e) => `different: ${e}`)]);
    await this.layoutStep(page, "overlay");
  }

  // The layout at every window size, photographed at three.
  async layoutStep(page, screenName) {
    const lines = [];
    let passed = true;
    const sizes = [...layoutSizes, ...photoSizes.filter(([w, h]) => !layoutSizes.some(([a, b]) => a === w && b === h))];
    for (const [width, height] of sizes) {
      await page.setViewportSize({ width, height });
      await settle(page);
      const verdict = layoutVerdict(await page.evaluate(measureLayout));
      passed &&= verdict.passed;
      lines.push(...verdict.lines.map((l, i) => (i === 0 ? `${verdict.passed ? "ok" : "WRONG"} ${l}` : `  ${l}`)));
      if (photoSizes.some(([w, h]) => w === width && h === height)) {
        const file = path.join(this.o.out, `${screenName}-${width}x${height}.png`);
        await page.screenshot({ path: file });
        lines.push(`  photographed: ${file}`);
      }
    }
    await page.setViewportSize(desktop);
    await settle(page);
    this.record(`the ${screenName === "overlay" ? "start screen" : screenName} at every window size from 320x480 to 3840x2160: ` +
      "the picture whole, sharp, uncovered, nothing cut", passed, lines);
  }

  async showStep(page) {
    const started = Date.now();
    const showReference = readPng(this.o.showReference);
    const indices = fs.readFileSync(this.o.picture);
    const skipCycled = (x, y) => indices[y * 640 + x] >= cycledEntries.first && indices[y * 640 + x] <= cycledEntries.last;
    const show = await pollUntil(page, (shown) => pixelVerdict(compare(shown.frame, showReference, { skip: skipCycled })), this.o.timeoutMs);
    writePng(path.join(this.o.out, "show.png"), show.frame);
    const rendering = await page.locator("#display").evaluate((display) => getComputedStyle(display).imageRendering);
    this.record("the picture after the reveal equals the virtual PC's outside entries 234-249", show.verdict.passed,
      [`this look ${((Date.now() - started) / 1000).toFixed(1)} s into the show`,
        `frame ${show.state.frameWidth}x${show.state.frameHeight} shown as ${show.box.width}x${show.box.height} CSS pixels at (${show.box.x},${show.box.y}), image-rendering "${rendering}"`,
        ...show.verdict.lines, `page's picture: ${path.join(this.o.out, "show.png")}`]);
  }

  // What reaches the speakers against the virtual PC's song.
  async soundStep(page) {
    const from = await tapLength(page);
    await page.waitForTimeout(listenMs);
    const envelope = await tapEnvelope(page);
    const state = await pageState(page);
    const song = songMatch(envelope, from, wavEnvelope(this.o.soundReference));
    const listened = envelope.slice(from);
    const rms = Math.sqrt(listened.reduce((s, v) => s + v * v, 0) / Math.max(1, listened.length));
    this.record("the song reaches the speakers: loudness at the output follows the virtual PC's WAV",
      state.sound === "running" && rms > soundLevel && song.correlation >= songThreshold,
      [`sound "${state.sound}" through the ${state.audioFeed}; at the output (the AudioContext's destination) ` +
        `${listened.length} windows of 10 ms, RMS ${rms.toFixed(4)} (sound is above ${soundLevel})`, ...song.lines,
        `the page heard ${state.soundGaps.count} gaps in the sound since it began to flow (${state.soundGaps.samples} samples of silence)`,
        `the right song gives about 0.9, another one about 0.3: passes from ${songThreshold}`]);
  }

  // Presses that are not the primary button's on the picture end nothing.
  async pressesStep(page) {
    const pressed = await pageState(page);
    await page.locator("#display").click({ button: "right" });
    await page.locator("#display").click({ button: "middle" });
    await page.locator("#credits").click();
    await page.getByRole("status").click();
    await page.waitForTimeout(1000);
    const unpressed = await pageState(page);
    this.record("a right or middle click on the picture, a click on the caption or the status, end nothing",
      unpressed.phase === "show" && unpressed.escapesSent === pressed.escapesSent,
      [`phase "${unpressed.phase}", ${unpressed.escapesSent - pressed.escapesSent} Escapes given to the PC`]);
  }

  async controlsStep(page) {
    // Mute, and back.
    await page.keyboard.press("m");
    await page.waitForTimeout(300);
    const muted = await tapLevel(page, 1000);
    const mutedLabel = await page.locator("#mute").getAttribute("aria-pressed");
    await page.getByRole("button", { name: /Unmute/ }).click();
    await page.waitForTimeout(300);
    const unmuted = await tapLevel(page, 1500);
    this.record("mute (M, and the button) silences the output and gives it back",
      muted.rms < silenceLevel && unmuted.rms > soundLevel && mutedLabel === "true",
      [`muted: RMS ${muted.rms.toFixed(5)} over ${muted.windows} windows, the button pressed "${mutedLabel}"; ` +
        `unmuted: RMS ${unmuted.rms.toFixed(4)}`]);

    // Full screen, by the button, and the picture fitted to it; F leaves it.
    await page.getByRole("button", { name: "Full screen (F)" }).click();
    await waitFor(page, () => document.fullscreenElement !== null, 5000).catch(() => {});
    await settle(page);
    const full = await page.evaluate(() => document.fullscreenElement?.id ?? null);
    const fullLayout = layoutVerdict(await page.evaluate(measureLayout));
    await page.keyboard.press("f");
    await waitFor(page, () => document.fullscreenElement === null, 5000).catch(() => {});
    const after = await page.evaluate(() => document.fullscreenElement?.id ?? null);
    this.record("full screen (F, and the button) shows the picture alone, fitted", full === "stage" && after === null && fullLayout.passed,
      [`in full screen: "${full}"; after leaving it: ${after === null ? "none" : `"${after}"`}`, ...fullLayout.lines]);

    // A hidden tab pauses the show and its sound; shown again, both go on.
    // (DOSBox's worker tells the frames it drew once a second: the counts are
    // read after a report has come in.)
    await setTabHidden(page, true);
    await page.waitForTimeout(1500);
    const hiddenState = await pageState(page);
    const hiddenSound = await tapLevel(page, 2000);
    const framesHidden = (await pageState(page)).framesDrawn - hiddenState.framesDrawn;
    await setTabHidden(page, false);
    await page.waitForTimeout(500);
    const shownState = await pageState(page);
    const shownSound = await tapLevel(page, 2500);
    const framesShown = (await pageState(page)).framesDrawn - shownState.framesDrawn;
    this.record("a hidden tab pauses the show and its sound; shown again, both go on",
      hiddenState.paused === "hidden" && hiddenSound.rms < silenceLevel && framesHidden === 0 &&
        shownState.paused === null && shownSound.rms > soundLevel && framesShown > 0,
      [`hidden: paused "${hiddenState.paused}", ${framesHidden} frames drawn in 2 s, output RMS ${hiddenSound.rms.toFixed(5)}`,
        `shown: paused ${shownState.paused}, ${framesShown} frames in 2.5 s, output RMS ${shownSound.rms.toFixed(4)}`]);

    // A second tab that starts the show pauses this one; a click here plays it here again.
    const second = await page.context().newPage();
    await second.goto(this.o.url);
    await waitFor(second, () => window.loaderPage.phase === "ready", this.o.timeoutMs);
    await second.keyboard.press("Enter");
    await waitFor(second, () => window.loaderPage.phase === "show", this.o.timeoutMs);
    await page.waitForTimeout(500);
    const paused = await pageState(page);
    const pausedSound = await tapLevel(page, 1000);
    await page.locator("#display").click();
    await page.waitForTimeout(500);
    const back = await pageState(page);
    const secondState = await pageState(second);
    await second.close();
    const backSound = await tapLevel(page, 1500);
    this.record("two tabs do not both play: the one started last plays, a click on the other plays it there",
      paused.paused === "other tab" && pausedSound.rms < silenceLevel && back.phase === "show" && back.paused === null &&
        secondState.paused === "other tab" && backSound.rms > soundLevel,
      [`after the second tab started: this one paused "${paused.paused}", output RMS ${pausedSound.rms.toFixed(5)}`,
        `after a click on this one's picture: phase "${back.phase}", paused ${back.paused}, RMS ${backSound.rms.toFixed(4)}; ` +
          `the second tab paused "${secondState.paused}"`]);
  }

  async endStep(page) {
    await page.keyboard.press("Escape");
    let ended = true;
    try {
      await waitFor(page, () => window.loaderPage.phase === "ended", 60000);
    } catch {
      ended = false;
    }
    const endReference = readPng(this.o.endReference);
    // The virtual PC's end screen is the loader's, pixel for pixel; DOSBox's
    // draws the characters in its own font, cell by cell.
    const onVirtualPc = (await pageState(page)).machine === "virtual-pc";
    let judge;
    if (onVirtualPc) {
      await page.setViewportSize(wideDesktop);
      await settle(page);
      judge = (shown) => samePixelsVerdict(shown.frame, endReference);
    } else {
      const font = readDosboxFont(this.o.dosboxWasm);
      const endScreen = fs.readFileSync(this.o.endScreen);
      judge = (shown) => textVerdict(shown, endReference, font, endScreen);
    }
    const endedAt = Date.now();
    const end = ended ? await pollUntil(page, judge, 30000, sameText) : null;
    if (end) writePng(path.join(this.o.out, "end.png"), end.frame);
    this.record(onVirtualPc ? "Escape leads to the end screen: every pixel the virtual PC's (the page's PC is the virtual PC)"
      : "Escape leads to the end screen: every cell its character in DOSBox's font and its colours, as on the virtual PC",
    ended && end.verdict.passed,
      ended ? [`end screen ${end.state.frameWidth}x${end.state.frameHeight}, this look ${((Date.now() - endedAt) / 1000).toFixed(1)} s after it came`,
        ...end.verdict.lines, `page's end screen: ${path.join(this.o.out, "end.png")}`]
        : [`the page stayed in phase "${(await pageState(page)).phase}" for 60 s after Escape`]);
    if (!ended) return;

    // For assistive technology: the picture's label, and the end screen's text.
    const readable = await page.locator("body").ariaSnapshot();
    const expectedLines = fs.readFileSync(this.o.endText, "utf8").split("\n").map((l) => l.trim().replace(/\s+/g, " "))
      .filter((l) => /[\p{L}\p{N}]/u.test(l));
    const flat = readable.replace(/\s+/g, " ");
    const missing = expectedLines.filter((l) => !flat.includes(l));
    const label = await page.locator("#display").getAttribute("aria-label");
    this.record("the end screen's text is there for assistive technology once it shows", missing.length === 0 &&
      /end screen/i.test(label ?? "") && (await page.getByRole("status").count()) === 1,
    [`the picture's label: "${label}"; ${expectedLines.length - missing.length} of the ${expectedLines.length} rows with words ` +
      "the virtual PC printed are in the accessibility tree", ...missing.slice(0, 5).map((l) => `missing: ${l}`)]);

    // Keys after the end reach nobody; the end screen stays.
    await page.keyboard.press("Escape");
    await page.keyboard.press("Enter");
    await page.waitForTimeout(3000);
    const later = await shownFrame(page);
    const verdict = judge(later);
    const unchanged = compareTextCells(later.frame, end.frame, 25, 0, 24);
    const same = unchanged.identical === unchanged.cells && unchanged.colourMismatches.length === 0;
    this.record("the end screen stays in view (3 s later, after Escape and Enter)", verdict.passed && same && later.state.phase === "ended",
      [...verdict.lines, `against the page 3 s earlier: ${unchanged.identical} of ${unchanged.cells} cells the same` +
        `${unchanged.cursorCells.length ? `, the cursor blinking at ${unchanged.cursorCells.join(", ")}` : ""}`]);
    await this.layoutStep(page, "end");
  }

  async restartStep(page) {
    await page.evaluate(() => { window.notReloaded = true; });
    await page.getByRole("button", { name: "Restart" }).click();
    let restarted = true;
    try {
      await waitFor(page, () => window.loaderPage.phase === "show" && window.loaderPage.starts === 2, this.o.timeoutMs);
    } catch {
      restarted = false;
    }
    const state = await pageState(page);
    const sound = await tapLevel(page, 2000);
    const same = await page.evaluate(() => window.notReloaded === true);
    this.record("Restart plays the show again without reloading the page", restarted && same && sound.rms > soundLevel,
      [`phase "${state.phase}", ${state.machine} started ${state.starts} times, the page ${same ? "not reloaded" : "RELOADED"}, output RMS ${sound.rms.toFixed(4)}`]);
  }

  // --- Escape or Shift as the first key: where the browser holds the sound
  // (this check's Chromium made to, as HTML has it), the page says so and a
  // tap turns it on, without ending the show.
  async firstKey(key) {
    const { page, close } = await this.open(`first-${key}`, { viewport: desktop }, { initScripts: [strictGestures] });
    try {
      await page.goto(this.o.url);
      await waitFor(page, () => window.loaderPage.phase === "ready", this.o.timeoutMs);
      await page.keyboard.press(key);
      await waitFor(page, () => window.loaderPage.phase === "show", this.o.timeoutMs);
      await page.waitForTimeout(1000);
      const held = await pageState(page);
      const said = (await page.getByRole("status").textContent()).trim();
      const offer = page.getByRole("button", { name: /sound on/i });
      const offered = await offer.isVisible();
      if (offered) await offer.click();
      await page.waitForTimeout(1000);
      const sound = await tapLevel(page, 2000);
      const state = await pageState(page);
      this.record(`${key} as the first key: the page says the browser holds the sound, and a tap turns it on`,
        held.sound === "blocked" && /sound/i.test(said) && offered && state.sound === "running" && sound.rms > soundLevel &&
          state.phase === "show",
        [`after ${key}: phase "${held.phase}", sound "${held.sound}"; the page says "${said}"; ` +
          `the offer to turn it on ${offered ? "shown and tapped" : "NOT SHOWN"}`,
          `then: phase "${state.phase}", sound "${state.sound}", output RMS ${sound.rms.toFixed(4)}`]);
    } finally {
      await close();
    }
  }

  // A phone held upright: a tap starts the show with sound, a tap ends it.
  async touch() {
    const { page, close } = await this.open("touch", { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true },
      { initScripts: [strictGestures] });
    try {
      await page.goto(this.o.url);
      await waitFor(page, () => window.loaderPage.phase === "ready", this.o.timeoutMs);
      await page.tap("#still", { position: { x: 8, y: 8 } });   // beside the start panel
      await waitFor(page, () => window.loaderPage.phase === "show", this.o.timeoutMs);
      await page.waitForTimeout(1000);
      const during = await pageState(page);
      const sound = await tapLevel(page, 1500);
      await page.tap("#display");
      let ended = true;
      try {
        await waitFor(page, () => window.loaderPage.phase === "ended", 60000);
      } catch {
        ended = false;
      }
      const after = await pageState(page);
      await page.waitForTimeout(4000);   // the end screen's slide, for the picture
      const box = await page.locator("#display").boundingBox();
      await page.screenshot({ path: path.join(this.o.out, "phone.png") });
      this.record("on a touch screen a tap starts the show with sound and a tap ends it",
        ended && during.sound === "running" && sound.rms > soundLevel,
        [`show ${during.frameWidth}x${during.frameHeight}, sound "${during.sound}", output RMS ${sound.rms.toFixed(4)}; ` +
          `then phase "${after.phase}" at ${after.frameWidth}x${after.frameHeight}, shown in ${box.width}x${box.height} CSS pixels`,
          `page: ${path.join(this.o.out, "phone.png")}`]);
      // Nearest-neighbour sampling below the frame's size drops whole pixel
      // columns (a 640-pixel text frame onto 390 leaves letters unreadable).
      const rendering = await page.locator("#display").evaluate((display) => getComputedStyle(display).imageRendering);
      this.record("shown narrower than its frame, the end screen is smoothed, not sampled", rendering === "auto",
        [`image-rendering "${rendering}" for ${after.frameWidth} columns in ${box.width} CSS pixels`]);
    } finally {
      await close();
    }
  }

  // The page served over plain http from a host name, as from a sysop's site
  // without TLS: no secure context, so no AudioWorklet; the sound goes through
  // a ScriptProcessorNode.
  async insecure() {
    const { page, close } = await this.open("plain-http", { viewport: desktop },
      { hostRules: `MAP ${insecureHost} 127.0.0.1, ${refuseOtherNames}` });
    try {
      const url = new URL(this.o.url);
      url.hostname = insecureHost;
      await page.goto(url.href);
      const secure = await page.evaluate(() => window.isSecureContext);
      await waitFor(page, () => window.loaderPage.phase === "ready", this.o.timeoutMs);
      await page.keyboard.press("Enter");
      await waitFor(page, () => window.loaderPage.phase === "show", this.o.timeoutMs);
      await page.waitForTimeout(2000);
      const sound = await tapLevel(page, 2000);
      const state = await pageState(page);
      this.record("served over plain http from a host name (no secure context), the show runs with sound",
        !secure && state.audioFeed === "script processor" && state.sound === "running" && sound.rms > soundLevel,
        [`${url.href}: secure context ${secure}, frame ${state.frameWidth}x${state.frameHeight}, sound through the ${state.audioFeed}, ` +
          `"${state.sound}", output RMS ${sound.rms.toFixed(4)}`]);
    } finally {
      await close();
    }
  }

  // --- Pages that cannot run the show say why, on the page, in words for a
  // visitor. Each case: how the page is opened, and what the message must name.
  async problems(which = ["file", "missing", "webassembly", "audio"]) {
    const cases = {
      file: { title: "opened as a file, the page says how to serve it", url: this.o.fileUrl, says: /http\.server/, photograph: true },
      missing: { title: "with LOADER.EXE missing on the server, the page says so", url: this.o.url, says: /LOADER\.EXE/,
        missing: "LOADER.EXE" },
      webassembly: { title: "without WebAssembly, the page says what it needs", url: this.o.url, says: /WebAssembly/,
        initScripts: [noWebAssembly] },
      audio: { title: "without audio output, the show runs silent and the page says why", url: this.o.url, says: /No sound/,
        initScripts: [noAudio], start: true },
    };
    for (const name of which) {
      const c = cases[name];
      const { page, context, close } = await this.open(`problem-${name}`, { viewport: desktop }, { initScripts: c.initScripts ?? [] });
      try {
        if (c.missing) await context.route(`**/${c.missing}`, (route) => route.fulfill({ status: 404, body: "Not found" }));
        await page.goto(c.url);
        if (c.start) {
          await waitFor(page, () => window.loaderPage.phase === "ready", this.o.timeoutMs);
          await page.keyboard.press("Enter");
          // Everything has arrived: a page that does not start within 15 s has failed already.
          await waitFor(page, () => window.loaderPage.phase === "show", 15000).catch(() => {});
        }
        await page.waitForTimeout(1500);
        const status = page.getByRole("status");
        const said = ((await status.count()) === 1 ? await status.textContent() : "").trim();
        const visible = (await status.count()) === 1 && await status.isVisible();
        const phase = await page.evaluate(() => window.loaderPage?.phase ?? "(no page script)");
        const lines = [`${c.url}: phase "${phase}"; the status line${visible ? "" : " (NOT VISIBLE)"} says "${said}"`];
        let passed = visible && c.says.test(said) && (!c.start || phase === "show");
        if (c.photograph) {
          for (const [width, height] of photoSizes) {
            await page.setViewportSize({ width, height });
            await settle(page);
            const file = path.join(this.o.out, `error-${width}x${height}.png`);
            await page.screenshot({ path: file });
            const verdict = layoutVerdict(await page.evaluate(measureLayout));
            passed &&= verdict.passed;
            lines.push(...verdict.lines, `photographed: ${file}`);
          }
        }
        this.record(c.title, passed, lines);
      } finally {
        await close();
      }
    }
  }
}

// The page's state, read in the page.
export const pageState = (page) => page.evaluate(() => ({ ...window.loaderPage, soundEnvelope: undefined }));

async function waitFor(page, predicate, ms) {
  await page.waitForFunction(predicate, null, { timeout: ms, polling: 100 });
}

// Two frames for the layout to follow a change.
async function settle(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// The DOS frame as the page shows it: a screenshot with the scaling undone.
async function shownFrame(page) {
  const state = await pageState(page);
  const box = await page.locator("#display").boundingBox();
  const screenshot = decodePng(await page.screenshot());
  return { state, box, frame: unscale(screenshot, box, state.frameWidth, state.frameHeight) };
}

// Polls until judge(shown) passes (the reveal or the slide still running make
// the first looks differ), or the picture has come to rest (settled(before,
// now) for two looks running) without passing, or the time is up; returns the
// last look and verdict.
async function pollUntil(page, judge, ms, settled = () => false) {
  const deadline = Date.now() + ms;
  let before = null;
  let still = 0;
  for (;;) {
    const shown = await shownFrame(page);
    shown.verdict = await judge(shown);
    still = before !== null && settled(before, shown) ? still + 1 : 0;
    if (shown.verdict.passed || still >= 2 || Date.now() > deadline) return shown;
    before = shown;
    await page.waitForTimeout(500);
  }
}

// Two looks at a text screen show the same cells, the blinking cursor aside.
function sameText(a, b) {
  if (a.frame.width !== b.frame.width || a.frame.height !== b.frame.height || a.frame.height % 25 !== 0) return false;
  const c = compareTextCells(a.frame, b.frame, 25, 0, 24);
  return c.identical === c.cells && c.colourMismatches.length === 0;   // a cell with the cursor counts as identical
}

function pixelVerdict(comparison) {
  const lines = comparison.sizeMismatch ? [`frame size ${comparison.sizeMismatch}`]
    : [`${comparison.compared} pixels compared, ${comparison.skipped} skipped, ${comparison.different} different`,
      ...comparison.examples.map((e) => `different: ${e}`)];
  return { passed: comparison.different === 0 && !comparison.sizeMismatch, lines };
}

// Every pixel of a text screen the same, but for the blinking cursor's two
// lines in one cell (the two runs caught it at different moments).
function samePixelsVerdict(frame, reference) {
  if (frame.width !== reference.width || frame.height !== reference.height) {
    return { passed: false, lines: [`frame size ${frame.width}x${frame.height} against ${reference.width}x${reference.height}`] };
  }
  const cellWidth = reference.width / 80;
  const cellHeight = reference.height / 25;
  const cursorLines = [cellHeight - 3, cellHeight - 2];
  const differing = [];
  for (let y = 0; y < frame.height; y++) {
    for (let x = 0; x < frame.width; x++) {
      const i = (y * frame.width + x) * 3;
      if (frame.rgb[i] !== reference.rgb[i] || frame.rgb[i + 1] !== reference.rgb[i + 1] || frame.rgb[i + 2] !== reference.rgb[i + 2]) {
        differing.push({ x, y, cell: `row ${Math.floor(y / cellHeight)} column ${Math.floor(x / cellWidth)}` });
      }
    }
  }
  const cells = [...new Set(differing.map((d) => d.cell))];
  const cursorOnly = cells.length === 1 && differing.every((d) => cursorLines.includes(d.y % cellHeight));
  const hex = (picture, { x, y }) => [0, 1, 2].map((c) => picture.rgb[(y * picture.width + x) * 3 + c].toString(16).padStart(2, "0")).join("");
  return {
    passed: differing.length === 0 || cursorOnly,
    lines: [`${frame.width * frame.height} pixels compared, ${differing.length} different` +
      (cursorOnly ? `, all in the blinking cursor's lines (${cells[0]})` : ""),
    ...(cursorOnly ? [] : differing.slice(0, 5).map((d) => `different: (${d.x},${d.y}) page ${hex(frame, d)} virtual PC ${hex(reference, d)}`))],
  };
}

function textVerdict(shown, reference, font, endScreen) {
  if (shown.frame.height !== reference.height || shown.frame.width % 80 !== 0 || reference.width % 80 !== 0) {
    return { passed: false, lines: [`frame size ${shown.frame.width}x${shown.frame.height} against ${reference.width}x${reference.height}`] };
  }
  const c = compareTextCells(shown.frame, reference, 25, 0, 24);
  const g = checkTextScreen(shown.frame, font, endScreen, endScreenPlace.firstScreenRow, endScreenPlace.rows);
  const lines = [`${c.cells} cells against the virtual PC's (page ${shown.frame.width / 80}-pixel cells, virtual PC ${reference.width / 80}-pixel cells, 8 columns each)`,
    `${c.identical} cells pixel-identical; ${c.cursorCells.length} differing only in the blinking cursor's lines${c.cursorCells.length ? ` (${c.cursorCells.join(", ")})` : ""}; ` +
      `${c.colourMismatches.length} with other colours; ${c.appearances} distinct cells, ${c.conflicts.length} breaking the one-to-one match; ` +
      `${c.variants.length} shapes drawn otherwise by the two fonts (at most ${c.largestVariantPixels} of 128 pixels)`,
    `${g.cells} cells, every pixel, against the end screen's characters and attributes in DOSBox's font and the VGA's colours ` +
      `(screen rows ${endScreenPlace.firstScreenRow}-${endScreenPlace.firstScreenRow + endScreenPlace.rows - 1}, the rest blank): ` +
      `${g.wrong.length} wrong${g.cursorCells.length ? `, the cursor at ${g.cursorCells.join(", ")}` : ""}`,
    ...c.colourMismatches.slice(0, 5).map((m) => `colours: ${m}`), ...c.conflicts.slice(0, 5).map((m) => `match: ${m}`),
    ...g.wrong.slice(0, 5).map((m) => `cell: ${m}`)];
  return { passed: c.colourMismatches.length === 0 && c.conflicts.length === 0 && g.wrong.length === 0, lines };
}

// The envelope at the output from window `from` on, against the WAV's: in
// 2-second chunks, each lined up on its own near where the one before lay,
// starting from the two first notes.
function songMatch(envelope, from, reference) {
  const perSecond = 1 / envelopeSeconds;
  const pageOnset = onset(envelope, noteLevel);
  const referenceOnset = onset(reference, noteLevel);
  const start = Math.max(from, pageOnset + settleSeconds * perSecond);
  const match = pageOnset >= 0 && referenceOnset >= 0
    ? trackedCorrelation(envelope, reference, { pageOnset, referenceOnset, from: start, chunk: chunkSeconds * perSecond,
      search: lagToleranceSeconds * perSecond })
    : { correlation: 0, chunks: [] };
  const seconds = (windows) => (windows / perSecond).toFixed(2);
  return {
    correlation: match.correlation,
    lines: [`first note at ${seconds(pageOnset)} s of ${seconds(envelope.length)} s at the output, ` +
      `at ${seconds(referenceOnset)} s of the virtual PC's; from ${seconds(start - pageOnset)} s after it, ` +
      `${match.chunks.length} chunks of ${chunkSeconds} s, each lined up within ±${lagToleranceSeconds} s of the one before: ` +
      `median correlation ${match.correlation.toFixed(3)}`,
      `chunks: ${match.chunks.map((c) => `${c.correlation.toFixed(2)} (the page ${seconds(referenceOnset - pageOnset - c.lag)} s behind)`).join(", ")}`],
  };
}
