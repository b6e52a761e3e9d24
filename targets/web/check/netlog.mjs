// SPDX-License-Identifier: MIT
// What a Chromium NetLog (--log-net-log) says about where the browser went:
// every URL request it started (the page's and its own background ones),
// every TCP connection it attempted, every host name it asked to resolve and
// every UDP socket it connected.
import fs from "node:fs";

export function readNetLog(path) {
  const log = JSON.parse(fs.readFileSync(path, "utf8"));
  const typeNames = Object.fromEntries(Object.entries(log.constants.logEventTypes).map(([name, id]) => [id, name]));
  const summary = { urls: [], tcpAddresses: [], resolvedHosts: [], udpAddresses: [], udpBytesSent: 0 };
  for (const event of log.events ?? []) {
    const params = event.params ?? {};
    switch (typeNames[event.type]) {
      case "URL_REQUEST_START_JOB":
        if (params.url) summary.urls.push(params.url);
        break;
      case "TCP_CONNECT_ATTEMPT":
        if (params.address) summary.tcpAddresses.push(params.address);
        break;
      case "HOST_RESOLVER_MANAGER_REQUEST":
        if (params.host) summary.resolvedHosts.push(params.host);
        break;
      case "UDP_CONNECT":
        if (params.address) summary.udpAddresses.push(params.address);
        break;
      case "UDP_BYTES_SENT":
        summary.udpBytesSent += params.byte_count ?? 1;
        break;
      default:
        break;
    }
  }
  return summary;
}

// "127.0.0.1:8080", "[::1]:80", or a host of a URL: on the loopback address?
export function isLoopbackAddress(address) {
  const bracketed = /^\[([^\]]*)\]/.exec(address);
  const host = bracketed ? bracketed[1] : address.replace(/:\d+$/, "");
  return /^127\.\d+\.\d+\.\d+$/.test(host) || host === "::1" || host === "localhost";
}

// The host part of a resolver request's "host" ("http://127.0.0.1:8080",
// "https://~notfound"), where a --host-resolver-rules rule has already put
// its answer in place of the name it matched.
export function resolverHost(host) {
  return host.replace(/^[a-z]+:\/\//, "").replace(/:\d+$/, "").replace(/^\[(.*)\]$/, "$1");
}
