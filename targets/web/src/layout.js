// SPDX-License-Identifier: MIT
// Fits the picture into the stage, the page's area above its controls. The
// box is 4:3 (every DOS mode of the show fills it: 640x480, and the text
// modes' 400 lines stretched as a monitor shows them), placed on whole device
// pixels. It is a whole multiple of 640x480 device pixels whenever one fits
// that is at least two thirds of the largest box that fits; otherwise (a phone
// held upright, a small window) it is the largest box, drawn by nearest
// neighbour, and smoothed where it has fewer pixels than the frame, where
// nearest neighbour would drop whole columns of letters. It is fitted again
// whenever the stage changes size (the window, the controls wrapping, a
// message below it, full screen) or the device pixel ratio changes (zoom).
// A classic script, not a module, so that it fits the page opened as a file
// too, where browsers run no modules: the page says there why it cannot run.
(() => {
const boxWidth = 640;
const boxHeight = 480;

class Layout {
  constructor(stage, screen, pictureIds) {
    this.stage = stage;
    this.screen = screen;
    // The elements showing a DOS frame, the canvas and the still, by id: the
    // page puts a fresh canvas in the old one's place for each DOSBox.
    this.pictureIds = pictureIds;
    this.frameWidth = boxWidth;
    this.fit = this.fit.bind(this);
    new ResizeObserver(this.fit).observe(stage);
    window.addEventListener("resize", this.fit);
    this.watchPixelRatio();
    this.fit();
  }

  watchPixelRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
    query.addEventListener("change", () => {
      this.fit();
      this.watchPixelRatio();
    }, { once: true });
  }

  // The frame's width in DOS pixels (640 or 720 columns of text, 640 of graphics).
  setFrameWidth(width) {
    this.frameWidth = width;
    this.fit();
  }

  fit() {
    const ratio = window.devicePixelRatio || 1;
    const area = this.stage.getBoundingClientRect();
    // The stage in whole device pixels.
    const left = Math.ceil(area.left * ratio);
    const top = Math.ceil(area.top * ratio);
    const width = Math.floor(area.right * ratio) - left;
    const height = Math.floor(area.bottom * ratio) - top;
    if (width <= 0 || height <= 0) return;
    const largest = Math.min(width / boxWidth, height / boxHeight);
    const whole = Math.floor(largest);
    let scale = whole >= 1 && whole >= largest * 2 / 3 ? whole : largest;
    let w = Math.floor(boxWidth * scale);
    let h = Math.floor(w * boxHeight / boxWidth);
    if (h > height) {
      h = height;
      w = Math.floor(h * boxWidth / boxHeight);
    }
    const x = left + Math.floor((width - w) / 2);
    const y = top + Math.floor((height - h) / 2);
    const style = this.screen.style;
    style.left = `${x / ratio - area.left}px`;
    style.top = `${y / ratio - area.top}px`;
    style.width = `${w / ratio}px`;
    style.height = `${h / ratio}px`;
    const shrunk = w < this.frameWidth;
    for (const id of this.pictureIds) document.getElementById(id)?.classList.toggle("shrunk", shrunk);
    this.box = { x, y, width: w, height: h, ratio, whole: scale === whole };
  }
}

window.pageLayout = new Layout(document.getElementById("stage"), document.getElementById("screen"), ["display", "still"]);
})();
