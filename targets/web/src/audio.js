// SPDX-License-Identifier: MIT
// The page's speaker: the PC's mono sample blocks into Web Audio, at the PC's
// own rate, through a gain that mutes, to the output. Browsers let sound start only in answer to
// a user's gesture (a click, a tap, most keys; not Escape, and in some
// browsers not a lone modifier), so the speaker says when it is blocked and
// is turned on by the next gesture.
//
// state: "off"          not started yet;
//        "running"      sound reaches the output;
//        "blocked"      the browser holds the sound until a gesture counts;
//        "paused"       held by the page (a hidden tab, another tab playing);
//        "unavailable"  this browser gives the page no audio output.
import { Loudness } from "./loudness.js";
import { SampleQueue } from "./sample-queue.js";

export class Speaker {
  // For sound at sampleRateHz (machines.js); onChange(speaker) when its state
  // changes; onSound({ windows, gaps, gapSamples }) with the loudness of what
  // it played (10 ms RMS windows) and the gaps it heard (sample-queue.js), a
  // few times a second.
  constructor(sampleRateHz, onChange, onSound) {
    this.sampleRateHz = sampleRateHz;
    this.onChange = onChange;
    this.onSound = onSound;
    this.state = "off";
    this.feed = "none";       // "worklet", or "script processor" outside a secure context
    this.problem = null;      // why the sound is unavailable, for the visitor
    this.muted = false;
    this.held = false;        // paused by the page
    this.ctx = null;
    this.gain = null;
    this.feedReady = null;    // the feed being connected
    this.feedNode = null;     // the AudioWorklet's node
    this.playBlock = null;    // the ScriptProcessorNode's intake
  }

  // Call from inside a gesture's handler: makes the audio graph (the first
  // time) and asks the browser to start it.
  start() {
    if (this.state === "unavailable") return;
    if (this.ctx === null) {
      try {
        const Context = window.AudioContext ?? window.webkitAudioContext;
        if (typeof Context !== "function") throw new Error("this browser has no Web Audio");
        this.ctx = new Context({ sampleRate: this.sampleRateHz, latencyHint: "interactive" });
        this.gain = this.ctx.createGain();
        this.gain.gain.value = this.muted ? 0 : 1;
        this.gain.connect(this.ctx.destination);
        this.ctx.onstatechange = () => this.update();
        this.feedReady = this.connectFeed();
        this.feedReady.catch((e) => this.fail(e));
      } catch (e) {
        this.fail(e);
        return;
      }
    }
    this.unlock();
  }

  // A gesture: resumes a context the browser held (and one the page did not).
  unlock() {
    if (this.ctx === null || this.held) return;
    this.ctx.resume().then(() => this.update(), () => this.update());
    // A resume that the browser refuses neither resolves nor fails at once:
    // the state tells, a moment later.
    setTimeout(() => this.update(), 300);
  }

  fail(error) {
    this.state = "unavailable";
    this.problem = error?.message ?? String(error);
    this.onChange(this);
  }

  update() {
    if (this.state === "unavailable" || this.ctx === null) return;
    const before = this.state;
    if (this.held) this.state = "paused";
    else this.state = this.ctx.state === "running" ? "running" : "blocked";
    if (this.state !== before) this.onChange(this);
  }

  // Where the sound goes in: an AudioWorklet (audio-feed.js), to which each
  // PC's worker posts its blocks itself, past the page's main thread, or,
  // in a page that is not a secure context (plain http from another host),
  // where browsers offer none, a ScriptProcessorNode fed from the page.
  async connectFeed() {
    const ctx = this.ctx;
    if (ctx.audioWorklet) {
      await ctx.audioWorklet.addModule("audio-feed.js");
      const node = new AudioWorkletNode(ctx, "dosbox-feed",
        { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
      node.port.onmessage = (event) => this.onSound(event.data);
      node.connect(this.gain);
      this.feedNode = node;
      this.feed = "worklet";
    } else {
      const queue = new SampleQueue();
      const loudness = new Loudness(Math.round(this.sampleRateHz / 100));
      const node = ctx.createScriptProcessor(2048, 0, 1);
      node.onaudioprocess = (event) => queue.fill(event.outputBuffer.getChannelData(0));
      node.connect(this.gain);
      this.playBlock = (samples) => {
        queue.push(samples);
        loudness.add(samples);
        this.onSound({ windows: loudness.take(), gaps: queue.gaps, gapSamples: queue.gapSamples });
      };
      this.feed = "script processor";
    }
    this.onChange(this);
  }

  // Where a PC that is starting sends its sound: { dosboxPort }, a port its
  // worker posts its blocks to; { play }, a function that takes them; or
  // nothing, when there is no sound to be had.
  async route() {
    if (this.feedReady === null) return {};
    try {
      await this.feedReady;
    } catch {
      return {};
    }
    if (this.feedNode !== null) {
      const blocks = new MessageChannel();
      this.feedNode.port.postMessage(blocks.port1, [blocks.port1]);
      return { dosboxPort: blocks.port2 };
    }
    return { play: this.playBlock };
  }

  setMuted(muted) {
    this.muted = muted;
    if (this.gain !== null) this.gain.gain.value = muted ? 0 : 1;
    this.onChange(this);
  }

  // The page holds the sound (and releases it) without a gesture: a context
  // the browser once let run may run again.
  hold(held) {
    this.held = held;
    if (this.ctx === null) return;
    if (held) this.ctx.suspend().then(() => this.update(), () => this.update());
    else this.ctx.resume().then(() => this.update(), () => this.update());
    this.update();
  }
}

