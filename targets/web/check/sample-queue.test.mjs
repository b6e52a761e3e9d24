// SPDX-License-Identifier: MIT
// The page's sample queue: every block DOSBox pushes is played once, in
// order, whatever the pace of pushes and pulls; only a backlog past a
// quarter of a second loses its oldest blocks; it starts, and starts again
// after running dry, with 46 ms waiting, and counts the gaps it leaves.
import assert from "node:assert/strict";
import test from "node:test";
import { SampleQueue } from "../src/sample-queue.js";

// Blocks whose samples count up from `first`, so a lost or repeated sample shows.
function blocks(first, count, size) {
  const made = [];
  for (let b = 0; b < count; b++) made.push(Float32Array.from({ length: size }, (_, i) => first + b * size + i));
  return made;
}

test("blocks that arrive in bursts are played whole and in order", async (t) => {
  // DOSBox's pushes come a few at a time when the tab's timers bunch up; the
  // audio thread pulls its quantum at its own pace.
  const cases = [
    { name: "bursts of 8 blocks of 512, pulled 128 at a time", burst: 8, size: 512, pull: 128 },
    { name: "bursts of 3 blocks of 1000, pulled 4096 at a time", burst: 3, size: 1000, pull: 4096 },
    { name: "one block of 2048 at a time, pulled 2048 at a time", burst: 1, size: 2048, pull: 2048 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const queue = new SampleQueue();
      const heard = [];
      let pushed = 0;
      // A minute of sound at 22,050 samples a second, far more than the queue holds at once.
      while (pushed < 60 * 22050) {
        for (const block of blocks(pushed, c.burst, c.size)) queue.push(block);
        pushed += c.burst * c.size;
        // The player takes what arrived before the next burst.
        for (let taken = 0; taken < c.burst * c.size; taken += c.pull) {
          const out = new Float32Array(Math.min(c.pull, c.burst * c.size - taken));
          queue.fill(out);
          heard.push(...out);
        }
      }
      assert.equal(heard.length, pushed);
      const firstWrong = heard.findIndex((v, i) => v !== i);
      assert.equal(firstWrong, -1, `sample ${firstWrong} is ${heard[firstWrong]}`);
    });
  }
});

test("a backlog past a quarter of a second drops its oldest blocks, then plays on", () => {
  const queue = new SampleQueue();
  const first = new Float32Array(100);
  queue.fill(first);  // nothing queued: silence
  assert.ok(first.every((v) => v === 0));
  // A second of blocks pushed while nothing played (a tab in the background).
  for (const block of blocks(0, 43, 512)) queue.push(block);
  const out = new Float32Array(43 * 512);
  queue.fill(out);
  // What is kept is the newest 11,025 samples or less, whole blocks, in order; then silence.
  const kept = out.findIndex((v, i) => i > 0 && v === 0);
  assert.ok(kept > 0 && kept <= 11025, `kept ${kept}`);
  assert.equal(kept % 512, 0);
  const start = 43 * 512 - kept;
  for (let i = 0; i < kept; i++) assert.equal(out[i], start + i);
  assert.ok(out.subarray(kept).every((v) => v === 0));
});

test("the queue starts with 46 ms waiting, and counts the gaps once the sound has flowed", () => {
  const queue = new SampleQueue();
  const pull = (size) => {
    const out = new Float32Array(size).fill(NaN);
    queue.fill(out);
    return out;
  };
  const silent = (out) => out.every((v) => v === 0);
  // Before the first sound: silence, and no gap.
  assert.ok(silent(pull(128)));
  // Less than 2,048 samples waiting: the queue waits for more.
  for (const block of blocks(1, 3, 512)) queue.push(block);
  assert.ok(silent(pull(128)));
  assert.deepEqual([queue.gaps, queue.gapSamples], [0, 0]);
  queue.push(blocks(1 + 3 * 512, 1, 512)[0]);
  const first = pull(128);
  assert.equal(first[0], 1, "plays from the first sample once 2,048 wait");
  for (let i = 1; i < 15; i++) pull(128);
  // Dry: a quantum two-thirds full, then a quantum of silence, make one gap.
  const dry = pull(192);
  assert.equal(dry[127], 2048, "the last sample still plays");
  assert.ok(silent(dry.subarray(128)));
  assert.ok(silent(pull(128)));
  assert.deepEqual([queue.gaps, queue.gapSamples], [1, 64 + 128]);
  // It flows again only with 2,048 waiting; the wait is silence of the same gap.
  queue.push(blocks(5000, 1, 1024)[0]);
  assert.ok(silent(pull(128)));
  queue.push(blocks(6024, 1, 1024)[0]);
  assert.equal(pull(128)[0], 5000);
  assert.deepEqual([queue.gaps, queue.gapSamples], [1, 64 + 128 + 128]);
});
