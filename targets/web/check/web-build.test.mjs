// SPDX-License-Identifier: MIT
// scripts/web-build.sh and web-preview.sh as a user runs them from a folder of
// their own: every relative path is that folder's, names with spaces or a
// leading dash work, and no folder the script did not make is emptied.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import test from "node:test";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const built = fs.existsSync(path.join(root, "targets/web/node_modules/emulators/dist/wdosbox.wasm")) &&
  fs.existsSync(path.join(root, "build/dos/LOADER.EXE"));
const skip = built ? false : "the page's npm packages or the build's LOADER.EXE are missing (scripts/web-build.sh makes both)";

// A user's folder holding `files` (name: contents); the script's run in it.
function userFolder(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "web-build-test-"));
  for (const [name, contents] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), contents);
  }
  return dir;
}
function webBuild(dir, args, webDir) {
  const env = { ...process.env };
  if (webDir !== undefined) env.LOADER_WEB_DIR = webDir;
  return spawnSync("bash", [path.join(root, "scripts/web-build.sh"), ...args], { cwd: dir, env, encoding: "utf8" });
}
// A LOADER.EXE of the build with a text behind it, to tell the copies apart:
// the page's still is made from the assets the EXE carries, so it must be one.
const builtExe = path.join(root, "build/dos/LOADER.EXE");
const exe = (text) => Buffer.concat([fs.readFileSync(builtExe), Buffer.from(text)]);

test("relative paths are the caller's folder's", { skip }, async (t) => {
  const cases = [
    { name: "an EXE name with spaces", exe: "my bbs.EXE" },
    { name: "the user's own build/dos/LOADER.EXE, not the repository's", exe: "build/dos/LOADER.EXE" },
    { name: "an EXE named like an option", exe: "-L.EXE" },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const dir = userFolder({ [c.exe]: exe(c.name) });
      const r = webBuild(dir, [c.exe], "site");
      assert.equal(r.status, 0, r.stderr);
      assert.deepEqual(fs.readFileSync(path.join(dir, "site/LOADER.EXE")), exe(c.name));
      assert.ok(fs.existsSync(path.join(dir, "site/emulators/wdosbox.wasm")));
      assert.deepEqual(fs.readdirSync(dir).sort(), [c.exe.split("/")[0], "site"].sort());
      fs.rmSync(dir, { recursive: true });
    });
  }
});

test("only a folder the script made, or an empty one, is replaced", { skip }, async (t) => {
  await t.test("a folder of the user's is refused and kept", () => {
    const dir = userFolder({ "A.EXE": exe("a"), "mine/precious.txt": "precious" });
    const r = webBuild(dir, ["A.EXE"], "mine");
    assert.equal(r.status, 2);
    assert.match(r.stderr, /mine holds files this script did not put there/);
    assert.deepEqual(fs.readdirSync(path.join(dir, "mine")), ["precious.txt"]);
    assert.deepEqual(fs.readdirSync(dir).sort(), ["A.EXE", "mine"]);
    fs.rmSync(dir, { recursive: true });
  });
  await t.test("an empty folder, then the folder it made, then a site made before the mark", () => {
    const dir = userFolder({ "A.EXE": exe("a"), "B.EXE": exe("b"), "C.EXE": exe("c") });
    fs.mkdirSync(path.join(dir, "site"));
    assert.equal(webBuild(dir, ["A.EXE"], path.join(dir, "site")).status, 0);
    const again = webBuild(dir, ["B.EXE"], "site/");
    assert.equal(again.status, 0, again.stderr);
    assert.deepEqual(fs.readFileSync(path.join(dir, "site/LOADER.EXE")), exe("b"));
    fs.rmSync(path.join(dir, "site/.web-build"));
    const older = webBuild(dir, ["C.EXE"], "site");
    assert.equal(older.status, 0, older.stderr);
    assert.deepEqual(fs.readFileSync(path.join(dir, "site/LOADER.EXE")), exe("c"));
    assert.deepEqual(fs.readdirSync(dir).sort(), ["A.EXE", "B.EXE", "C.EXE", "site"]);
    fs.rmSync(dir, { recursive: true });
  });
});

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

test("web-preview.sh serves the EXE named from the caller's folder", { skip }, async () => {
  const dir = userFolder({ "my bbs.EXE": exe("previewed") });
  const port = await freePort();
  const preview = spawn("bash", [path.join(root, "scripts/web-preview.sh"), "my bbs.EXE"], {
    cwd: dir,
    env: { ...process.env, LOADER_WEB_DIR: "site", LOADER_WEB_PORT: String(port) },
    stdio: "ignore",
    detached: true,
  });
  try {
    let served;
    for (let i = 0; i < 100 && served === undefined; i++) {
      await new Promise((r) => setTimeout(r, 100));
      served = await fetch(`http://127.0.0.1:${port}/LOADER.EXE`).then((r) => r.arrayBuffer(), () => undefined);
    }
    assert.deepEqual(Buffer.from(served), exe("previewed"));
  } finally {
    process.kill(-preview.pid);
    fs.rmSync(dir, { recursive: true });
  }
});
