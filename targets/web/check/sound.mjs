// SPDX-License-Identifier: MIT
// The song on the page against the virtual PC's: loudness envelopes (RMS per
// 10 ms) and their best correlation over a range of lags. DOSBox runs on wall
// time and starts the program after its own boot, so the two envelopes are
// shifted and only their shape can agree.
import fs from "node:fs";

export const envelopeSeconds = 0.01;

// RMS per 10 ms of a mono 16-bit PCM WAV file, full scale 1.
export function wavEnvelope(path) {
  const wav = fs.readFileSync(path);
  if (wav.toString("latin1", 0, 4) !== "RIFF" || wav.toString("latin1", 8, 12) !== "WAVE") throw new Error(`${path} is not a WAV file`);
  let at = 12;
  let format = null;
  while (at + 8 <= wav.length) {
    const id = wav.toString("latin1", at, at + 4);
    const size = wav.readUInt32LE(at + 4);
    if (id === "fmt ") {
      format = { channels: wav.readUInt16LE(at + 10), rate: wav.readUInt32LE(at + 12), bits: wav.readUInt16LE(at + 22) };
    } else if (id === "data") {
      if (!format || format.channels !== 1 || format.bits !== 16) throw new Error(`${path} is not mono 16-bit PCM`);
      const window = Math.round(format.rate * envelopeSeconds);
      const count = Math.floor(Math.min(size, wav.length - at - 8) / 2);
      const envelope = [];
      for (let start = 0; start + window <= count; start += window) {
        let sum = 0;
        for (let i = start; i < start + window; i++) {
          const v = wav.readInt16LE(at + 8 + i * 2) / 32768;
          sum += v * v;
        }
        envelope.push(Math.sqrt(sum / window));
      }
      return envelope;
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${path} has no data chunk`);
}

function pearson(a, b) {
  const n = a.length;
  let ma = 0;
  let mb = 0;
  for (let i = 0; i < n; i++) {
    ma += a[i];
    mb += b[i];
  }
  ma /= n;
  mb /= n;
  let ab = 0;
  let aa = 0;
  let bb = 0;
  for (let i = 0; i < n; i++) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) ** 2;
    bb += (b[i] - mb) ** 2;
  }
  return aa === 0 || bb === 0 ? 0 : ab / Math.sqrt(aa * bb);
}

// The first window louder than level (a song's first note), or -1.
export function onset(envelope, level) {
  return envelope.findIndex((v) => v > level);
}

// The correlation of page[i] with reference[i + lag] over their overlap, for
// every lag from firstLag to lastLag that leaves at least minimumOverlap
// windows; the best one.
export function bestCorrelation(page, reference, firstLag, lastLag, minimumOverlap) {
  let best = { correlation: -Infinity, lag: 0 };
  for (let lag = firstLag; lag <= lastLag; lag++) {
    const from = Math.max(0, -lag);
    const to = Math.min(page.length, reference.length - lag);
    if (to - from < minimumOverlap) continue;
    const correlation = pearson(page.slice(from, to), reference.slice(from + lag, to + lag));
    if (correlation > best.correlation) best = { correlation, lag };
  }
  return best;
}

// The page's envelope against the reference's, chunk by chunk from window
// `from` of the page's: each chunk is lined up on its own, within `search`
// windows of where the chunk before it lay (starting from the two first
// notes), since DOSBox's sound falling behind on a loaded machine shifts the
// rest of the page's by the gap. The median of the chunks' correlations:
// stutters cost a chunk, not the whole comparison, and another song stays low
// because each chunk may only move a little.
export function trackedCorrelation(page, reference, { pageOnset, referenceOnset, from, chunk, search }) {
  let lag = referenceOnset - pageOnset;   // reference window = page window + lag
  const chunks = [];
  for (let at = from; at + chunk <= page.length; at += chunk) {
    // Reference window at + L for L from lag - search to lag + search, as
    // lags from `base` (bestCorrelation takes lags of one sign well only
    // where the overlap stays whole).
    const base = Math.max(0, at + lag - search);
    const best = bestCorrelation(page.slice(at, at + chunk), reference.slice(base),
      at + lag - search - base, at + lag + search - base, chunk);
    if (best.correlation === -Infinity) break;   // the reference has ended
    lag = best.lag + base - at;
    chunks.push({ at, correlation: best.correlation, lag });
  }
  const sorted = chunks.map((c) => c.correlation).sort((a, b) => a - b);
  const middle = sorted.length / 2;
  const median = sorted.length === 0 ? 0
    : sorted.length % 2 === 1 ? sorted[Math.floor(middle)] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { correlation: median, chunks };
}
