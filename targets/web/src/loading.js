// SPDX-License-Identifier: MIT
// Fetches what the show needs as soon as the page opens (the program, and the
// PC's WebAssembly, its script and, for DOSBox, its configuration:
// machines.js), counting the bytes as they arrive, and compiles the PC while
// the visitor looks at the start screen. Each file is fetched once: the PC's
// workers get the compiled module and the script from memory.

// An error whose message is for the visitor (the page shows it as it is).
export class VisitorError extends Error {}

async function fetchCounted(name, onBytes) {
  let response;
  try {
    response = await fetch(name);
  } catch (e) {
    throw new VisitorError(`The page could not fetch ${name} from its server (${e.message}). Check the connection and reload the page.`);
  }
  if (!response.ok) {
    throw new VisitorError(`This copy of the page is incomplete: its server has no ${name} (${response.status} ${response.statusText}). ` +
      "Whoever put it online should copy the whole folder the page was built into.");
  }
  const declared = Number(response.headers.get("Content-Length"));
  // A compressed response declares its compressed length; the count is then
  // of the bytes after decompression, and the total follows them.
  const encoded = (response.headers.get("Content-Encoding") ?? "identity") !== "identity";
  onBytes(0, encoded || !declared ? 0 : declared);
  const reader = response.body.getReader();
  const parts = [];
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    received += value.length;
    onBytes(received, encoded || !declared ? received : Math.max(declared, received));
  }
  const bytes = new Uint8Array(received);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// Fetches every file (the program from exeName, the machine's files);
// onProgress(loaded, total) is called as bytes arrive (total grows while a
// file's length is not yet known). Resolves to the program's bytes, the
// machine compiled, its script's bytes and, for DOSBox, the configuration's
// text.
export async function loadFiles(exeName, machine, onProgress) {
  if (typeof WebAssembly !== "object" || typeof WebAssembly.compile !== "function") {
    throw new VisitorError(`This browser cannot run WebAssembly, which ${machine.name} needs: ` +
      "use a current Firefox, Chrome, Edge or Safari, or turn WebAssembly back on in its settings.");
  }
  const counts = {};
  const report = () => {
    let loaded = 0;
    let total = 0;
    for (const { loaded: l, total: t } of Object.values(counts)) {
      loaded += l;
      total += t;
    }
    onProgress(loaded, total);
  };
  const files = { exe: exeName, ...machine.files };
  const fetchOne = (key) => fetchCounted(files[key], (loaded, total) => {
    counts[key] = { loaded, total };
    report();
  });
  const keys = Object.keys(files);
  const fetched = Object.fromEntries((await Promise.all(keys.map(fetchOne))).map((bytes, i) => [keys[i], bytes]));
  const { exe, conf, wasm, script } = fetched;
  if (!(exe[0] === 0x4d && exe[1] === 0x5a)) {
    throw new VisitorError(`${exeName} on this server is not a DOS program (it does not start with "MZ"). ` +
      "Whoever put the page online should copy the built folder again.");
  }
  let module;
  try {
    module = await WebAssembly.compile(wasm);
  } catch (e) {
    throw new VisitorError(`${files.wasm} on this server is damaged or is not ${machine.name} (${e.message}). ` +
      "Reload the page; if that does not help, whoever put it online should copy the built folder again.");
  }
  return { exe, conf: conf === undefined ? null : new TextDecoder().decode(conf), module, script };
}
