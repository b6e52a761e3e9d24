// SPDX-License-Identifier: MIT
// Checks the maker (maker.html) in headless Chromium against make_loader_exe
// and the virtual PC, offline, as a visitor would use it:
//   - the show page fetches none of the maker's files; the maker page does;
//   - for the same PNG, ANSI and MIDI inputs and options, the EXE downloaded
//     from the page is byte for byte make_loader_exe's, and the page says
//     what the tool says, line for line;
//   - for a JPEG, GIF, WebP, BMP and SVG, which the browser decodes and the
//     tool decodes with libvips, the picture as the VGA shows it agrees
//     within a stated tolerance and every other byte of the EXE is the tool's;
//   - bad inputs get the tool's refusal, shown on the page, its exit status,
//     and no download and no preview;
//   - the name is checked as DOS takes it, and the download carries it;
//   - the preview's picture after the reveal equals the virtual PC's run with
//     the same inputs, outside the pixels of palette entries 234-249;
//   - every request stays on the loopback address.
// Usage:
//   node maker-check.mjs --url URL --out DIR --samples DIR --template LOADER.EXE
//                        --native MAKE_LOADER_EXE --loader LOADER
// (URL the site's folder; DIR the pictures and files it writes; --samples the
// folder of the inputs, tests/host/assetkit/own_loader). Prints what it
// compared and "N passed, M failed"; exits 1 on any failure.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import { isLoopback, launch, networkVerdict, requests } from "./browser.mjs";
import { compare, decodePng, readPng, writePng } from "./images.mjs";
import { exeSlots, shownPicture, pictureDifference } from "./exe-slots.mjs";

const { values: options } = parseArgs({
  options: {
    url: { type: "string" },
    out: { type: "string" },
    samples: { type: "string" },
    template: { type: "string" },
    native: { type: "string" },
    loader: { type: "string" },
    "timeout-seconds": { type: "string", default: "120" },
  },
});
const required = ["url", "out", "samples", "template", "native", "loader"];
if (required.some((name) => !options[name])) {
  console.error("usage: maker-check.mjs --url URL --out DIR --samples DIR --template LOADER.EXE --native MAKE_LOADER_EXE --loader LOADER");
  process.exit(2);
}
const base = options.url.endsWith("/") ? options.url : `${options.url}/`;
const timeoutMs = Number(options["timeout-seconds"]) * 1000;
const out = path.resolve(options.out);
fs.mkdirSync(out, { recursive: true });
const sample = (name) => path.join(path.resolve(options.samples), name);
const makerFiles = ["maker.js", "maker-worker.js", "make_loader_exe.js", "make_loader_exe.wasm"];

// A picture decoded by the browser and by libvips (a drawing drawn by Skia and
// by librsvg): the picture as shown, each pixel's red, green and blue in DAC
// levels (0-63), may differ by this much on average, and this share of the
// pixels by more than `farLevels`.
const decodedTolerance = { meanLevels: 1.0, farLevels: 8, farShare: 0.01 };

const results = [];
function record(name, passed, details) {
  results.push({ name, passed });
  console.log(`${passed ? "PASS" : "FAIL"} ${name}`);
  for (const line of details) console.log(`     ${line}`);
}

// --- make_loader_exe itself -------------------------------------------------

// The tool run as a visitor would run it in a folder holding the inputs,
// under the same names; the template is the site's LOADER.EXE.
function runNative(name, inputs, args, output, alsoWritten = []) {
  const dir = fs.mkdtempSync(path.join(out, `native-${name.replace(/[^a-z0-9]+/gi, "-")}-`));
  for (const [file, from] of Object.entries(inputs)) fs.copyFileSync(from, path.join(dir, file));
  const run = spawnSync(path.resolve(options.native), [...args, "--template", path.resolve(options.template), output],
    { cwd: dir, encoding: "latin1" });
  // Every line as the tool wrote it, blank ones too (the usage has some).
  const lines = (text) => (text === "" ? [] : text.replace(/\n$/, "").split("\n"));
  const exePath = path.join(dir, output);
  return {
    status: run.status, out: lines(run.stdout), err: lines(run.stderr),
    exe: fs.existsSync(exePath) ? fs.readFileSync(exePath) : null,
    written: alsoWritten.map((f) => (fs.existsSync(path.join(dir, f)) ? fs.readFileSync(path.join(dir, f)) : null)),
  };
}

// The template's own name, as the page gives it to the kit, in what it says.
const pageTemplate = "site/LOADER.EXE";
function samelines(page, native) {
  const normal = (line) => line.split(path.resolve(options.template)).join(pageTemplate);
  const a = page, b = native.map(normal);
  const differing = [];
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    if (a[i] !== b[i]) differing.push(`line ${i + 1}: page "${a[i] ?? "(none)"}", tool "${b[i] ?? "(none)"}"`);
  }
  return differing;
}

// --- The page ---------------------------------------------------------------

const makerState = (page) => page.evaluate(() => window.loaderMaker);

async function openMaker(page) {
  await page.goto(`${base}maker.html`);
  await page.waitForFunction(() => window.loaderMaker.phase === "idle", null, { timeout: timeoutMs });
}

// Gives the page the case's files and options the way a visitor does and
// waits for the run on the whole command line.
async function giveCase(page, c) {
  await page.fill("#exe-name", c.name ?? "MYBBS");
  for (const [option, file] of Object.entries(c.files)) {
    const input = { "--picture": "#picture-file", "--end-screen": "#end-screen-file", "--song": "#song-file" }[option]
      ?? `[id="option${option}"]`;
    await page.setInputFiles(input, { name: file.name, mimeType: file.type ?? "", buffer: fs.readFileSync(file.from) });
  }
  for (const [option, value] of Object.entries(c.options ?? {})) {
    const control = page.locator(`[id="option${option}"]`);
    const tag = await control.evaluate((e) => e.tagName);
    if (value === true || value.written) await control.check();
    else if (tag === "SELECT") await control.selectOption(value);
    else await control.fill(value);
    await control.dispatchEvent("change");
  }
  const expected = commandArgs(c);
  await page.waitForFunction((args) => {
    const m = window.loaderMaker;
    return (m.phase === "made" || m.phase === "refused") && JSON.stringify(m.args) === JSON.stringify(args);
  }, expected, { timeout: timeoutMs, polling: 100 });
  // The last run is the one on the whole command line; any queued run finishes too.
  await page.waitForFunction(() => window.loaderMaker.phase !== "making", null, { timeout: timeoutMs });
  return makerState(page);
}

function commandArgs(c) {
  const args = [];
  for (const option of ["--picture", "--end-screen", "--song"]) if (c.files[option]) args.push(option, c.files[option].name);
  for (const [option, file] of Object.entries(c.files)) {
    if (!["--picture", "--end-screen", "--song"].includes(option)) args.push(option, file.name);
  }
  for (const [option, value] of Object.entries(c.options ?? {})) {
    if (value === true) args.push(option);
    else if (value.written) args.push(option, value.written);
    else args.push(option, value);
  }
  return args;
}

async function downloadExe(page, link = "#download") {
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: 15000 }), page.click(link)]);
  const file = path.join(out, `page-${download.suggestedFilename()}`);
  await download.saveAs(file);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(file) };
}

// The preview's DOS frame as its canvas holds it (640x480, no scaling).
async function previewFrame(page) {
  const frame = page.frameLocator("#preview");
  const png = await frame.locator("#display").evaluate((canvas) => canvas.toDataURL("image/png"));
  return decodePng(Buffer.from(png.split(",")[1], "base64"));
}

// --- The cases --------------------------------------------------------------

const file = (name, from = sample(name), type) => ({ name, from, type });
const cutPng = path.join(out, "cut.png");
fs.writeFileSync(cutPng, fs.readFileSync(sample("photo.png")).subarray(0, 2000));
const badMidi = path.join(out, "bad.mid");
fs.writeFileSync(badMidi, Buffer.concat([Buffer.from("MThd\0\0\0\x06\0\x01\0\x02\x01\xe0MTrk\0\0\0\x40"), Buffer.alloc(8, 0x90)]));
const shortBin = path.join(out, "short.bin");
fs.writeFileSync(shortBin, Buffer.alloc(100, 0x41));

const sameCases = [
  { title: "a PNG, an ANSI and a MIDI", files: {
    "--picture": file("photo.png", undefined, "image/png"), "--end-screen": file("bbs.ans"), "--song": file("tune.mid") } },
  { title: "a PNG still, in a ramp of two colours", name: "still",
    files: { "--picture": file("photo.png", undefined, "image/png") },
    options: { "--cycle": "none", "--ramp": "200010:ffd040" } },
  { title: "a PNG whose cyan flows", name: "cyan-1",
    files: { "--picture": file("photo.png", undefined, "image/png"), "--song": file("tune.mid") },
    options: { "--cycle-colours": "000000:60c0c0" } },
  { title: "a MIDI with melodic drums, cut at 10 s, its CMF kept", name: "tune2",
    files: { "--song": file("tune.mid") },
    options: { "--drums": "melodic", "--song-seconds": "10", "--save-song": { written: "TUNE2.CMF" } } },
];
// The sample photograph in the other formats the browser decodes, made by
// ffmpeg, and a drawing.
function madeFile(name, make) {
  const to = path.join(out, name);
  make(to);
  if (!fs.existsSync(to)) throw new Error(`could not make ${name} (is ffmpeg installed? scripts/deps.sh build)`);
  return file(name, to);
}
const ffmpeg = (to) => spawnSync("ffmpeg", ["-v", "error", "-i", sample("photo.png"), "-y", to]);
const decodedCases = [
  { title: "a JPEG stored on its side (EXIF orientation 6), with the ANSI and the MIDI", files: {
    "--picture": file("sideways.jpg", undefined, "image/jpeg"), "--end-screen": file("bbs.ans"), "--song": file("tune.mid") } },
  { title: "a GIF", files: { "--picture": madeFile("photo.gif", ffmpeg) } },
  { title: "a lossy WebP", files: { "--picture": madeFile("photo.webp", ffmpeg) } },
  { title: "a BMP", files: { "--picture": madeFile("photo.bmp", ffmpeg) } },
  { title: "an SVG drawing, drawn at the size it is shown", files: { "--picture": madeFile("board.svg", (to) =>
    fs.writeFileSync(to, '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200" viewBox="0 0 300 200">' +
      '<rect width="300" height="200" fill="#123456"/><circle cx="150" cy="100" r="80" fill="#ffcc00"/>' +
      '<path d="M20 180 L280 20" stroke="#e03060" stroke-width="9"/></svg>')) } },
];
const refusedCases = [
  { title: "a PNG cut short", files: { "--picture": file("cut.png", cutPng, "image/png") } },
  { title: "a MIDI file with a broken track", files: { "--song": file("bad.mid", badMidi) } },
  { title: "a .bin end screen of 100 bytes", files: { "--end-screen": file("short.bin", shortBin) } },
  { title: "a song given as the end screen", files: { "--end-screen": file("tune.mid") } },
  { title: "a ramp that is no pair of colours", files: { "--picture": file("photo.png", undefined, "image/png") },
    options: { "--ramp": "blue:green" } },
];

async function sameAsTool(page, c) {
  await openMaker(page);
  const shown = await giveCase(page, c);
  const output = `${(c.name ?? "MYBBS").toUpperCase()}.EXE`;
  const inputs = Object.fromEntries(Object.values(c.files).map((f) => [f.name, f.from]));
  const native = runNative(c.title, inputs, commandArgs(c), output, Object.values(c.options ?? {}).filter((v) => v.written).map((v) => v.written));
  const said = shown.said.filter((s) => !s.error).map((s) => s.text);
  const complained = shown.said.filter((s) => s.error).map((s) => s.text);
  const differing = [...samelines(said, native.out), ...samelines(complained, native.err)];
  let bytes = null;
  let download = null;
  if (shown.status === 0) {
    download = await downloadExe(page);
    bytes = download.bytes;
  }
  return { shown, native, differing, download, bytes, output };
}

async function makerRun() {
  const { page, close } = await launch("maker", out, { viewport: { width: 1280, height: 1400 }, deviceScaleFactor: 1,
    acceptDownloads: true });
  try {
    // The show page alone fetches nothing of the maker.
    await page.goto(base);
    await page.waitForTimeout(3000);
    const fetchedByShow = requests.filter((url) => makerFiles.some((f) => url.endsWith(`/${f}`)));
    const before = requests.length;
    await openMaker(page);
    const fetchedByMaker = requests.slice(before).filter((url) => makerFiles.some((f) => url.endsWith(`/${f}`)));
    record("the maker's files are fetched only when the maker is opened",
      fetchedByShow.length === 0 && fetchedByMaker.length === makerFiles.length,
      [`the show page fetched ${fetchedByShow.length} of them${fetchedByShow.length ? `: ${fetchedByShow.join(", ")}` : ""}`,
        `the maker page fetched ${fetchedByMaker.map((u) => u.replace(base, "")).join(", ")}`]);

    for (const c of sameCases) {
      const r = await sameAsTool(page, c);
      let identical = r.bytes !== null && r.native.exe !== null && r.bytes.equals(r.native.exe);
      // A file the kit writes beside the EXE is the second download.
      for (const [i, written] of r.native.written.entries()) {
        const song = await downloadExe(page, "#download-song");
        const same = written !== null && song.bytes.equals(written) && song.name === Object.values(c.options).filter((v) => v.written)[i].written;
        identical = identical && same;
      }
      record(`${c.title}: the page's EXE is make_loader_exe's, byte for byte, and it says what the tool says`,
        r.shown.status === 0 && r.native.status === 0 && identical && r.differing.length === 0 && r.download.name === r.output,
        [`make_loader_exe ${commandArgs(c).join(" ")} ${r.output}: status ${r.native.status}, ${r.native.exe?.length ?? 0} bytes`,
          `page: status ${r.shown.status}, downloaded ${r.download?.name} (${r.bytes?.length ?? 0} bytes), ` +
            `${identical ? "identical" : "DIFFERENT"}; ${r.shown.said.length} lines said, ${r.differing.length} differing`,
          ...r.differing.slice(0, 6)]);
      if (c === sameCases[0]) await previewMatches(page, c, r.bytes);
    }

    // Pictures the browser decodes, against libvips's decoders (and librsvg).
    for (const c of decodedCases) {
      const j = await sameAsTool(page, c);
      if (!j.bytes || !j.native.exe) {
        record(`${c.title}: the picture as shown within the tolerance, every other byte the tool's`, false,
          [`page status ${j.shown.status}, tool status ${j.native.status}`, ...j.shown.said.map((l) => `page: ${l.text}`),
            ...j.native.err.map((l) => `tool: ${l}`)]);
        continue;
      }
      const a = exeSlots(j.bytes), b = exeSlots(j.native.exe);
      const inPicture = new Uint8Array(j.bytes.length);
      for (const slot of a.slots) if (slot.tag === "PICT" || slot.tag === "PALE") inPicture.fill(1, slot.offset, slot.offset + slot.capacity);
      let outsidePicture = 0;
      for (let i = 0; i < Math.min(j.bytes.length, j.native.exe.length); i++) {
        if (!inPicture[i] && j.bytes[i] !== j.native.exe[i]) outsidePicture++;
      }
      const d = pictureDifference(shownPicture(j.bytes, a), shownPicture(j.native.exe, b), decodedTolerance.farLevels);
      const stem = c.files["--picture"].name.replace(/\W+/g, "-");
      writePng(path.join(out, `${stem}-page.png`), shownPicture(j.bytes, a));
      writePng(path.join(out, `${stem}-tool.png`), shownPicture(j.native.exe, b));
      // The picture's own notes may say other colour and pixel counts; the rest must be the tool's.
      const otherDiffering = j.differing.filter((l) => !l.includes("--picture:"));
      const pictureNotes = (lines) => lines.filter((l) => l.startsWith("make_loader_exe: --picture:"));
      const within = d.meanLevels <= decodedTolerance.meanLevels && d.farShare <= decodedTolerance.farShare;
      record(`${c.title}: the picture as shown within the tolerance, every other byte the tool's`,
        j.shown.status === 0 && j.bytes.length === j.native.exe.length && outsidePicture === 0 && within &&
          otherDiffering.length === 0,
        [`tolerance: a mean of at most ${decodedTolerance.meanLevels} DAC levels a channel, at most ` +
          `${(decodedTolerance.farShare * 100).toFixed(1)}% of the pixels more than ${decodedTolerance.farLevels} levels off`,
          `measured: mean ${d.meanLevels.toFixed(3)} levels, ${(d.farShare * 100).toFixed(3)}% more than ` +
            `${decodedTolerance.farLevels} off, ${(d.identicalShare * 100).toFixed(2)}% of the pixels identical` +
            `${j.bytes.equals(j.native.exe) ? "; the whole EXE is byte-identical" : ""}`,
          `${outsidePicture} bytes differ outside the PICT and PALE slots; ${otherDiffering.length} of the other lines differ`,
          ...pictureNotes(j.shown.said.map((l) => l.text)).map((l) => `page: ${l}`),
          ...pictureNotes(j.native.out).map((l) => `tool: ${l}`),
          `pictures: ${path.join(out, `${stem}-page.png`)}, ${path.join(out, `${stem}-tool.png`)}`]);
    }

    for (const c of refusedCases) {
      const r = await sameAsTool(page, c);
      const noDownload = await page.evaluate(() => {
        const d = document.getElementById("download");
        return d.getAttribute("aria-disabled") === "true" && !d.hasAttribute("href") && document.getElementById("preview").hidden;
      });
      const shownOnPage = await page.locator("#report").textContent();
      const allShown = r.native.err.every((line) => shownOnPage.includes(line));
      record(`${c.title}: refused as make_loader_exe refuses it, shown, with no download`,
        r.shown.status === r.native.status && r.native.status === 2 && r.differing.length === 0 && noDownload && allShown,
        [`make_loader_exe: status ${r.native.status}: ${r.native.err[0] ?? "(nothing said)"}`,
          `page: status ${r.shown.status}, ${r.differing.length} lines differing, the report ${allShown ? "shows" : "LACKS"} ` +
            `the tool's words, ${noDownload ? "no download and no preview" : "A DOWNLOAD OR PREVIEW IS OFFERED"}`,
          ...r.differing.slice(0, 6)]);
    }

    // Names DOS does not run are refused before anything is made.
    await openMaker(page);
    const verdicts = [];
    for (const [name, runs] of [["MY BBS", false], ["NINECHARS", false], ["CON", false], ["my_bbs", true]]) {
      await page.fill("#exe-name", name);
      await page.waitForFunction((n) => document.getElementById("make").textContent === `Make ${n.toUpperCase()}.EXE`,
        name, { timeout: 10000 });
      const problem = await page.locator("#name-problem").textContent();
      const disabled = await page.locator("#make").isDisabled();
      verdicts.push({ name, ok: runs ? problem === "" && !disabled : problem !== "" && disabled, problem });
    }
    record("the EXE's name is one DOS runs: eight characters, DOS's own, no device's, .EXE",
      verdicts.every((v) => v.ok), verdicts.map((v) => `"${v.name}": ${v.problem || "taken"}${v.ok ? "" : " (WRONG)"}`));
  } finally {
    await close();
  }
}

// The preview runs the EXE just made: its picture after the reveal is the
// virtual PC's with the same inputs, outside the cycled entries.
async function previewMatches(page, c, exe) {
  const started = Date.now();
  let phase = null;
  try {
    await page.frameLocator("#preview").locator("#display").waitFor({ timeout: timeoutMs });
    await page.waitForFunction(() => document.getElementById("preview").contentWindow?.loaderPage?.phase === "show",
      null, { timeout: timeoutMs, polling: 100 });
    phase = "show";
  } catch {
    phase = await page.evaluate(() => document.getElementById("preview").contentWindow?.loaderPage?.phase ?? "none");
  }
  const reference = path.join(out, "virtual-pc-preview.png");
  const args = [];
  for (const [option, f] of Object.entries(c.files)) args.push(option, f.from);
  spawnSync(path.resolve(options.loader), ["--headless", "--video", "et4000", ...args, "--keys", "esc@30",
    "--no-end-screen", "--sound", "none", "--screenshot", `${reference}@8`], { encoding: "utf8" });
  const expected = readPng(reference);
  const slots = exeSlots(exe);
  const pict = slots.slots.find((s) => s.tag === "PICT");
  const indices = exe.subarray(pict.offset, pict.offset + 640 * 480);
  const skip = (x, y) => indices[y * 640 + x] >= 234 && indices[y * 640 + x] <= 249;
  let comparison = null;
  let frame = null;
  const deadline = Date.now() + timeoutMs;
  while (phase === "show" && Date.now() < deadline) {
    frame = await previewFrame(page);
    comparison = compare(frame, expected, { skip });
    if (comparison.different === 0 && !comparison.sizeMismatch) break;
    await page.waitForTimeout(500);
  }
  if (frame) writePng(path.join(out, "preview.png"), frame);
  // The show page in the preview offers no download of the site's own EXE.
  const siteDownloads = await page.frameLocator("#preview").locator("#download, #maker-link").count();
  record("the preview runs the new EXE at once: its picture after the reveal is the virtual PC's outside entries 234-249",
    phase === "show" && comparison !== null && comparison.different === 0 && !comparison.sizeMismatch && siteDownloads === 0,
    [`the preview's show ${phase === "show" ? `ran ${((Date.now() - started) / 1000).toFixed(1)} s after the download` : `never ran (phase ${phase})`}`,
      comparison ? (comparison.sizeMismatch ? `frame size ${comparison.sizeMismatch}`
        : `${comparison.compared} pixels compared, ${comparison.skipped} skipped (entries 234-249), ${comparison.different} different`) : "",
      ...(comparison?.examples ?? []).map((e) => `different: ${e}`),
      `the show page in the preview offers ${siteDownloads ? "THE SITE'S LOADER.EXE OR THE MAKER" : "neither the site's LOADER.EXE nor the maker"}`,
      `pictures: ${path.join(out, "preview.png")} against ${reference}`]);
}

try {
  await makerRun();
} catch (error) {
  record("the maker check ran to its end", false, [String(error?.stack ?? error)]);
}

const outside = requests.filter((url) => !isLoopback(url));
record("every request stays on the loopback address", outside.length === 0 && requests.length > 0,
  [`${requests.length} requests, ${outside.length} not to the loopback address`, ...outside.map((url) => `OUTSIDE: ${url}`)]);
const network = networkVerdict();
record("nothing left the loopback address (the browser's network log)", network.passed, network.lines);

const failed = results.filter((r) => !r.passed).length;
console.log(`maker-check: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
