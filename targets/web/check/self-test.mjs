// SPDX-License-Identifier: MIT
// The page check's own test: pages with a fault put in, each served as a copy
// of the built site, and the run of the check that must fail on it. A check
// that passes such a page would pass a broken one.
//   node self-test.mjs [the options of page-check.mjs, for the good page] --faults DIR --faults-url URL
//                      --other-exe OTHER.EXE
// DIR is where the faulty sites are made, URL the server that serves DIR.
// Prints one verdict a fault (with what the check said) and "N caught, M
// missed"; exits 1 when a fault was missed.
import fs from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import { PageCheck } from "./checks.mjs";
import { checkOptions, readCheckOptions } from "./page-check.mjs";

// Put in before the page's own scripts: whatever the page connects to the
// speakers goes through a gain of zero first, after any meter the page has.
const muteAtTheEnd = `(() => {
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target === this.context.destination) {
      const silence = this.context.createGain();
      silence.gain.value = 0;
      connect.call(silence, target);
      return connect.call(this, silence, ...rest);
    }
    return connect.call(this, target, ...rest);
  };
})();`;

// Covers text rows of the picture with black once the end screen is there.
const blackOverEndScreen = (firstRow, rows) => `(() => {
  const timer = setInterval(() => {
    if (window.loaderPage?.phase !== "ended") return;
    clearInterval(timer);
    const cover = document.createElement("div");
    cover.style.cssText = "position:absolute;left:0;right:0;background:#000;pointer-events:none;" +
      "top:${(firstRow * 100) / 25}%;height:${(rows * 100) / 25}%";
    document.getElementById("screen").append(cover);
  }, 50);
})();`;

// A page that asks the browser for sound once and never again.
const resumeOnce = `(() => {
  const resume = AudioContext.prototype.resume;
  let asked = false;
  AudioContext.prototype.resume = function () {
    if (asked) return Promise.resolve();
    asked = true;
    return resume.call(this);
  };
})();`;

// Each fault: what is changed in the copy of the site (the EXE, a script put
// first into the page's head, a style put last, a text in one of its files),
// the run and steps of the check, and the check (by the start of its name)
// that must fail.
const faults = (o) => [
  { name: "another EXE than the one built", exe: o.otherExe, run: ["visit", ["exe"]],
    fails: "the EXE the page runs and offers is the one built" },
  { name: "another song (the check told the EXE, so only the sound can tell)", exe: o.otherExe, expectExe: o.otherExe,
    run: ["visit", ["sound"]], fails: "the song reaches the speakers" },
  { name: "the sound muted after the page's last node", script: muteAtTheEnd, run: ["visit", ["sound"]],
    fails: "the song reaches the speakers" },
  { name: "the end screen missing a row", script: blackOverEndScreen(12, 1), run: ["visit", ["end"]],
    fails: "Escape leads to the end screen" },
  { name: "the end screen all black", script: blackOverEndScreen(0, 25), run: ["visit", ["end"]],
    fails: "Escape leads to the end screen" },
  { name: "the picture cut at 900x700", style: "@media (width: 900px) and (height: 700px) { #stage { flex: 0 0 1100px; } }",
    run: ["visit", ["layout"]], fails: "the show at every window size" },
  { name: "the picture cut on a phone", style: "@media (max-width: 400px) { #screen { margin-left: 24px; } }",
    run: ["visit", ["layout"]], fails: "the show at every window size" },
  { name: "sound asked for once: after Escape as the first key it never comes", script: resumeOnce,
    run: ["firstKey", "Escape"], fails: "Escape as the first key" },
  { name: "any press on the picture ending the show, a right-click too",
    patch: { file: "page.js", from: "if (event.button !== 0) return;", to: "if (event.button === undefined) return;" },
    run: ["visit", ["presses"]], fails: "a right or middle click on the picture" },
  { name: "an AudioContext that cannot be made stops the page (no message)",
    patch: { file: "audio.js", from: "        this.fail(e);\n        return;", to: "        throw e;" },
    run: ["problems", ["audio"]], fails: "without audio output" },
  { name: "opened as a file, nothing said",
    patch: { file: "index.html", from: 'if (location.protocol === "file:") {', to: "if (false) {" },
    run: ["problems", ["file"]], fails: "opened as a file" },
];

// A copy of the site with the fault put in; an error when the fault no longer
// fits the page's files.
function faultySite(goodSite, dir, fault) {
  fs.rmSync(dir, { recursive: true, force: true });
  fs.cpSync(goodSite, dir, { recursive: true });
  if (fault.exe) fs.copyFileSync(fault.exe, path.join(dir, "LOADER.EXE"));
  const edit = (file, change) => {
    const at = path.join(dir, file);
    const before = fs.readFileSync(at, "utf8");
    const after = change(before);
    if (after === before) throw new Error(`the fault no longer fits ${file}: update it in targets/web/check/self-test.mjs`);
    fs.writeFileSync(at, after);
  };
  if (fault.script) {
    fs.writeFileSync(path.join(dir, "fault.js"), fault.script);
    edit("index.html", (html) => html.replace("<head>", '<head>\n<script src="fault.js"></script>'));
  }
  if (fault.style) edit("index.html", (html) => html.replace("</head>", `<style>${fault.style}</style>\n</head>`));
  if (fault.patch) edit(fault.patch.file, (text) => text.replace(fault.patch.from, fault.patch.to));
}

const { values } = parseArgs({
  options: { ...checkOptions, faults: { type: "string" }, "faults-url": { type: "string" }, "other-exe": { type: "string" } },
});
const { faults: faultsDir, "faults-url": faultsUrl, "other-exe": otherExe } = values;
for (const name of ["faults", "faults-url", "other-exe"]) delete values[name];
const good = readCheckOptions(values);
if (good === null || !faultsDir || !faultsUrl || !otherExe) {
  console.error("usage: self-test.mjs [page-check.mjs's options] --faults DIR --faults-url URL --other-exe OTHER.EXE");
  process.exit(2);
}

let missed = 0;
const all = faults({ otherExe });
for (const [index, fault] of all.entries()) {
  const slug = `fault-${index + 1}`;
  const dir = path.join(faultsDir, slug);
  const lines = [];
  let caught = false;
  try {
    faultySite(good.site, dir, fault);
    const check = new PageCheck({
      ...good,
      site: dir,
      url: new URL(`${slug}/`, faultsUrl).href,
      fileUrl: `file://${path.resolve(dir, "index.html")}`,
      out: path.join(good.out, "self-test", slug),
      exe: fault.expectExe ?? good.exe,
    }, (line) => lines.push(line));
    const [run, ...args] = fault.run;
    await check.run(run, ...args);
    caught = check.results.some((r) => !r.passed && r.name.startsWith(fault.fails));
    const said = check.results.filter((r) => r.name.startsWith(fault.fails));
    console.log(`${caught ? "PASS" : "FAIL"} the check ${caught ? "fails" : "PASSES"} a page with ${fault.name} (${slug})`);
    const shown = caught ? said.flatMap((r) => [`${r.passed ? "passed" : "failed"}: ${r.name}`, ...r.details]) : lines;
    for (const line of shown) console.log(`     ${line.trimStart()}`);
    if (caught) console.log(`     ${lines.at(-1).trimStart()}`);   // how long the run took
  } catch (error) {
    console.log(`FAIL the self-test could not make a page with ${fault.name}: ${error.message}`);
  }
  if (!caught) missed++;
}
console.log(`web-check self-test: ${all.length - missed} faults caught, ${missed} missed`);
process.exit(missed === 0 ? 0 : 1);
