// Writes a long random editing session to standard output as JSON, with the
// text that the protocol's reference text-document implementation computes
// for it:
//   {"uri", "initial", "changes": [[event, ...], ...], "checkpoints": {n: text}, "final"}
// Each element of "changes" is the "contentChanges" of one didChange; a
// checkpoint is the text after the first n of them, so a difference can be
// narrowed down to a few notifications.
//
//   node edit_session.mjs SEED NOTIFICATIONS
//
// The session stays inside what an editor sends: ranges are ordered, never
// split a surrogate pair, and the text never holds a lone carriage return
// (which the reference counts as a line break and the protocol server does not).

import { TextDocument } from 'vscode-languageserver-textdocument';

const seed = Number(process.argv[2] ?? 1);
const count = Number(process.argv[3] ?? 3000);

// A small deterministic generator (mulberry32), so a failing seed replays.
let state = seed >>> 0;
function random() {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const below = (n) => Math.floor(random() * n);
const pick = (list) => list[below(list.length)];

const pieces = [
  'module', ' ', 'wire', ';', 'x', 'é', '€', '😀', '𝔸', '漢字', 'ß', '\n', '\r\n', '\t', '// ñ', 'end', '(', ')',
  'a_b', '"s"', 'ü', '🎉🎉', '',
];
function fragment() {
  let s = '';
  for (let n = below(5); n > 0; --n) s += pick(pieces);
  return s;
}

// The offset, moved back when it falls inside a surrogate pair.
function notInPair(text, o) {
  const c = text.charCodeAt(o);
  return o > 0 && c >= 0xdc00 && c <= 0xdfff ? o - 1 : o;
}
const offsetIn = (text) => notInPair(text, below(text.length + 1));

function event(doc) {
  const text = doc.getText();
  if (below(500) === 0) return { text: initial + fragment() };
  let a = offsetIn(text);
  let b = a;
  const kind = below(60);
  if (kind === 0) b = offsetIn(text);  // a long range, in either order
  else if (kind < 25) b = notInPair(text, Math.min(text.length, a + below(12)));
  if (b < a) [a, b] = [b, a];
  const start = doc.positionAt(a);
  const end = doc.positionAt(b);
  // Now and then a position past its line's end or past the last line.
  if (below(20) === 0) end.character = 100000 + below(4);
  if (below(100) === 0) { end.line = doc.lineCount + below(3); end.character = below(3); }
  return { range: { start, end }, text: fragment() };
}

const uri = 'file:///session/edit.sv';
const initial = 'module top;\r\n  wire é = 1; // 😀\n  €\nendmodule\n';
let doc = TextDocument.create(uri, 'systemverilog', 0, initial);
const changes = [];
const checkpoints = {};
for (let i = 0; i < count; ++i) {
  const events = [];
  for (let n = 1 + below(3); n > 0; --n) {
    const e = event(doc);
    events.push(e);
    doc = TextDocument.update(doc, [e], doc.version + 1);
  }
  changes.push(events);
  // Keep the text a few kilobytes long.
  const text = doc.getText();
  if (text.length > 6000) {
    const cut = { range: { start: { line: 0, character: 0 }, end: doc.positionAt(notInPair(text, 3000)) }, text: '' };
    doc = TextDocument.update(doc, [cut], doc.version + 1);
    changes.push([cut]);
  }
  if (i % 100 === 99) checkpoints[changes.length] = doc.getText();
}
process.stdout.write(JSON.stringify({ uri, initial, changes, checkpoints, final: doc.getText() }));
