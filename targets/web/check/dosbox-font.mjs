// SPDX-License-Identifier: MIT
// DOSBox's 8x16 text font, read from the WebAssembly build the page runs: the
// table (256 glyphs of 16 row bytes, the IBM VGA ROM font) lies in the
// module's initial memory, which the data section holds as segments placed at
// constant addresses (long zero runs are left out between them).
import fs from "node:fs";

function readLeb(bytes, at) {
  let value = 0;
  let shift = 0;
  let byte;
  do {
    byte = bytes[at++];
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
  } while (byte & 0x80);
  return [value, at];
}

// The initial linear memory that the module's active data segments make.
function initialMemory(wasm) {
  const dataSection = 11;
  const segments = [];
  let at = 8;   // past the magic and the version
  while (at < wasm.length) {
    const id = wasm[at];
    const [size, body] = readLeb(wasm, at + 1);
    if (id === dataSection) {
      let [count, p] = readLeb(wasm, body);
      for (let i = 0; i < count; i++) {
        let flags;
        [flags, p] = readLeb(wasm, p);
        let address = null;
        if (flags === 0) {
          // An active segment of memory 0 at "i32.const ADDRESS; end". The
          // address is a signed LEB; addresses below 2 GB read the same unsigned.
          if (wasm[p] !== 0x41) throw new Error("a data segment's address is not a constant");
          [address, p] = readLeb(wasm, p + 1);
          p++;   // end
        } else if (flags !== 1) {
          throw new Error(`data segment kind ${flags} is not read here`);
        }
        let length;
        [length, p] = readLeb(wasm, p);
        if (address !== null) segments.push([address, wasm.subarray(p, p + length)]);
        p += length;
      }
    }
    at = body + size;
  }
  const memory = Buffer.alloc(Math.max(...segments.map(([a, s]) => a + s.length)));
  for (const [address, bytes] of segments) bytes.copy(memory, address);
  return memory;
}

// Character 0 (blank) followed by character 1 (the smiling face) of the IBM VGA
// 8x16 font: where the table starts.
const fontStart = Buffer.from("00000000000000000000000000000000" + "00007e81a58181bd9981817e00000000", "hex");
const letterA = Buffer.from("000010386cc6c6fec6c6c6c600000000", "hex");

export function readDosboxFont(wasmPath) {
  const memory = initialMemory(fs.readFileSync(wasmPath));
  const at = memory.indexOf(fontStart);
  if (at < 0 || !memory.subarray(at + 0x41 * 16, at + 0x42 * 16).equals(letterA)) {
    throw new Error(`no IBM VGA 8x16 font table in ${wasmPath}`);
  }
  return memory.subarray(at, at + 256 * 16);
}
