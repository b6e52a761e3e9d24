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
// Which character each cell shows, checkGlyphs makes sure of with the page's
// own font; the shapes the two fonts draw otherwise are counted here.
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

// Checks that rows of a text screen show, cell by cell, exactly the glyph of a
// given character in one ink and one paper colour. textScreen holds 80
// cells of character and attribute a row (text memory's layout); its row r is
// expected on screen row firstScreenRow + r, for rowCount rows. font holds 16
// row bytes a character, bit 7 the leftmost pixel; only a cell's first 8
// columns are looked at.
export function checkGlyphs(actual, font, textScreen, firstScreenRow, rowCount) {
  const columns = 80;
  const cellWidth = actual.width / columns;
  const result = { cells: 0, wrong: [] };
  for (let r = 0; r < rowCount; r++) {
    const row = firstScreenRow + r;
    for (let column = 0; column < columns; column++) {
      result.cells++;
      const code = textScreen[(r * columns + column) * 2];
      const ink = new Set();
      const paper = new Set();
      for (let y = 0; y < 16; y++) {
        for (let x = 0; x < 8; x++) {
          const i = ((row * 16 + y) * actual.width + column * cellWidth + x) * 3;
          const colour = (actual.rgb[i] << 16) | (actual.rgb[i + 1] << 8) | actual.rgb[i + 2];
          ((font[code * 16 + y] >> (7 - x)) & 1 ? ink : paper).add(colour);
        }
      }
      if (ink.size > 1 || paper.size > 1) {
        result.wrong.push(`row ${row} column ${column}: not character ${code.toString(16).padStart(2, "0")}h ` +
          `(${ink.size} colours where it has ink, ${paper.size} where it has none)`);
      }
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
