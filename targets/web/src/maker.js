// SPDX-License-Identifier: MIT
// The "make your own" page: the visitor's picture, end screen and song go
// through make_loader_exe (the kit in WebAssembly, maker-worker.js) into a
// LOADER.EXE of their own, which the page shows running in the show page's
// DOSBox and offers to download. Nothing is sent anywhere: the files are read
// in the browser, and this page fetches only the kit and the site's own
// LOADER.EXE from its folder.
//
// Pictures are decoded here, by the browser (a PNG excepted: the kit reads it
// with libpng, as natively): no colour profile applied, alpha not
// premultiplied, the EXIF orientation applied, a drawing drawn at the size
// that fits the screen. The kit converts the pixels as make_loader_exe
// converts those of its own decoders.
//
// window.loaderMaker tells a check what happened:
//   phase   "loading" (the kit is on its way), "idle", "making", "made", "refused"
//   status  make_loader_exe's exit status of the last run; said: its lines
//   args    the last command line; exeSize: the EXE's bytes (0 when refused)
//   runs    how many runs finished; times: performance.now() of the last
//           input, the EXE made and the preview's show running.

const pictureFits = { width: 640, height: 480 };
const templateName = "site/LOADER.EXE";   // the site's own, in the kit's file system
const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
// The zones' own options: each takes a file dropped on its zone.
const zoneOptions = ["--picture", "--end-screen", "--song"];
// The options whose file is a picture, which the page decodes unless a PNG.
const pictureOptions = ["--picture", "--cycle-mask"];

const state = {
  phase: "loading", status: null, said: [], args: [], exeSize: 0, runs: 0,
  times: { input: 0, made: 0, previewRunning: 0 }, error: null,
};
window.loaderMaker = state;

const report = document.getElementById("report");
const command = document.getElementById("command");
const makeButton = document.getElementById("make");
const download = document.getElementById("download");
const downloadSong = document.getElementById("download-song");
const nameInput = document.getElementById("exe-name");
const nameProblem = document.getElementById("name-problem");
const preview = document.getElementById("preview");
const previewNote = document.getElementById("preview-note");

// --- The kit, in its worker -------------------------------------------------

const worker = new Worker("maker-worker.js");
const pending = new Map();
let nextId = 1;
worker.onmessage = ({ data }) => {
  const { resolve, reject } = pending.get(data.id);
  pending.delete(data.id);
  if ("error" in data) reject(new Error(data.error));
  else resolve(data.answer);
};
worker.onerror = (event) => {
  event.preventDefault();
  fail(`The kit could not start (${event.message || "its WebAssembly is missing or broken"}); ` +
    "this copy of the page may be incomplete. make_loader_exe on the command line does the same.");
};
function ask(request, transfer = []) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    worker.postMessage({ id, request }, transfer);
  });
}

function fail(message) {
  state.phase = "refused";
  state.error = message;
  report.textContent = message;
  report.className = "problem";
  makeButton.disabled = true;
}

// --- What the visitor gives -------------------------------------------------

const chosen = new Map();      // option -> File, for every option that takes a file
const values = new Map();      // option -> value text, true for a flag, {extension} for a file the kit writes

function zoneOf(option) {
  return document.querySelector(`.drop[data-option="${option}"]`);
}

function choose(option, file) {
  if (file) chosen.set(option, file);
  else chosen.delete(option);
  const zone = zoneOf(option) ?? document.querySelector(`.file-option[data-option="${option}"]`);
  if (zone) {
    zone.querySelector(".chosen").textContent = file ? `${file.name} (${file.size.toLocaleString("en")} bytes)` : "";
    zone.querySelector(".clear").hidden = !file;
    zone.classList.toggle("given", Boolean(file));
    if (!file) zone.querySelector("input[type=file]").value = "";
  }
  changed();
}

for (const option of zoneOptions) {
  const zone = zoneOf(option);
  const input = zone.querySelector("input[type=file]");
  input.addEventListener("change", () => choose(option, input.files[0] ?? null));
  zone.querySelector(".clear").addEventListener("click", () => choose(option, null));
  zone.addEventListener("dragover", (e) => { e.preventDefault(); zone.classList.add("over"); });
  zone.addEventListener("dragleave", () => zone.classList.remove("over"));
  zone.addEventListener("drop", (e) => {
    e.preventDefault();
    e.stopPropagation();
    zone.classList.remove("over");
    const file = e.dataTransfer.files[0];
    if (file) choose(option, file);
  });
}

// A file dropped outside the zones goes where its kind says.
function zoneForFile(file) {
  const name = file.name.toLowerCase();
  if (/\.(mid|midi|kar|cmf)$/.test(name) || file.type === "audio/midi") return "--song";
  if (file.type.startsWith("image/") || /\.(svgz?|avif|heic|tga|tiff?)$/.test(name)) return "--picture";
  return "--end-screen";
}
document.addEventListener("dragover", (e) => e.preventDefault());
document.addEventListener("drop", (e) => {
  e.preventDefault();
  for (const file of e.dataTransfer.files) choose(zoneForFile(file), file);
});

// The kit's other options, as controls made from the kit's own table, so an
// option the kit gains appears here as it is: a flag a box to tick, a value of
// a few words (auto|none) a choice, any other value a field, a file a picker.
function buildOptions(table) {
  const box = document.getElementById("options");
  box.textContent = "";
  for (const option of table) {
    if (zoneOptions.includes(option.name)) continue;
    const row = document.createElement("div");
    row.className = "option";
    const id = `option${option.name}`;
    const label = document.createElement("label");
    label.htmlFor = id;
    label.textContent = option.value ? `${option.name} ${option.value}` : option.name;
    let control;
    if (option.takes === "nothing" || option.output) {
      // A file the kit writes (--save-song FILE.cmf) is offered as a second
      // download, named after the EXE.
      control = document.createElement("input");
      control.type = "checkbox";
      const written = option.output ? { extension: (option.value.match(/\.[A-Za-z0-9]+$/)?.[0] ?? "").toUpperCase() } : true;
      control.addEventListener("change", () => {
        if (control.checked) values.set(option.name, written);
        else values.delete(option.name);
        changed();
      });
      row.append(control, label);
    } else if (option.takes === "file") {
      row.classList.add("file-option");
      row.dataset.option = option.name;
      control = document.createElement("input");
      control.type = "file";
      control.addEventListener("change", () => choose(option.name, control.files[0] ?? null));
      const shown = document.createElement("span");
      shown.className = "chosen";
      const clear = document.createElement("button");
      clear.type = "button";
      clear.className = "clear";
      clear.textContent = "Leave out";
      clear.hidden = true;
      clear.addEventListener("click", () => choose(option.name, null));
      row.append(label, control, shown, clear);
    } else if (/^[a-z0-9]+(\|[a-z0-9]+)+$/.test(option.value)) {
      control = document.createElement("select");
      control.add(new Option("(the kit's default)", ""));
      for (const word of option.value.split("|")) control.add(new Option(word, word));
      control.addEventListener("change", () => {
        if (control.value) values.set(option.name, control.value);
        else values.delete(option.name);
        changed();
      });
      row.append(label, control);
    } else {
      control = document.createElement("input");
      control.placeholder = option.value;
      control.spellcheck = false;
      control.addEventListener("change", () => {
        const text = control.value.trim();
        if (text) values.set(option.name, text);
        else values.delete(option.name);
        changed();
      });
      row.append(label, control);
    }
    control.id = id;
    const help = document.createElement("p");
    help.className = "help";
    help.textContent = option.help;
    row.append(help);
    box.append(row);
  }
}

// --- The name ---------------------------------------------------------------

function exeName() {
  return `${nameInput.value.trim()}.EXE`.toUpperCase();
}

let nameOk = false;
async function checkName() {
  const name = exeName();
  const problem = await ask({ what: "dosName", name });
  nameOk = problem === "";
  nameProblem.textContent = nameOk ? "" : `DOS runs no program named ${name}: it needs ${problem}.`;
  makeButton.textContent = `Make ${name}`;
  download.textContent = `Download ${name}`;
  makeButton.disabled = !nameOk || state.phase === "loading";
  if (nameOk && made) download.download = name;
  return nameOk;
}
nameInput.addEventListener("input", () => checkName());
nameInput.addEventListener("change", () => changed());  // a file named after the EXE takes the new name

// --- Making -----------------------------------------------------------------

let template = null;           // the site's LOADER.EXE
let made = null;               // {url, name} of the last EXE made
let queued = null;
let running = false;

// The command line as make_loader_exe takes it, without the site's template.
function commandLine() {
  const args = [];
  for (const option of zoneOptions) if (chosen.has(option)) args.push(option, fileName(option));
  for (const option of chosen.keys()) if (!zoneOptions.includes(option)) args.push(option, fileName(option));
  for (const [option, value] of values) {
    if (value === true) args.push(option);
    else if (typeof value === "object") args.push(option, exeName().replace(/\.EXE$/, value.extension));
    else args.push(option, value);
  }
  return args;
}

// Each file under its own name; one that another input already has goes into
// a folder named after its option.
function fileName(option) {
  const name = chosen.get(option).name;
  for (const [other, file] of chosen) {
    if (other === option) break;
    if (file.name === name) return `${option.replace(/^--/, "")}/${name}`;
  }
  return name;
}

function quoted(arg) {
  return /^[A-Za-z0-9_./:=@%+-]+$/.test(arg) ? arg : `'${arg.replace(/'/g, "'\\''")}'`;
}

function isPng(bytes) {
  return bytes.length >= 8 && pngSignature.every((b, i) => bytes[i] === b);
}

function loadImage(url) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("load"));
    image.src = url;
  });
}

// The browser's decoding of a picture that is no PNG, for the kit.
async function decodeHere(name, file) {
  const url = URL.createObjectURL(file);
  try {
    let image;
    try {
      image = await loadImage(url);
    } catch {
      return { name, width: 0, height: 0,
        failure: "this browser cannot decode it; convert it to PNG or JPEG, or give it to make_loader_exe, which reads more formats" };
    }
    const isDrawing = file.type === "image/svg+xml" || /\.svgz?$/i.test(file.name);
    let width = image.naturalWidth, height = image.naturalHeight;
    if (isDrawing && (!width || !height)) ({ width, height } = pictureFits);
    if (!isDrawing && !(await ask({ what: "withinCap", width, height }))) {
      return { name, width, height, failure: "too large" };
    }
    const options = { imageOrientation: "from-image", colorSpaceConversion: "none", premultiplyAlpha: "none" };
    let bitmap;
    if (isDrawing) {
      // Drawn at the size it is shown, as the kit draws a drawing natively.
      const scale = Math.min(pictureFits.width / width, pictureFits.height / height);
      bitmap = await createImageBitmap(image, { ...options,
        resizeWidth: Math.max(1, Math.round(width * scale)), resizeHeight: Math.max(1, Math.round(height * scale)),
        resizeQuality: "high" });
    } else {
      bitmap = await createImageBitmap(file, options);
    }
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d", { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data.buffer;
    const shown = { width: bitmap.width, height: bitmap.height };
    bitmap.close();
    return { name, width, height, shown, rgba };
  } catch (e) {
    return { name, width: 0, height: 0, failure: `the browser could not decode it (${e.message})` };
  } finally {
    URL.revokeObjectURL(url);
  }
}

function changed() {
  state.times.input = performance.now();
  if (state.phase === "loading") return;
  make();
}

async function make() {
  if (running) {
    queued = true;
    return;
  }
  if (!(await checkName())) return;
  running = true;
  state.phase = "making";
  makeButton.disabled = true;
  report.className = "";
  report.textContent = "Making...";
  try {
    const args = commandLine();
    const output = exeName();
    const files = [{ name: templateName, bytes: template.slice(0) }];
    const pictures = [];
    for (const [option, file] of chosen) {
      const name = fileName(option);
      const bytes = new Uint8Array(await file.arrayBuffer());
      files.push({ name, bytes: bytes.buffer });
      if (pictureOptions.includes(option) && !isPng(bytes)) pictures.push(await decodeHere(name, file));
    }
    const full = [...args, "--template", templateName, output];
    const transfer = [...files.map((f) => f.bytes), ...pictures.filter((p) => p.rgba).map((p) => p.rgba)];
    const answer = await ask({ what: "make", files, pictures, args: full }, transfer);
    show(answer, args, output);
  } catch (e) {
    fail(`The kit stopped with an error: ${e.message}. Reloading the page may help.`);
  } finally {
    running = false;
    makeButton.disabled = !nameOk;
    if (queued) {
      queued = null;
      make();
    }
  }
}

function show(answer, args, output) {
  state.status = answer.status;
  state.said = answer.said;
  state.args = args;
  state.exeSize = answer.exe.length;
  state.runs++;
  command.textContent = ["make_loader_exe", ...args, output].map(quoted).join(" ");
  report.textContent = "";
  for (const line of answer.said) {
    const span = document.createElement("span");
    span.className = line.error ? "error" : "note";
    span.textContent = `${line.text}\n`;
    report.append(span);
  }
  if (made) URL.revokeObjectURL(made.url);
  if (made?.songUrl) URL.revokeObjectURL(made.songUrl);
  made = null;
  downloadSong.hidden = true;
  if (answer.status === 0 && answer.exe.length > 0) {
    state.phase = "made";
    state.times.made = performance.now();
    const url = URL.createObjectURL(new Blob([answer.exe], { type: "application/x-msdos-program" }));
    made = { url, name: output };
    download.href = url;
    download.download = output;
    download.removeAttribute("aria-disabled");
    const songAt = args.indexOf("--save-song");
    if (songAt >= 0 && answer.song.length > 0) {
      made.songUrl = URL.createObjectURL(new Blob([answer.song], { type: "application/octet-stream" }));
      downloadSong.href = made.songUrl;
      downloadSong.download = args[songAt + 1];
      downloadSong.textContent = `Download ${args[songAt + 1]}`;
      downloadSong.hidden = false;
    }
    showPreview(url);
  } else {
    state.phase = "refused";
    download.removeAttribute("href");
    download.setAttribute("aria-disabled", "true");
    preview.hidden = true;
    preview.src = "about:blank";
    previewNote.textContent = "Nothing to show: the kit refused an input (see above); nothing was made.";
  }
}

// The show page, in a frame, runs the EXE just made at once.
let previewWatch = 0;
function showPreview(url) {
  preview.hidden = false;
  previewNote.textContent = "Your LOADER.EXE in DOSBox. Escape or a click on the picture ends the show.";
  // The real EXE in DOSBox (?dosbox): the preview shows what the download does.
  preview.src = `index.html?exe=${encodeURIComponent(url)}&start=now&dosbox`;
  clearInterval(previewWatch);
  previewWatch = setInterval(() => {
    const page = preview.contentWindow?.loaderPage;
    if (page?.phase === "show") {
      state.times.previewRunning = performance.now();
      clearInterval(previewWatch);
    }
  }, 20);
}

makeButton.addEventListener("click", () => make());
download.addEventListener("click", (e) => { if (!made) e.preventDefault(); });

// --- Start --------------------------------------------------------------------

async function start() {
  if (location.protocol === "file:") {
    fail("This page was opened as a file, and browsers run the kit only in a page a web server sends. " +
      "In the page's folder run \"python3 -m http.server 8000\" and open http://localhost:8000/maker.html " +
      "(scripts/web-preview.sh does both).");
    return;
  }
  try {
    const [table, exe] = await Promise.all([
      ask({ what: "options" }),
      fetch("LOADER.EXE").then((r) => {
        if (!r.ok) throw new Error(`this copy of the page has no LOADER.EXE (${r.status})`);
        return r.arrayBuffer();
      }),
    ]);
    template = exe;
    buildOptions(table);
    state.phase = "idle";
    await checkName();
    if (chosen.size > 0 || values.size > 0) make();
  } catch (e) {
    fail(`The maker could not start: ${e.message}.`);
  }
}
start();
