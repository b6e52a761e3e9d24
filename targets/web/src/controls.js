// SPDX-License-Identifier: MIT
// The controls below the picture: full screen (button and F), mute (button
// and M), restart without reloading, turning on sound the browser held, and
// the download of the EXE (a plain link). Keys reach the controls only while
// nothing else wants them: the page passes the show nothing but Escape.

export class Controls {
  constructor(root, stage, actions) {
    this.stage = stage;
    this.actions = actions;   // { mute(on), restart(), soundOn() }
    this.fullScreenButton = root.querySelector("#fullscreen");
    this.muteButton = root.querySelector("#mute");
    this.restartButton = root.querySelector("#restart");
    this.soundButton = root.querySelector("#sound-on");
    this.fullScreenButton.addEventListener("click", () => this.toggleFullScreen());
    this.muteButton.addEventListener("click", () => this.toggleMute());
    this.restartButton.addEventListener("click", () => actions.restart());
    this.soundButton.addEventListener("click", () => actions.soundOn());
    if (!document.fullscreenEnabled) this.fullScreenButton.hidden = true;
    document.addEventListener("fullscreenchange", () => {
      const on = document.fullscreenElement !== null;
      this.fullScreenButton.setAttribute("aria-pressed", String(on));
      this.fullScreenButton.textContent = on ? "Leave full screen (F)" : "Full screen (F)";
    });
  }

  // A key for a control; true when it was one.
  key(event) {
    if (event.repeat) return false;
    if (event.code === "KeyF") {
      this.toggleFullScreen();
      return true;
    }
    if (event.code === "KeyM") {
      this.toggleMute();
      return true;
    }
    return false;
  }

  toggleFullScreen() {
    if (!document.fullscreenEnabled) return;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else this.stage.requestFullscreen({ navigationUI: "hide" }).catch(() => {});
  }

  toggleMute() {
    const muted = this.muteButton.getAttribute("aria-pressed") !== "true";
    this.muteButton.setAttribute("aria-pressed", String(muted));
    this.muteButton.textContent = muted ? "Unmute (M)" : "Mute (M)";
    this.actions.mute(muted);
  }

  // What the controls offer in each phase of the page.
  show({ canRestart, soundBlocked, soundUnavailable }) {
    this.restartButton.disabled = !canRestart;
    this.soundButton.hidden = !soundBlocked;
    this.muteButton.disabled = soundUnavailable;
  }
}
