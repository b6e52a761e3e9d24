// SPDX-License-Identifier: MIT
// The two PCs the page can run the show on, and what each needs from the
// page's folder:
//   "virtual-pc"  this project's own virtual PC, the machine and the program
//                 with the OPL2's synthesis in WebAssembly (pc-worker.js): the
//                 show as the loader's window shows it, for a third of the
//                 CPU DOSBox takes (README's Speed table); it takes the
//                 picture, end screen and song from the LOADER.EXE's slots;
//   "dosbox"      DOSBox in WebAssembly (the emulators package, dosbox-worker.js)
//                 running the LOADER.EXE itself, as the scene's archives show
//                 a DOS program.
// The page runs the virtual PC where it was built with it (index.html says so
// in its loader-machine meta tag) and the browser lets a worker draw on the
// canvas; DOSBox with ?dosbox in the address, and elsewhere.
export const machines = {
  "virtual-pc": {
    name: "the virtual PC",
    files: { wasm: "loader_pc.wasm", script: "loader_pc.js" },
    sampleRateHz: 49716,   // the OPL2's own rate, 3,579,545 Hz / 72
  },
  dosbox: {
    name: "DOSBox",
    files: { conf: "dosbox.conf", wasm: "emulators/wdosbox.wasm", script: "emulators/wdosbox.js" },
    sampleRateHz: 44100,   // the [mixer] rate of dosbox.conf
  },
};

export function chooseMachine(address) {
  const built = document.querySelector('meta[name="loader-machine"]')?.content;
  const drawsInWorker = typeof HTMLCanvasElement.prototype.transferControlToOffscreen === "function";
  const key = built === "virtual-pc" && drawsInWorker && !address.has("dosbox") ? "virtual-pc" : "dosbox";
  return { key, ...machines[key] };
}
