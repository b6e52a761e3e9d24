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
// and is left out). Each cell of each side is reduced to its appearance: the
// colours it shows (sorted) and which of its pixels have the brighter one.
// The screens agree when every cell shows the same colours on both sides and
// the appearances correspond one to one: each of the virtual PC's glyph
// cells is always drawn as the same page glyph, and different ones as
// different ones (the same text in the same places and colours). Glyphs that
// the two fonts draw differently are counted with their largest difference.
export function compareTextCells(actual, expected, rows, firstRow, lastRow) {
  const columns = 80;
  const cellHeight = expected.height / rows;
  const result = { cells: 0, identical: 0, colourMismatches: [], conflicts: [], fontVariants: 0, largestVariantPixels: 0 };
  const appearance = (picture, row, column) => {
    const cellWidth = picture.width / columns;
    const colours = [];
    const pixels = [];
    for (let y = row * cellHeight; y < (row + 1) * cellHeight; y++) {
      for (let x = column * cellWidth; x < column * cellWidth + 8; x++) {
        const i = (y * picture.width + x) * 3;
        const colour = (picture.rgb[i] << 16) | (picture.rgb[i + 1] << 8) | picture.rgb[i + 2];
        pixels.push(colour);
        if (!colours.includes(colour)) colours.push(colour);
      }
    }
    colours.sort((a, b) => a - b);
    const mask = pixels.map((c) => colours.indexOf(c)).join("");
    return { colours: colours.map((c) => c.toString(16).padStart(6, "0")).join("/"), mask };
  };
  const forward = new Map();
  const backward = new Map();
  for (let row = firstRow; row <= lastRow; row++) {
    for (let column = 0; column < columns; column++) {
      result.cells++;
      const page = appearance(actual, row, column);
      const pc = appearance(expected, row, column);
      if (page.colours !== pc.colours) {
        result.colourMismatches.push(`row ${row} column ${column}: page ${page.colours}, virtual PC ${pc.colours}`);
        continue;
      }
      const pcKey = `${pc.colours}:${pc.mask}`;
      const pageKey = `${page.colours}:${page.mask}`;
      if (page.mask === pc.mask) result.identical++;
      if (!forward.has(pcKey) && !backward.has(pageKey)) {
        forward.set(pcKey, pageKey);
        backward.set(pageKey, pcKey);
        if (page.mask !== pc.mask) {
          result.fontVariants++;
          let differing = 0;
          for (let i = 0; i < page.mask.length; i++) differing += page.mask[i] !== pc.mask[i];
          result.largestVariantPixels = Math.max(result.largestVariantPixels, differing);
        }
      } else if (forward.get(pcKey) !== pageKey || backward.get(pageKey) !== pcKey) {
        result.conflicts.push(`row ${row} column ${column}: a glyph drawn otherwise elsewhere on the same side`);
      }
    }
  }
  result.appearances = forward.size;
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
