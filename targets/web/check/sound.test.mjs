// SPDX-License-Identifier: MIT
// The page check's sound comparison on made-up envelopes and a WAV file it writes.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import test from "node:test";
import { bestCorrelation, onset, trackedCorrelation, wavEnvelope } from "./sound.mjs";

// A song-like envelope: notes of varying loudness and length.
function song(length, seed) {
  const envelope = [];
  let x = seed;
  while (envelope.length < length) {
    x = (x * 1103515245 + 12345) % 2147483648;
    const level = (x % 1000) / 1000;
    const notes = 5 + (x % 30);
    for (let i = 0; i < notes; i++) envelope.push(level * Math.exp(-i / 10));
  }
  return envelope.slice(0, length);
}

test("bestCorrelation finds the shift between two runs of one song", async (t) => {
  const reference = song(2000, 7);
  for (const shift of [0, 31, -40, 250]) {
    await t.test(`shifted by ${shift}`, () => {
      const page = reference.slice(Math.max(0, shift), Math.max(0, shift) + 800).map((v) => v * 0.6 + 0.01);
      const expectedLag = Math.max(0, shift);
      const best = bestCorrelation(page, reference, -500, 500, 300);
      assert.equal(best.lag, expectedLag);
      assert.ok(best.correlation > 0.999, String(best.correlation));
    });
  }
  await t.test("another song does not correlate", () => {
    const best = bestCorrelation(song(800, 99), reference, -500, 500, 300);
    assert.ok(best.correlation < 0.5, String(best.correlation));
  });
  await t.test("silence does not correlate", () => {
    assert.equal(bestCorrelation(new Array(800).fill(0), reference, -500, 500, 300).correlation, 0);
  });
});

test("onset is the first window above the level", () => {
  assert.equal(onset([0, 0.001, 0.02, 0.5], 0.01), 2);
  assert.equal(onset([0, 0.001], 0.01), -1);
});

test("wavEnvelope gives the RMS per 10 ms of a mono 16-bit WAV", () => {
  const rate = 8000;
  const samples = [...new Array(80).fill(16384), ...new Array(80).fill(0), ...new Array(80).fill(-8192), 1000];
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((v, i) => data.writeInt16LE(v, i * 2));
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "latin1");
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVEfmt ", 8, "latin1");
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36, "latin1");
  header.writeUInt32LE(data.length, 40);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "sound-test-")), "t.wav");
  fs.writeFileSync(file, Buffer.concat([header, data]));
  assert.deepEqual(wavEnvelope(file), [0.5, 0, 0.25]);   // the last, incomplete window is left out
  fs.writeFileSync(file, Buffer.from("not a wav file at all"));
  assert.throws(() => wavEnvelope(file), /not a WAV file/);
});

test("trackedCorrelation follows a song that falls behind in gaps, and tells another song from it", async (t) => {
  const reference = [...new Array(50).fill(0), ...song(3000, 7)];
  // The page's run: the song from its first note, later and quieter, with
  // silent gaps put in (the sound falling behind), each shifting what follows.
  const stuttered = (gaps) => {
    const played = reference.slice(50, 1250).map((v) => v * 0.7);
    for (const [at, length] of gaps) played.splice(at, 0, ...new Array(length).fill(0));
    return [...new Array(80).fill(0), ...played].slice(0, 1000);
  };
  const options = (page) => ({ pageOnset: onset(page, 0.001), referenceOnset: onset(reference, 0.001), from: 180, chunk: 200, search: 50 });
  const cases = [
    { name: "the song as it is", page: stuttered([]), above: 0.99 },
    { name: "the song with three gaps of 0.1 to 0.3 s", page: stuttered([[200, 10], [450, 30], [700, 20]]), above: 0.7 },
    { name: "another song", page: [...new Array(80).fill(0), ...song(1000, 99)].slice(0, 1000), below: 0.4 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const result = trackedCorrelation(c.page, reference, options(c.page));
      assert.equal(result.chunks.length, 4);
      if (c.above !== undefined) assert.ok(result.correlation > c.above, `${result.correlation}`);
      if (c.below !== undefined) assert.ok(result.correlation < c.below, `${result.correlation}`);
    });
  }
  // The gaps cost the one comparison over the whole stretch.
  const page = stuttered([[200, 10], [450, 30], [700, 20]]);
  const whole = bestCorrelation(page.slice(180), reference.slice(180 - 30), -25, 25, 600);
  assert.ok(whole.correlation < 0.5, `${whole.correlation}`);
});
