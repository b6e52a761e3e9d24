// SPDX-License-Identifier: MIT
// The page check's picture logic on small made-up screens: undoing a
// nearest-neighbour scaling at a fractional place and scale, and the text
// screen comparison across two fonts.
import assert from "node:assert/strict";
import test from "node:test";
import { readDosboxFont } from "./dosbox-font.mjs";
import { checkTextScreen, compare, compareTextCells, unscale } from "./images.mjs";

function picture(width, height, colourAt) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const c = colourAt(x, y);
      rgb.set([c >> 16, (c >> 8) & 0xff, c & 0xff], (y * width + x) * 3);
    }
  }
  return { width, height, rgb };
}

test("unscale reads back every DOS pixel of a nearest-neighbour scaled frame", async (t) => {
  const frame = picture(7, 5, (x, y) => (x * 37 + y * 91) * 0x010203 & 0xffffff);
  for (const box of [
    { x: 0, y: 0, width: 7, height: 5 },           // unscaled
    { x: 3, y: 2, width: 14, height: 10 },         // doubled
    { x: 0, y: 39.3, width: 10.9, height: 7.8 },   // fractional place and scale, rounded as the browser lays out
    { x: 5, y: 1, width: 23, height: 9 },          // unequal scales across and down
  ]) {
    await t.test(JSON.stringify(box), () => {
      const [left, top, w, h] = [Math.round(box.x), Math.round(box.y), Math.round(box.width), Math.round(box.height)];
      // What the browser draws: each screen pixel takes the frame pixel under its centre.
      const screen = picture(left + w + 3, top + h + 2, (sx, sy) => {
        const [dx, dy] = [sx - left, sy - top];
        if (dx < 0 || dy < 0 || dx >= w || dy >= h) return 0xabcdef;
        const [fx, fy] = [Math.floor((dx + 0.5) * 7 / w), Math.floor((dy + 0.5) * 5 / h)];
        const i = (fy * 7 + fx) * 3;
        return (frame.rgb[i] << 16) | (frame.rgb[i + 1] << 8) | frame.rgb[i + 2];
      });
      assert.deepEqual(unscale(screen, box, 7, 5).rgb, frame.rgb);
    });
  }
});

test("compare counts differences and leaves out the skipped pixels", () => {
  const a = picture(4, 2, () => 0x102030);
  const b = picture(4, 2, (x, y) => (x === 1 && y === 0) || (x === 3 && y === 1) ? 0x102031 : 0x102030);
  const all = compare(a, b);
  assert.equal(all.compared, 8);
  assert.equal(all.different, 2);
  assert.match(all.examples[0], /\(1,0\) page 102030 virtual PC 102031/);
  const skipped = compare(a, b, { skip: (x, y) => x === 3 && y === 1 });
  assert.deepEqual([skipped.compared, skipped.skipped, skipped.different], [7, 1, 1]);
  assert.match(compare(a, picture(4, 3, () => 0)).sizeMismatch, /4x2 against 4x3/);
});

// Two made-up 80x25 text screens: the page's with 8-pixel cells, the virtual
// PC's with 9-pixel ones. Glyphs are 16 rows of 8 bits; cells not given are blank.
const glyphs = {
  A: [0x00, 0x00, 0x10, 0x38, 0x6c, 0xc6, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6, 0xc6, 0x00, 0x00, 0x00, 0x00],
  C: [0x00, 0x00, 0x3c, 0x66, 0xc2, 0xc0, 0xc0, 0xc0, 0xc0, 0xc2, 0x66, 0x3c, 0x00, 0x00, 0x00, 0x00],
  zeroPage: [0x00, 0x00, 0x38, 0x6c, 0xc6, 0xc6, 0xd6, 0xd6, 0xc6, 0xc6, 0x6c, 0x38, 0x00, 0x00, 0x00, 0x00],
  zeroPc: [0x00, 0x00, 0x3c, 0x66, 0xc3, 0xc3, 0xdb, 0xdb, 0xc3, 0xc3, 0x66, 0x3c, 0x00, 0x00, 0x00, 0x00],
};
function textScreen(cellWidth, cells) {
  return picture(80 * cellWidth, 400, (x, y) => {
    const column = Math.floor(x / cellWidth);
    const row = Math.floor(y / 16);
    const cell = cells[`${row},${column}`];
    if (!cell) return 0x000000;
    const bit = x % cellWidth;
    const on = bit < 8 && (cell.glyph[y % 16] >> (7 - bit)) & 1;
    return on ? cell.ink : cell.paper;
  });
}
const magenta = { ink: 0xff55ff, paper: 0x000000 };
const grey = { ink: 0xaaaaaa, paper: 0x000000 };
const cursor = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0];   // scan lines 13 and 14
const baseCells = (zero) => ({
  "1,0": { glyph: glyphs.C, ...magenta }, "1,1": { glyph: glyphs.A, ...magenta },
  "2,5": { glyph: zero, ...magenta }, "3,7": { glyph: zero, ...magenta },
});

test("text screens: same text and colours pass across the two fonts; each kind of fault is named", async (t) => {
  const cases = [
    { name: "the same screen", page: baseCells(glyphs.zeroPage), pass: true },
    { name: "another colour in one cell", page: { ...baseCells(glyphs.zeroPage), "1,1": { glyph: glyphs.A, ink: 0x55ffff, paper: 0 } },
      fault: "colourMismatches" },
    { name: "one of two zeros drawn like the virtual PC's", page: { ...baseCells(glyphs.zeroPage), "3,7": { glyph: glyphs.zeroPc, ...magenta } },
      fault: "conflicts" },
    { name: "one of two letters drawn as the other", page: { ...baseCells(glyphs.zeroPage), "4,0": { glyph: glyphs.A, ...magenta }, "4,1": { glyph: glyphs.A, ...magenta } },
      pc: { "4,0": { glyph: glyphs.A, ...magenta }, "4,1": { glyph: glyphs.C, ...magenta } }, fault: "conflicts" },
    { name: "a letter missing", page: { ...baseCells(glyphs.zeroPage), "1,1": undefined }, fault: "colourMismatches" },
    { name: "the cursor shown on one side", page: { ...baseCells(glyphs.zeroPage), "0,0": { glyph: cursor, ...grey } }, pass: true, cursor: true },
    { name: "the cursor's lines in two cells", page: { ...baseCells(glyphs.zeroPage), "0,0": { glyph: cursor, ...grey }, "0,1": { glyph: cursor, ...grey } },
      fault: "colourMismatches" },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const pc = textScreen(9, { ...baseCells(glyphs.zeroPc), ...c.pc });
      const result = compareTextCells(textScreen(8, c.page), pc, 25, 0, 22);
      const faults = { colourMismatches: result.colourMismatches.length, conflicts: result.conflicts.length };
      if (c.pass) {
        assert.deepEqual(faults, { colourMismatches: 0, conflicts: 0 });
        assert.equal(result.cells, 80 * 23);
        assert.equal(result.variants.length, 1);   // the zero, drawn otherwise by the two fonts
        assert.equal(result.identical, 80 * 23 - 2);
        assert.equal(result.cursorCells.length, c.cursor ? 1 : 0);
      } else {
        assert.ok(faults[c.fault] > 0, `${c.fault} expected, got ${JSON.stringify(faults)}`);
      }
    });
  }
});

test("text screen check: every cell is its character's glyph in its attribute's colours, blank ones too", async (t) => {
  const font = Buffer.alloc(256 * 16);
  for (const [code, glyph] of [[0x41, glyphs.A], [0x43, glyphs.C], [0x30, glyphs.zeroPage]]) font.set(glyph, code * 16);
  // The end screen's row 0 holds "CA0" from column 0 (magenta, magenta, blinking
  // grey) and spaces, its row 1 "C" and spaces in white on blue; shown from screen row 2.
  const endScreen = Buffer.alloc(2 * 80 * 2);
  for (let i = 0; i < 160; i++) endScreen.set([0x20, i < 80 ? 0x07 : 0x1f], i * 2);
  [[0, 0x43, 0x0d], [1, 0x41, 0x0d], [2, 0x30, 0x87], [80, 0x43, 0x1f]].forEach(([cell, code, attribute]) => {
    endScreen.set([code, attribute], cell * 2);
  });
  const white = { ink: 0xffffff, paper: 0x0000aa };
  const shown = { "2,0": { glyph: glyphs.C, ...magenta }, "2,1": { glyph: glyphs.A, ...magenta },
    "2,2": { glyph: glyphs.zeroPage, ...grey }, "3,0": { glyph: glyphs.C, ...white } };
  for (let c = 1; c < 80; c++) shown[`3,${c}`] = { glyph: [], ...white };
  const rowOf = (row, cells) => Object.fromEntries(Object.entries(cells).filter(([key]) => key.startsWith(`${row},`)));
  const cases = [
    { name: "the end screen as it is", page: shown, wrong: [] },
    { name: "in 9-pixel cells", page: shown, cellWidth: 9, wrong: [] },
    { name: "the blinking zero in its dark phase", page: { ...shown, "2,2": { glyph: glyphs.zeroPage, ink: 0, paper: 0 } }, wrong: [] },
    { name: "the cursor over one blank cell", page: { ...shown, "24,0": { glyph: cursor, ...grey } }, wrong: [], cursor: ["row 24 column 0"] },
    { name: "two letters swapped", page: { ...shown, "2,0": shown["2,1"], "2,1": shown["2,0"] }, wrong: ["row 2 column 0", "row 2 column 1"] },
    { name: "the other font's zero", page: { ...shown, "2,2": { glyph: glyphs.zeroPc, ...grey } }, wrong: ["row 2 column 2"] },
    { name: "a stray pixel in a blank cell", page: { ...shown, "3,5": { glyph: [0, 0, 0, 0, 8], ...grey } }, wrong: ["row 3 column 5"] },
    { name: "a letter in inverse colours", page: { ...shown, "2,1": { glyph: glyphs.A, ink: 0, paper: 0xff55ff } }, wrong: ["row 2 column 1"] },
    { name: "a letter in another ink", page: { ...shown, "2,1": { glyph: glyphs.A, ink: 0x55ffff, paper: 0 } }, wrong: ["row 2 column 1"] },
    { name: "the blue row missing", page: rowOf(2, shown), wrong: Array.from({ length: 80 }, (_, c) => `row 3 column ${c}`) },
    { name: "the screen all black", page: {}, wrong: ["row 2 column 0", "row 2 column 1", ...Array.from({ length: 80 }, (_, c) => `row 3 column ${c}`)] },
    { name: "the cursor's lines in two cells", page: { ...shown, "24,0": { glyph: cursor, ...grey }, "24,1": { glyph: cursor, ...grey } },
      wrong: ["row 24 column 1"], cursor: ["row 24 column 0"] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const result = checkTextScreen(textScreen(c.cellWidth ?? 8, c.page), font, endScreen, 2, 2);
      assert.equal(result.cells, 2000);
      assert.deepEqual(result.wrong.map((w) => w.split(":")[0]), c.wrong);
      assert.deepEqual(result.cursorCells, c.cursor ?? []);
    });
  }
  assert.match(checkTextScreen(picture(640, 480, () => 0), font, endScreen, 2, 2).wrong[0], /no 80x25 text screen/);
});

test("the font read from the page's DOSBox has a blank space, a full block and the letter H", () => {
  const font = readDosboxFont(new URL("../node_modules/emulators/dist/wdosbox.wasm", import.meta.url));
  assert.equal(font.length, 4096);
  assert.deepEqual([...font.subarray(0x20 * 16, 0x21 * 16)], new Array(16).fill(0));
  assert.deepEqual([...font.subarray(0xdb * 16, 0xdc * 16)], new Array(16).fill(0xff));
  assert.deepEqual([...font.subarray(0x48 * 16, 0x49 * 16)],
    [0, 0, 0xc6, 0xc6, 0xc6, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0, 0, 0, 0]);
});
