// SPDX-License-Identifier: MIT
// One show plays at a time: a hidden tab pauses its show and sound, and comes
// back playing when it is shown again; a tab that starts or resumes its show
// tells the page's other tabs (BroadcastChannel, same origin), which pause.
// onHold(reason) is told "hidden", "other tab" or null (play on).

export class TabGuard {
  constructor(onHold) {
    this.onHold = onHold;
    this.active = false;   // a show runs in this tab (not paused by the visitor)
    this.reason = null;
    this.channel = typeof BroadcastChannel === "function" ? new BroadcastChannel("loader-page") : null;
    this.channel?.addEventListener("message", (event) => {
      if (event.data === "playing" && this.active && this.reason === null) this.hold("other tab");
    });
    document.addEventListener("visibilitychange", () => {
      if (!this.active) return;
      if (document.visibilityState === "hidden") this.hold("hidden");
      else this.play();
    });
  }

  hold(reason) {
    this.reason = reason;
    this.onHold(reason);
  }

  // This tab's show starts or plays on (a gesture, or the tab shown again).
  play() {
    this.active = true;
    if (document.visibilityState === "hidden") {
      this.hold("hidden");
      return;
    }
    this.channel?.postMessage("playing");
    if (this.reason !== null) {
      this.reason = null;
      this.onHold(null);
    }
  }

  // The show is over (ended or restarting): nothing to pause.
  stop() {
    this.active = false;
    this.reason = null;
  }
}
