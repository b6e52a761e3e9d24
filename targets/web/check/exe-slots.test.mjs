// SPDX-License-Identifier: MIT
// The maker check's reading of an EXE's slots and its picture comparison, on
// a made-up EXE.
import assert from "node:assert/strict";
import test from "node:test";
import { exeSlots, pictureDifference, shownPicture } from "./exe-slots.mjs";

// Some bytes, the mark, a PALE and a PICT entry, the zero word, the slots.
function madeUpExe(paint) {
  const head = Buffer.from("MZ and some code before the directory");
  const mark = Buffer.from("LOADER ASSETS 1\0", "latin1");
  const directory = Buffer.alloc(2 * 12 + 4);
  const paletteFrom = mark.length + directory.length;
  const pictureFrom = paletteFrom + 768;
  directory.write("PALE", 0, "latin1");
  directory.writeUInt32LE(paletteFrom, 4);
  directory.writeUInt32LE(768, 8);
  directory.write("PICT", 12, "latin1");
  directory.writeUInt32LE(pictureFrom, 16);
  directory.writeUInt32LE(640 * 480, 20);
  const palette = Buffer.alloc(768);
  palette.set([63, 0, 0], 3);      // entry 1: bright red
  palette.set([0, 32, 63], 6);     // entry 2
  const picture = Buffer.alloc(640 * 480);
  paint(picture);
  return { exe: Buffer.concat([head, mark, directory, palette, picture]), at: head.length };
}

test("the slots are found where the directory says, and the picture is the VGA's", () => {
  const { exe, at } = madeUpExe((p) => { p[0] = 1; p[641] = 2; });
  const { slots } = exeSlots(exe);
  assert.deepEqual(slots.map((s) => s.tag), ["PALE", "PICT"]);
  assert.equal(slots[0].offset, at + 16 + 28);
  const shown = shownPicture(exe);
  assert.deepEqual([...shown.rgb.subarray(0, 3)], [255, 0, 0]);              // 63 shows as 255
  assert.deepEqual([...shown.rgb.subarray(641 * 3, 642 * 3)], [0, 130, 255]); // 32 as 130
  assert.deepEqual([...shown.rgb.subarray(3, 6)], [0, 0, 0]);
  assert.throws(() => exeSlots(Buffer.from("MZ without a directory")), /no asset directory/);
});

test("the difference counts DAC levels, pixels far off and pixels identical", () => {
  const a = shownPicture(madeUpExe((p) => p.fill(2)).exe);
  const b = shownPicture(madeUpExe((p) => { p.fill(2); p.fill(1, 0, 640 * 48); }).exe);  // a tenth red
  const d = pictureDifference(a, b, 8);
  assert.equal(d.farShare, 0.1);
  assert.equal(d.identicalShare, 0.9);
  assert.ok(Math.abs(d.meanLevels - 0.1 * (63 + 32 + 63) / 3) < 1e-9);
  assert.deepEqual(pictureDifference(a, a, 8), { meanLevels: 0, farShare: 0, identicalShare: 1 });
});
