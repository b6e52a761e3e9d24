// SPDX-License-Identifier: MIT
// The kit's side of the maker: make_loader_exe compiled to WebAssembly
// (make_loader_exe.js and .wasm, targets/web/maker), in a worker so that a
// long conversion never stops the page. The page posts requests and gets one
// answer each: {id, answer} or {id, error}.
//   {what: "options"}                the kit's asset options (name, value, takes, output, help)
//   {what: "dosName", name}          what keeps a name from being one DOS runs ("" if nothing)
//   {what: "withinCap", width, height}  whether a picture of that size may be decoded
//   {what: "make", files, pictures, args}
//       files: [{name, bytes}] written under their names (a folder in front
//       keeps two of one name apart), the site's LOADER.EXE among them; pictures: [{name, width, height, shown,
//       rgba} or {name, width, height, failure}], the page's decoding of each
//       picture that is no PNG; args: make_loader_exe's command line.
//       Answers {status, said: [{error, text}], exe, song} (exe empty unless
//       status 0; song the CMF --save-song asked for, else empty).
// Nothing leaves the worker but these answers.
/* global makeLoaderExeModule */
importScripts("make_loader_exe.js");

const kitReady = makeLoaderExeModule();
let runs = 0;

// `text` as a NUL-terminated UTF-8 string in the kit's memory, for `use`.
function withString(kit, text, use) {
  const size = kit.lengthBytesUTF8(text) + 1;
  const at = kit._malloc(size);
  try {
    kit.stringToUTF8(text, at, size);
    return use(at);
  } finally {
    kit._free(at);
  }
}

// Removes a folder of the in-memory file system with all it holds.
function removeTree(fs, path) {
  for (const name of fs.readdir(path)) {
    if (name === "." || name === "..") continue;
    const inside = `${path}/${name}`;
    if (fs.isDir(fs.stat(inside).mode)) removeTree(fs, inside);
    else fs.unlink(inside);
  }
  fs.rmdir(path);
}

function make(kit, { files, pictures, args }) {
  const fs = kit.FS;
  // Each run in a folder of its own, the last one's removed: nothing of it is read again.
  const folder = `/run${++runs}`;
  fs.mkdir(folder);
  fs.chdir(folder);
  if (runs > 1) removeTree(fs, `/run${runs - 1}`);
  for (const file of files) {
    const slash = file.name.lastIndexOf("/");
    if (slash > 0) fs.mkdirTree(`${folder}/${file.name.slice(0, slash)}`);
    fs.writeFile(file.name, new Uint8Array(file.bytes));
  }
  kit._maker_forget_pictures();
  for (const p of pictures) {
    withString(kit, p.name, (name) => {
      if (p.rgba) {
        const at = kit._maker_picture_pixels(name, p.width, p.height, p.shown.width, p.shown.height);
        kit.HEAPU8.set(new Uint8Array(p.rgba), at);
      } else {
        withString(kit, p.failure, (why) => kit._maker_picture_failed(name, p.width, p.height, why));
      }
    });
  }
  const joined = args.map((a) => `${a}\0`).join("");
  const status = withString(kit, joined, (at) => kit._maker_run(at, args.length));
  const said = kit.UTF8ToString(kit._maker_said()).split("\n").filter((line) => line !== "")
    .map((line) => ({ error: line.startsWith("2 "), text: line.slice(2) }));
  const size = kit._maker_exe_size();
  const exe = kit.HEAPU8.slice(kit._maker_exe(), kit._maker_exe() + size);
  const song = kit.HEAPU8.slice(kit._maker_saved_song(), kit._maker_saved_song() + kit._maker_saved_song_size());
  return { status, said, exe, song };
}

function handle(kit, request) {
  switch (request.what) {
    case "options": return JSON.parse(kit.UTF8ToString(kit._maker_options()));
    case "dosName": return withString(kit, request.name, (at) => kit.UTF8ToString(kit._maker_dos_name_problem(at)));
    case "withinCap": return kit._maker_picture_within_cap(request.width, request.height) === 1;
    case "make": return make(kit, request);
    default: throw new Error(`no request "${request.what}"`);
  }
}

onmessage = async (event) => {
  const { id, request } = event.data;
  try {
    const kit = await kitReady;
    const answer = handle(kit, request);
    postMessage({ id, answer }, answer?.exe ? [answer.exe.buffer, answer.song.buffer] : []);
  } catch (e) {
    postMessage({ id, error: String(e?.message ?? e) });
  }
};
