// SPDX-License-Identifier: MIT
// The show's frames drawn from a worker on the page's canvas (an
// OffscreenCanvas the page handed over), for both machines the page runs:
// DOSBox (dosbox-worker.js) and the virtual PC (pc-worker.js). The worker
// keeps the frame in an ImageData and says which rows changed; they are put
// on the canvas at the display's next frame, all that changed since the last
// in one go. Nothing is drawn before the first graphics mode: while the
// machine boots, its own text screen stays off the page.
"use strict";

self.CanvasFrames = class CanvasFrames {
  constructor(canvas, textModeLines) {
    this.canvas = canvas;
    this.textModeLines = textModeLines;
    this.context = null;
    this.image = null;
    this.drawing = false;
    this.firstRow = Infinity;  // the rows changed since the last draw
    this.lastRow = -1;
    this.scheduled = false;
    this.drawn = 0;            // frames put on the canvas
  }

  // `image` holds the whole frame now; rows firstRow to firstRow + rows - 1
  // changed (all of them when the frame's size did).
  show(image, firstRow, rows) {
    if (this.image === null || image.width !== this.image.width || image.height !== this.image.height) {
      this.canvas.width = image.width;
      this.canvas.height = image.height;
      this.context = this.canvas.getContext("2d", { alpha: false });
      if (image.height !== this.textModeLines) this.drawing = true;
      firstRow = 0;
      rows = image.height;
    }
    this.image = image;
    this.firstRow = Math.min(this.firstRow, firstRow);
    this.lastRow = Math.max(this.lastRow, firstRow + rows - 1);
    if (this.drawing && !this.scheduled) {
      this.scheduled = true;
      requestAnimationFrame(() => this.draw());
    }
  }

  draw() {
    this.scheduled = false;
    if (this.lastRow < this.firstRow) return;
    this.context.putImageData(this.image, 0, 0, 0, this.firstRow, this.image.width, this.lastRow - this.firstRow + 1);
    this.firstRow = Infinity;
    this.lastRow = -1;
    this.drawn++;
  }
};
