// SPDX-License-Identifier: MIT
// Writes the page's index.html from its template (src/index.html), filling in
// what the builder chose and what the program is:
//   node fill-page.mjs TEMPLATE OUTPUT --title TEXT --credits TEXT --exe-name NAME
//                      --exe-bytes COUNT --end-text FILE
// The end screen's text (FILE, UTF-8 as the loader prints it) keeps its rows
// with a letter or digit in them: the rest are drawings of blocks and lines,
// which a screen reader would read out one character at a time.
import fs from "node:fs";
import { parseArgs } from "node:util";

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    title: { type: "string" },
    credits: { type: "string" },
    "exe-name": { type: "string" },
    "exe-bytes": { type: "string" },
    "end-text": { type: "string" },
  },
});
const [template, output] = positionals;
const missing = ["title", "credits", "exe-name", "exe-bytes", "end-text"].filter((name) => values[name] === undefined);
if (!template || !output || missing.length > 0) {
  console.error("usage: fill-page.mjs TEMPLATE OUTPUT --title TEXT --credits TEXT --exe-name NAME --exe-bytes COUNT --end-text FILE");
  process.exit(2);
}
const escape = (text) => text.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
const endText = fs.readFileSync(values["end-text"], "utf8").split("\n")
  .map((line) => line.trimEnd()).filter((line) => /[\p{L}\p{N}]/u.test(line)).join("\n");
const fields = {
  title: values.title,
  credits: values.credits,
  "exe-name": values["exe-name"],
  "exe-size": `${Math.round(Number(values["exe-bytes"]) / 1024).toLocaleString("en")} KB`,
  "end-text": endText,
};
const page = fs.readFileSync(template, "utf8").replace(/\{\{([a-z-]+)\}\}/g, (whole, name) => {
  if (!(name in fields)) throw new Error(`${template} asks for {{${name}}}, which fill-page.mjs does not know`);
  return escape(fields[name]);
});
fs.writeFileSync(output, page);
