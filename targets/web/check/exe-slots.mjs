// SPDX-License-Identifier: MIT
// The asset slots of a LOADER.EXE (targets/dos/README.md), for the maker
// check: the directory after the mark "LOADER ASSETS 1" and a NUL, 12-byte
// entries (a 4-character tag, the slot's distance from the mark and its
// capacity, both 32-bit little-endian) up to a zero word; and the picture the
// PICT and PALE slots make as the VGA shows it.

const mark = Buffer.from("LOADER ASSETS 1\0", "latin1");
const pictureBytes = 640 * 480;

// {slots: [{tag, offset, capacity}]}, offsets in the file; throws for a file
// without a directory.
export function exeSlots(exe) {
  const at = exe.indexOf(mark);
  if (at < 0) throw new Error("no asset directory in the EXE");
  const slots = [];
  for (let entry = at + mark.length; entry + 4 <= exe.length && exe.readUInt32LE(entry) !== 0; entry += 12) {
    slots.push({ tag: exe.toString("latin1", entry, entry + 4), offset: at + exe.readUInt32LE(entry + 4),
      capacity: exe.readUInt32LE(entry + 8) });
  }
  return { slots };
}

// The 640x480 picture of the PICT and PALE slots as RGB, each 6-bit DAC level
// v shown as (v << 2) | (v >> 4).
export function shownPicture(exe, layout = exeSlots(exe)) {
  const slot = (tag) => {
    const s = layout.slots.find((x) => x.tag === tag);
    if (!s) throw new Error(`no ${tag} slot`);
    return exe.subarray(s.offset, s.offset + s.capacity);
  };
  const indices = slot("PICT").subarray(0, pictureBytes);
  const palette = slot("PALE");
  const rgb = Buffer.alloc(pictureBytes * 3);
  for (let i = 0; i < pictureBytes; i++) {
    for (let c = 0; c < 3; c++) {
      const level = palette[3 * indices[i] + c] & 0x3f;
      rgb[3 * i + c] = (level << 2) | (level >> 4);
    }
  }
  return { width: 640, height: 480, rgb };
}

// How far two shown pictures of one size lie apart, in DAC levels (0-63):
// the mean over every pixel's channels, the share of pixels with a channel
// more than `far` levels off, and the share of pixels identical.
export function pictureDifference(a, b, far) {
  if (a.width !== b.width || a.height !== b.height) throw new Error("pictures of different sizes");
  const pixels = a.width * a.height;
  let sum = 0, farPixels = 0, identical = 0;
  for (let i = 0; i < pixels; i++) {
    let worst = 0;
    for (let c = 0; c < 3; c++) {
      const d = Math.abs((a.rgb[3 * i + c] >> 2) - (b.rgb[3 * i + c] >> 2));
      sum += d;
      worst = Math.max(worst, d);
    }
    if (worst > far) farPixels++;
    if (worst === 0) identical++;
  }
  return { meanLevels: sum / (pixels * 3), farShare: farPixels / pixels, identicalShare: identical / pixels };
}
