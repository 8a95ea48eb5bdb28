// Writes a long random editing session to standard output as JSON, with the
// text that the protocol's reference text-document implementation computes
// for it:
//   {"uri", "initial", "changes": [[event, ...], ...], "checkpoints": {n: text},
//    "samples": {n: [{"byte", "line", "character", "way"}, ...]}, "final"}
// Each element of "changes" is the "contentChanges" of one didChange; a
// checkpoint is the text after the first n of them, so a difference can be
// narrowed down to a few notifications. The samples at a checkpoint are the
// reference's conversions in that text, with offsets in UTF-8 bytes: "way" is
// "position" for positionAt of the byte offset, "offset" for offsetAt of the
// position.
//
//   node edit_session.mjs SEED NOTIFICATIONS [LINE_ENDS]
//
// LINE_ENDS is "lf" (the default: "\n" and "\r\n"), "cr" (old Mac texts: a
// lone "\r" ends every line) or "mixed" (all three, with edits that put in and
// take out "\r" and "\n" one at a time, splitting and joining "\r\n" pairs).
// The session stays inside what an editor sends: ranges are ordered and never
// split a surrogate pair.

import { TextDocument } from 'vscode-languageserver-textdocument';

const seed = Number(process.argv[2] ?? 1);
const count = Number(process.argv[3] ?? 3000);
const lineEnds = process.argv[4] ?? 'lf';
if (!['lf', 'cr', 'mixed'].includes(lineEnds)) throw new Error(`unknown line ends: ${lineEnds}`);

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

// The samples draw from their own generator, so the edits of a seed do not
// depend on them.
let sampleState = (seed ^ 0x5bd1e995) >>> 0;
function sampleBelow(n) {
  sampleState = (Math.imul(sampleState, 1664525) + 1013904223) >>> 0;
  return Math.floor((sampleState / 4294967296) * n);
}

const breaksOf = { lf: ['\n', '\r\n'], cr: ['\r'], mixed: ['\n', '\r\n', '\r', '\r', '\n\r'] };
const pieces = [
  'module', ' ', 'wire', ';', 'x', 'é', '€', '😀', '𝔸', '漢字', 'ß', ...breaksOf[lineEnds], '\t', '// ñ', 'end', '(', ')',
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

// An edit at a line break: "\r" and "\n" put in or taken out one at a time.
function lineBreakEvent(doc) {
  const line = below(doc.lineCount);
  const end = doc.positionAt(doc.offsetAt({ line, character: 1e9 }));  // before the line's break
  const next = { line: line + 1, character: 0 };
  const at = (position, text) => ({ range: { start: position, end: position }, text });
  switch (below(6)) {
    case 0: return at(end, '\r');   // before a "\n": now a "\r\n"
    case 1: return at(next, '\n');  // after a lone "\r": now a "\r\n"
    case 2: return at(end, fragment() + '\r');
    case 3: return at(next, '\n' + fragment());
    case 4:  // the break replaced: a "\r\n" split, turned round or cut to one character
      return { range: { start: end, end: next }, text: pick(['\r', '\n', '\r\n', '\n\r', '\rx\n', '\r\r', '']) };
    default:  // the next line's content removed: its break meets this one
      return { range: { start: next, end: doc.positionAt(doc.offsetAt({ line: line + 1, character: 1e9 })) }, text: '' };
  }
}

function event(doc) {
  const text = doc.getText();
  if (below(500) === 0) return { text: initial + fragment() };
  if (lineEnds !== 'lf' && below(4) === 0) return lineBreakEvent(doc);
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

// The reference's conversions at a few random offsets and positions, with
// offsets in UTF-8 bytes. Offsets offsetAt gives inside a surrogate pair are
// left out: the server answers the offset after the character there.
function samples(doc) {
  const text = doc.getText();
  const bytes = (o) => Buffer.byteLength(text.slice(0, o), 'utf8');
  const out = [];
  for (let n = 0; n < 40; ++n) {
    if (n % 2 === 0) {
      const o = notInPair(text, sampleBelow(text.length + 1));
      const p = doc.positionAt(o);
      out.push({ byte: bytes(o), line: p.line, character: p.character, way: 'position' });
    } else {
      const p = { line: sampleBelow(doc.lineCount + 2), character: sampleBelow(5) === 0 ? 100000 : sampleBelow(40) };
      const o = doc.offsetAt(p);
      if (notInPair(text, o) === o) out.push({ byte: bytes(o), line: p.line, character: p.character, way: 'offset' });
    }
  }
  return out;
}

const uri = 'file:///session/edit.sv';
const initials = {
  lf: 'module top;\r\n  wire é = 1; // 😀\n  €\nendmodule\n',
  cr: 'module top;\r  wire é = 1; // 😀\r  €\rendmodule\r',
  mixed: 'module top;\r\n  wire é = 1; // 😀\r  €\nendmodule\n\r\r\n',
};
const initial = initials[lineEnds];
let doc = TextDocument.create(uri, 'systemverilog', 0, initial);
const changes = [];
const checkpoints = {};
const sampled = {};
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
  if (i % 100 === 99) {
    checkpoints[changes.length] = doc.getText();
    sampled[changes.length] = samples(doc);
  }
}
process.stdout.write(JSON.stringify({ uri, initial, changes, checkpoints, samples: sampled, final: doc.getText() }));
