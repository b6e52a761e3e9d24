// SPDX-License-Identifier: MIT
// The start screen over the picture, as the archives show a DOS program: a
// still of the program's own picture (made when the page was built, by our
// virtual PC), the board's name and a play button, which is ready once
// DOSBox and the program have arrived; meanwhile it shows how many bytes have.
// An error that keeps the show from starting takes the button's place.

function kilobytes(bytes) {
  return `${Math.round(bytes / 1024).toLocaleString("en")} KB`;
}

export class Overlay {
  constructor(root) {
    this.root = root;
    this.play = root.querySelector("#play");
    this.bar = root.querySelector("#progress");
    this.note = root.querySelector("#overlay-note");
  }

  progress(loaded, total) {
    this.bar.max = Math.max(total, 1);
    this.bar.value = loaded;
    const text = `${kilobytes(loaded)} of ${total > loaded ? kilobytes(total) : kilobytes(loaded)}`;
    this.bar.textContent = text;
    this.play.textContent = `Loading ${text}`;
  }

  ready() {
    this.bar.hidden = true;
    this.play.disabled = false;
    this.play.textContent = "Play";
    this.note.textContent = "Press any key or click to start, with sound.";
  }

  // A start asked for before everything arrived: the show begins once it has.
  waiting() {
    this.note.textContent = "Starting as soon as everything has arrived.";
  }

  starting() {
    this.root.classList.add("starting");
    this.play.disabled = true;
  }

  hide() {
    this.root.hidden = true;
  }

  error(message) {
    this.root.hidden = false;
    this.root.classList.remove("starting");
    this.root.classList.add("failed");
    this.play.hidden = true;
    this.bar.hidden = true;
    this.note.textContent = message;
  }
}
