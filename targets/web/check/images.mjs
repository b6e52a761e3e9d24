// SPDX-License-Identifier: MIT
// Pictures for the page check: reading PNGs, undoing the page's scaling, and
// comparing a DOS frame with the virtual PC's.
import fs from "node:fs";
import pngjs from "pngjs";

const { PNG } = pngjs;

// An RGB picture: width, height and 3 bytes a pixel, rows from the top.
export function readPng(path) {
  return fromPng(PNG.sync.read(fs.readFileSync(path)));
}

export function decodePng(buffer) {
  return fromPng(PNG.sync.read(buffer));
}

function fromPng(png) {
  const rgb = Buffer.alloc(png.width * png.height * 3);
  for (let i = 0, o = 0; o < rgb.length; i += 4, o += 3) {
    rgb[o] = png.data[i];
    rgb[o + 1] = png.data[i + 1];
    rgb[o + 2] = png.data[i + 2];
  }
  return { width: png.width, height: png.height, rgb };
}

export function writePng(path, picture) {
  const png = new PNG({ width: picture.width, height: picture.height });
  for (let i = 0, o = 0; i < picture.rgb.length; i += 3, o += 4) {
    png.data[o] = picture.rgb[i];
    png.data[o + 1] = picture.rgb[i + 1];
    png.data[o + 2] = picture.rgb[i + 2];
    png.data[o + 3] = 255;
  }
  fs.writeFileSync(path, PNG.sync.write(png));
}

// The DOS frame of width x height back from a screenshot of the page, where the
// canvas showed it scaled with nearest-neighbour sampling into the rectangle
// `box` (CSS pixels, device scale 1): each DOS pixel is read at the centre of
// the block it was drawn as.
export function unscale(screenshot, box, width, height) {
  const rgb = Buffer.alloc(width * height * 3);
  const left = Math.round(box.x);
  const top = Math.round(box.y);
  const scaleX = Math.round(box.width) / width;
  const scaleY = Math.round(box.height) / height;
  for (let y = 0; y < height; y++) {
    const sy = top + Math.floor((y + 0.5) * scaleY);
    for (let x = 0; x < width; x++) {
      const sx = left + Math.floor((x + 0.5) * scaleX);
      const from = (sy * screenshot.width + sx) * 3;
      const to = (y * width + x) * 3;
      rgb[to] = screenshot.rgb[from];
      rgb[to + 1] = screenshot.rgb[from + 1];
      rgb[to + 2] = screenshot.rgb[from + 2];
    }
  }
  return { width, height, rgb };
}

// Compares two 80-column text screens cell by cell where the two sides draw
// characters with different fonts (DOSBox's 8-pixel cells against the
// virtual PC's 9-pixel ones, whose ninth column is blank or repeats the eighth
// and is left out). Each cell is reduced to its colours and its shape (the
// pixels not in the cell's most common colour). The screens agree when
//   - every cell shows the same colours on both sides; one cell may differ in
//     the text cursor's scan lines alone (13 and 14 of 16), where each side's
//     cursor blinks in its own phase: there those lines are left out;
//   - the cells correspond one to one: each of the virtual PC's
//     colour-and-shape cells is always drawn as the same page cell, and
//     different ones as different ones (the same text in the same places).
// Which character each cell shows, checkTextScreen makes sure of with the
// page's own font; the shapes the two fonts draw otherwise are counted here.
export function compareTextCells(actual, expected, rows, firstRow, lastRow) {
  const columns = 80;
  const cellHeight = expected.height / rows;
  const cursorLines = [cellHeight - 3, cellHeight - 2];
  const pixelsOf = (picture, row, column) => {
    const cellWidth = picture.width / columns;
    const pixels = [];
    for (let y = row * cellHeight; y < (row + 1) * cellHeight; y++) {
      for (let x = column * cellWidth; x < column * cellWidth + 8; x++) {
        const i = (y * picture.width + x) * 3;
        pixels.push((picture.rgb[i] << 16) | (picture.rgb[i + 1] << 8) | picture.rgb[i + 2]);
      }
    }
    return pixels;
  };
  // The two cells' pixels; when they differ only in the cursor lines, without those lines.
  const cursorFree = (a, b) => {
    const differing = a.map((v, i) => (v !== b[i] ? Math.floor(i / 8) : -1)).filter((line) => line >= 0);
    if (differing.length === 0 || !differing.every((line) => cursorLines.includes(line))) return null;
    const keep = (_, i) => !cursorLines.includes(Math.floor(i / 8));
    return [a.filter(keep), b.filter(keep)];
  };
  const cell = (pixels) => {
    const counts = new Map();
    for (const c of pixels) counts.set(c, (counts.get(c) ?? 0) + 1);
    const background = [...counts.entries()].sort((a, b) => b[1] - a[1] || a[0] - b[0])[0][0];
    const colours = [...counts.keys()].sort((a, b) => a - b).map((c) => c.toString(16).padStart(6, "0")).join("/");
    const shape = pixels.map((c) => (c === background ? "0" : "1")).join("");
    return { colours, shape, key: `${colours}:${shape}` };
  };
  const distance = (a, b) => {
    let d = 0;
    for (let i = 0; i < a.length; i++) d += a[i] !== b[i];
    return d;
  };

  const result = { cells: 0, identical: 0, cursorCells: [], colourMismatches: [], conflicts: [], variants: [] };
  const forward = new Map();
  const backward = new Map();
  const pcShapes = new Set();   // how many shapes the screen has, for the report
  for (let row = firstRow; row <= lastRow; row++) {
    for (let column = 0; column < columns; column++) {
      result.cells++;
      let pagePixels = pixelsOf(actual, row, column);
      let pcPixels = pixelsOf(expected, row, column);
      const withoutCursor = cursorFree(pagePixels, pcPixels);
      if (withoutCursor !== null) {
        result.cursorCells.push(`row ${row} column ${column}`);
        [pagePixels, pcPixels] = withoutCursor;
      }
      const page = cell(pagePixels);
      const pc = cell(pcPixels);
      pcShapes.add(pc.shape);
      if (page.colours !== pc.colours) {
        result.colourMismatches.push(`row ${row} column ${column}: page ${page.colours}, virtual PC ${pc.colours}`);
        continue;
      }
      if (page.shape === pc.shape) result.identical++;
      if (!forward.has(pc.key) && !backward.has(page.key)) {
        forward.set(pc.key, page.key);
        backward.set(page.key, pc.key);
        if (page.shape !== pc.shape) result.variants.push({ row, column, page: page.shape, pc: pc.shape });
      } else if (forward.get(pc.key) !== page.key || backward.get(page.key) !== pc.key) {
        result.conflicts.push(`row ${row} column ${column}: a cell drawn otherwise elsewhere on the same side`);
      }
    }
  }
  if (result.cursorCells.length > 1) {
    result.colourMismatches.push(`${result.cursorCells.length} cells differ in the cursor lines: ${result.cursorCells.join(", ")}`);
  }
  result.appearances = forward.size;
  result.shapes = pcShapes.size;
  result.largestVariantPixels = Math.max(0, ...result.variants.map((v) => distance(v.page, v.pc)));
  return result;
}

// The 16 colours of the VGA's text modes as the DAC's default palette shows
// them (6-bit levels 0, 21, 42 and 63 as 8-bit 00, 55, aa and ff).
export const textColours = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];

// Checks a whole 80x25 text screen, every pixel of every cell, against what
// the VGA draws for the cells of a text screen: each cell's glyph in `font`
// (16 row bytes a character, bit 7 the leftmost pixel) in its attribute's
// colours, blank cells and the space around the end screen included.
// textScreen holds 80 cells of character and attribute a row (text memory's
// layout); its row r is expected on screen row firstScreenRow + r, for
// rowCount rows; the other screen rows are expected as a mode set leaves
// them, spaces in grey on black. A
// 9-pixel cell's ninth column repeats the eighth for the line-drawing
// characters C0h-DFh and is paper otherwise. A blinking cell (attribute bit
// 7) may show its ink or not; one cell may show the blinking cursor, its
// scan lines 13 and 14 in the cell's ink.
export function checkTextScreen(actual, font, textScreen, firstScreenRow, rowCount) {
  const columns = 80;
  const rows = 25;
  const cellWidth = actual.width / columns;
  const cellHeight = 16;
  const cursorLines = [13, 14];
  const result = { cells: 0, wrong: [], cursorCells: [] };
  if (actual.height !== rows * cellHeight || (cellWidth !== 8 && cellWidth !== 9)) {
    result.wrong.push(`a frame of ${actual.width}x${actual.height} is no 80x25 text screen of 8- or 9-pixel cells`);
    return result;
  }
  const colourAt = (x, y) => {
    const i = (y * actual.width + x) * 3;
    return (actual.rgb[i] << 16) | (actual.rgb[i + 1] << 8) | actual.rgb[i + 2];
  };
  const hex = (c) => c.toString(16).padStart(6, "0");
  for (let row = 0; row < rows; row++) {
    const r = row - firstScreenRow;
    for (let column = 0; column < columns; column++) {
      result.cells++;
      const inside = r >= 0 && r < rowCount;
      const code = inside ? textScreen[(r * columns + column) * 2] : 0x20;
      const attribute = inside ? textScreen[(r * columns + column) * 2 + 1] : 0x07;   // as the mode set clears
      const ink = textColours[attribute & 0x0f];
      const paper = textColours[(attribute >> 4) & 0x07];
      const blinks = (attribute & 0x80) !== 0;
      // Per phase (ink shown, ink hidden): the pixels that differ, outside and on the cursor's lines.
      const misses = [{ body: 0, cursor: 0, cursorInk: 0 }, { body: 0, cursor: 0, cursorInk: 0 }];
      let first = null;
      for (let y = 0; y < cellHeight; y++) {
        const bits = font[code * 16 + y];
        for (let x = 0; x < cellWidth; x++) {
          const bit = x < 8 ? (bits >> (7 - x)) & 1 : code >= 0xc0 && code <= 0xdf ? bits & 1 : 0;
          const seen = colourAt(column * cellWidth + x, row * cellHeight + y);
          for (const [phase, inkShown] of [[0, true], [1, false]]) {
            const expected = bit && inkShown ? ink : paper;
            if (seen === expected) continue;
            if (cursorLines.includes(y)) {
              misses[phase].cursor++;
              if (seen === ink) misses[phase].cursorInk++;
            } else {
              misses[phase].body++;
            }
            if (phase === 0 && first === null) first = `(${x},${y}) ${hex(seen)} where ${hex(expected)}`;
          }
        }
      }
      const phases = blinks ? misses : [misses[0]];
      const fits = phases.find((m) => m.body === 0 && m.cursor === 0);
      const withCursor = phases.find((m) => m.body === 0 && m.cursor === m.cursorInk);
      if (fits) continue;
      const where = `row ${row} column ${column}`;
      if (withCursor && result.cursorCells.length === 0) {
        result.cursorCells.push(where);
        continue;
      }
      result.wrong.push(`${where}: not character ${code.toString(16).padStart(2, "0")}h in attribute ` +
        `${attribute.toString(16).padStart(2, "0")}h (${misses[0].body + misses[0].cursor} pixels differ; first ${first})`);
    }
  }
  return result;
}

// Compares two pictures of one size, pixel by pixel, over the rows from
// firstRow to lastRow, skipping pixels for which skip(x, y) is true.
// Returns the counts and the first few differences.
export function compare(actual, expected, { firstRow = 0, lastRow = expected.height - 1, skip = () => false } = {}) {
  const result = { compared: 0, skipped: 0, different: 0, examples: [] };
  if (actual.width !== expected.width || actual.height !== expected.height) {
    result.sizeMismatch = `${actual.width}x${actual.height} against ${expected.width}x${expected.height}`;
    return result;
  }
  for (let y = firstRow; y <= lastRow; y++) {
    for (let x = 0; x < expected.width; x++) {
      if (skip(x, y)) {
        result.skipped++;
        continue;
      }
      result.compared++;
      const i = (y * expected.width + x) * 3;
      if (actual.rgb[i] !== expected.rgb[i] || actual.rgb[i + 1] !== expected.rgb[i + 1] ||
          actual.rgb[i + 2] !== expected.rgb[i + 2]) {
        result.different++;
        if (result.examples.length < 5) {
          const hex = (p) => [...p.rgb.subarray(i, i + 3)].map((v) => v.toString(16).padStart(2, "0")).join("");
          result.examples.push(`(${x},${y}) page ${hex(actual)} virtual PC ${hex(expected)}`);
        }
      }
    }
  }
  return result;
}
