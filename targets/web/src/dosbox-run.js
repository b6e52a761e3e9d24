// SPDX-License-Identifier: MIT
// Starts DOSBox in a worker of the page's own (dosbox-worker.js, which loads
// the emulators package's wdosbox.js and paces it) and returns the package's
// command interface to it: emulators.backend() over a transport to that
// worker, as the package's own dosboxWorker() makes one for its worker.
//
//   startDosbox(emulators, {
//     module,          the compiled wdosbox.wasm (WebAssembly.Module)
//     script,          the URL of wdosbox.js
//     init,            the package's init entries (configuration, files)
//     canvas,          an OffscreenCanvas the worker draws the frames on, or
//                      undefined: the frames then come through onFrame
//     audioPort,       a MessagePort DOSBox posts its sample blocks to, or
//                      undefined: they then come through onSoundPush
//     textModeLines,   the frame height of a text mode (not drawn while DOSBox boots)
//     onFramesDrawn,   called with the count of frames the worker drew, once a second
//   })
export async function startDosbox(emulators, { module, script, init, canvas, audioPort, textModeLines, onFramesDrawn }) {
  const worker = new Worker("dosbox-worker.js");
  const sessionId = `session-${Date.now()}`;
  let handler = null;
  const early = [];
  const deliver = (name, props) => {
    if (handler === null) early.push({ name, props });
    else handler(name, props);
  };
  worker.onmessage = (event) => {
    const { name, props } = event.data ?? {};
    if (name === "loader-frames") onFramesDrawn?.(props.drawn);
    else if (name !== undefined) deliver(name, props);
  };
  worker.onerror = (event) => deliver("ws-err", { type: event.type, filename: event.filename, message: event.message, sessionId });
  const transport = {
    sessionId,
    sendMessageToServer: (name, props, transfer) => worker.postMessage({ name, props }, transfer ?? []),
    initMessageHandler: (newHandler) => {
      handler = newHandler;
      for (const message of early.splice(0)) handler(message.name, message.props);
    },
    exit: () => worker.terminate(),
    net: null,
  };
  worker.postMessage({ name: "loader-setup", props: { script, canvas, textModeLines } }, canvas ? [canvas] : []);
  worker.postMessage({ name: "wc-install", props: { module, sessionId, audioPort } }, audioPort ? [audioPort] : []);
  return emulators.backend(init, transport);
}
