// SPDX-License-Identifier: MIT
// The page's layout at one window size, as a visitor meets it: the picture
// whole, in view and uncovered, on whole device pixels, a whole multiple of
// 640x480 whenever one fits that is at least two thirds of the largest
// picture that fits (the rule of the page's layout.js), and everything else on
// the page in view, beside it, never over it; the page does not scroll.

// Measures the page (run inside it): the picture's box (the element `#display`,
// or the still while the start screen shows), the area it is fitted into
// (`#stage`), every other visible element, and which element is on top at
// points spread over the picture.
export function measureLayout() {
  const rect = (element) => {
    const b = element.getBoundingClientRect();
    return { x: b.x, y: b.y, width: b.width, height: b.height };
  };
  const screen = document.getElementById("screen");
  const overlay = document.getElementById("overlay");
  const starting = overlay && !overlay.hidden;
  const picture = starting ? document.getElementById("still") : document.getElementById("display");
  const box = rect(picture);
  const tops = [];
  for (let i = 0; i < 5; i++) {
    for (let j = 0; j < 5; j++) {
      const x = box.x + (box.width * (i + 0.5)) / 5;
      const y = box.y + (box.height * (j + 0.5)) / 5;
      const top = document.elementFromPoint(x, y);
      const inPicture = top !== null && (top === picture || (starting && screen.contains(top)));
      tops.push({ x: Math.round(x), y: Math.round(y), on: inPicture ? "picture" : (top?.id || top?.tagName || "nothing") });
    }
  }
  // Text for screen readers only sits in a 1-pixel box that clips it.
  const clippedAway = (element) => {
    for (let e = element.parentElement; e !== null; e = e.parentElement) {
      const b = e.getBoundingClientRect();
      if (getComputedStyle(e).overflow !== "visible" && (b.width <= 1 || b.height <= 1)) return true;
    }
    return false;
  };
  // In full screen only the full-screen element's own content is shown.
  const shownPart = document.fullscreenElement ?? document.body;
  const others = [];
  for (const element of shownPart.querySelectorAll("*")) {
    if (element.contains(screen) || screen.contains(element) || clippedAway(element)) continue;
    const style = getComputedStyle(element);
    const b = rect(element);
    if (style.visibility === "hidden" || style.display === "none" || b.width <= 1 || b.height <= 1) continue;
    others.push({ name: element.id || `${element.tagName.toLowerCase()} "${element.textContent.trim().slice(0, 24)}"`, box: b });
  }
  return {
    viewport: { width: innerWidth, height: innerHeight },
    ratio: devicePixelRatio,
    scroll: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
    stage: rect(document.getElementById("stage")),
    picture: box,
    shown: starting ? "the start screen's still" : "the canvas",
    tops,
    others,
  };
}

const near = (a, b) => Math.abs(a - b) < 0.02;
const inside = (inner, outer) => inner.x >= outer.x - 0.01 && inner.y >= outer.y - 0.01 &&
  inner.x + inner.width <= outer.x + outer.width + 0.01 && inner.y + inner.height <= outer.y + outer.height + 0.01;
const overlaps = (a, b) => a.x < b.x + b.width - 0.01 && b.x < a.x + a.width - 0.01 &&
  a.y < b.y + b.height - 0.01 && b.y < a.y + a.height - 0.01;
const show = (b) => `${+b.width.toFixed(2)}x${+b.height.toFixed(2)} at (${+b.x.toFixed(2)},${+b.y.toFixed(2)})`;

// The verdict on a measurement: { passed, lines }.
export function layoutVerdict(m) {
  const problems = [];
  const view = { x: 0, y: 0, ...m.viewport };
  const r = m.ratio;
  const p = m.picture;
  const device = { x: p.x * r, y: p.y * r, width: p.width * r, height: p.height * r };
  if (!inside(p, view)) problems.push(`the picture, ${show(p)}, is cut by the ${m.viewport.width}x${m.viewport.height} window`);
  if (!inside(p, m.stage)) problems.push(`the picture, ${show(p)}, leaves its area ${show(m.stage)}`);
  if (Object.values(device).some((v) => !near(v, Math.round(v)))) {
    problems.push(`the picture is not on whole device pixels: ${show(device)} device pixels`);
  }
  if (Math.abs(device.width * 3 - device.height * 4) > 4) problems.push(`the picture is not 4:3: ${show(device)}`);
  // The rule, from the area's whole device pixels.
  const areaWidth = Math.floor((m.stage.x + m.stage.width) * r) - Math.ceil(m.stage.x * r);
  const areaHeight = Math.floor((m.stage.y + m.stage.height) * r) - Math.ceil(m.stage.y * r);
  const largest = Math.min(areaWidth / 640, areaHeight / 480);
  const whole = Math.floor(largest);
  const wantWhole = whole >= 1 && whole >= largest * 2 / 3;
  const expected = wantWhole ? `${whole}x (${640 * whole}x${480 * whole} device pixels)`
    : `the largest that fits (${Math.floor(640 * largest)} device pixels wide)`;
  const scaled = wantWhole ? near(device.width, 640 * whole) && near(device.height, 480 * whole)
    : device.width >= Math.floor(640 * largest) - 1 && device.height >= Math.floor(480 * largest) - 1;
  if (!scaled) problems.push(`the picture is ${show(device)} device pixels where it should be ${expected}`);
  const covered = m.tops.filter((t) => t.on !== "picture");
  if (covered.length > 0) {
    problems.push(`the picture is covered at ${covered.length} of ${m.tops.length} points: ` +
      covered.slice(0, 4).map((t) => `(${t.x},${t.y}) by ${t.on}`).join(", "));
  }
  for (const o of m.others) {
    if (!inside(o.box, view)) problems.push(`${o.name}, ${show(o.box)}, is cut by the window`);
    if (overlaps(o.box, p)) problems.push(`${o.name}, ${show(o.box)}, lies over the picture`);
  }
  if (m.scroll.width > m.viewport.width || m.scroll.height > m.viewport.height) {
    problems.push(`the page scrolls: ${m.scroll.width}x${m.scroll.height} in the window`);
  }
  return {
    passed: problems.length === 0,
    lines: [`${m.viewport.width}x${m.viewport.height} at ${r}x: ${m.shown} ${show(device)} device pixels, ` +
      `${wantWhole ? `${whole}x` : `${(device.width / 640).toFixed(3)}x, the largest that fits`}; ${m.others.length} other elements beside it`,
      ...problems],
  };
}
