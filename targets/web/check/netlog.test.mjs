// SPDX-License-Identifier: MIT
// Reading a NetLog and telling loopback addresses from others.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import test from "node:test";
import { isLoopbackAddress, readNetLog, resolverHost } from "./netlog.mjs";

test("isLoopbackAddress and resolverHost", () => {
  const cases = [
    ["127.0.0.1:8080", true], ["127.1.2.3", true], ["[::1]:443", true], ["localhost:80", true],
    ["[2001:4860:4860::8888]:443", false], ["10.0.0.1:80", false], ["192.168.1.1", false], ["128.0.0.1:80", false],
  ];
  for (const [address, loopback] of cases) assert.equal(isLoopbackAddress(address), loopback, address);
  assert.equal(resolverHost("https://~notfound"), "~notfound");
  assert.equal(resolverHost("http://127.0.0.1:8773"), "127.0.0.1");
  assert.equal(resolverHost("http://[::1]:80"), "::1");
  assert.equal(resolverHost("https://example.test:443"), "example.test");
});

test("readNetLog collects URLs, TCP attempts, resolutions and UDP use by event name", () => {
  const log = {
    constants: { logEventTypes: { URL_REQUEST_START_JOB: 1, TCP_CONNECT_ATTEMPT: 2, HOST_RESOLVER_MANAGER_REQUEST: 3, UDP_CONNECT: 4, UDP_BYTES_SENT: 5, OTHER: 6 } },
    events: [
      { type: 1, params: { url: "http://127.0.0.1:1/" } },
      { type: 1, params: { method: "GET" } },
      { type: 2, params: { address: "127.0.0.1:1" } },
      { type: 2 },
      { type: 3, params: { host: "https://~notfound" } },
      { type: 3, params: { net_error: -105 } },
      { type: 4, params: { address: "[2001:4860:4860::8888]:443" } },
      { type: 5, params: { byte_count: 40 } },
      { type: 6, params: { url: "http://elsewhere/" } },
    ],
  };
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "netlog-test-")), "netlog.json");
  fs.writeFileSync(file, JSON.stringify(log));
  assert.deepEqual(readNetLog(file), {
    urls: ["http://127.0.0.1:1/"], tcpAddresses: ["127.0.0.1:1"], resolvedHosts: ["https://~notfound"],
    udpAddresses: ["[2001:4860:4860::8888]:443"], udpBytesSent: 40,
  });
});
