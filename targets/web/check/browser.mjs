// SPDX-License-Identifier: MIT
// Headless Chromium for the page check: started with the flags the check
// needs, a fresh profile, a NetLog of its whole network use and a resolver
// rule that refuses every host name it was not given; every request the
// pages make is logged, and any not to the loopback address is aborted.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { isLoopbackAddress, readNetLog, resolverHost } from "./netlog.mjs";
import { tapScript } from "./tap.mjs";

function findOnPath(name) {
  for (const dir of (process.env.PATH || "").split(":")) {
    const candidate = path.join(dir, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch { /* not here */ }
  }
  return null;
}

// A host name that one run maps to 127.0.0.1 (--host-resolver-rules, so no
// name is ever looked up): a page served from it is not a secure context.
export const insecureHost = "loader.test";

// Loopback: 127.0.0.0/8, localhost, ::1 or the mapped name, or a blob: URL
// made by such a page.
export function isLoopback(url) {
  const parsed = new URL(url);
  if (parsed.protocol === "data:" || parsed.protocol === "file:") return true;
  if (parsed.protocol === "blob:") return isLoopback(url.slice("blob:".length));
  return isLoopbackAddress(parsed.host) || parsed.hostname === insecureHost;
}

// Every host name but the mapped one fails at once, without a lookup: the
// browser's own background requests (update checks, account lists) are
// refused before they could leave the machine.
export const refuseOtherNames = "MAP * ~NOTFOUND, EXCLUDE 127.0.0.1";

// The URLs the pages requested, and the NetLog files, of every launch so far.
export const requests = [];
const netLogs = [];

// Starts Chromium with a profile of its own; its NetLog goes to
// DIR/netlog-NAME.json; the pages' errors and warnings go to log(line). Every page gets the destination tap (tap.mjs), then
// `initScripts` (to make the browser fail as some visitor's does). Sound
// starts only after a user's gesture, as desktop Chromium has it by default:
// said outright, so that no run depends on how the headless browser decides.
// Returns its first page and a close().
export async function launch(name, outDir, contextOptions, { hostRules = refuseOtherNames, initScripts = [], log = console.log } = {}) {
  const executablePath = findOnPath("chromium");
  if (executablePath === null) throw new Error("no chromium on PATH (install it: scripts/deps.sh web)");
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "loader-web-check-"));
  const isRoot = process.getuid && process.getuid() === 0;
  const netLog = path.join(outDir, `netlog-${name}.json`);
  netLogs.push(netLog);
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath,
    headless: true,
    // Playwright adds --no-sandbox exactly when the sandbox is off: only as root.
    chromiumSandbox: !isRoot,
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--autoplay-policy=document-user-activation-required",
      `--host-resolver-rules=${hostRules}`, `--log-net-log=${netLog}`],
    ...contextOptions,
  });
  for (const script of [tapScript, ...initScripts]) await context.addInitScript(script);
  context.on("request", (request) => requests.push(request.url()));
  // Whatever would leave the machine is refused before it goes, and counted.
  await context.route("**/*", (route) => (isLoopback(route.request().url()) ? route.continue() : route.abort()));
  const page = context.pages()[0] ?? await context.newPage();
  page.on("pageerror", (error) => log(`     page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") log(`     page ${message.type()}: ${message.text()}`);
  });
  return { context, page, close: async () => { await context.close(); fs.rmSync(userDataDir, { recursive: true, force: true }); } };
}

// What the NetLogs of all launches show: no TCP connection to another address,
// no real host name looked up, no UDP byte sent; the URLs of the browser's
// own background requests, which the resolver rule refused.
export function networkVerdict() {
  const net = { urls: [], tcpAddresses: [], resolvedHosts: [], udpAddresses: [], udpBytesSent: 0 };
  for (const file of netLogs) {
    try {
      const one = readNetLog(file);
      for (const key of ["urls", "tcpAddresses", "resolvedHosts", "udpAddresses"]) net[key].push(...one[key]);
      net.udpBytesSent += one.udpBytesSent;
    } catch (error) {
      net.unreadable = `${file}: ${error.message}`;
    }
  }
  const farTcp = net.tcpAddresses.filter((a) => !isLoopbackAddress(a));
  const lookedUp = net.resolvedHosts.map(resolverHost).filter((h) => !isLoopbackAddress(h) && h !== "~notfound" && h !== insecureHost);
  const background = [...new Set(net.urls.filter((url) => !isLoopback(url)).map((url) => new URL(url).host))];
  return {
    passed: !net.unreadable && net.tcpAddresses.length > 0 && farTcp.length === 0 && lookedUp.length === 0 && net.udpBytesSent === 0,
    lines: [...(net.unreadable ? [`unreadable: ${net.unreadable}`] : []),
      `${net.urls.length} URL requests; the browser's own background ones went to ${background.join(", ") || "no other host"} ` +
        "and were refused by the resolver rule, their names never looked up",
      `${net.tcpAddresses.length} TCP connection attempts, ${farTcp.length} to another address${farTcp.length ? `: ${[...new Set(farTcp)].join(", ")}` : ""}`,
      `${net.resolvedHosts.length} host resolutions, ${lookedUp.length} of a real name${lookedUp.length ? `: ${[...new Set(lookedUp)].join(", ")}` : ""}`,
      `UDP: ${net.udpAddresses.length} sockets connected (${[...new Set(net.udpAddresses)].join(", ") || "none"}; ` +
        `the resolver's route probe, which sends nothing), ${net.udpBytesSent} bytes sent`],
  };
}
