// Drives tarvek-server's formatting requests with the protocol client library
// over a small project on disk: whole-document formatting answered with one
// edit that the reference text-document implementation applies, [] for text
// already formatted, a syntax error reported once as an Error message,
// rangeFormatting and rangesFormatting, CRLF and lone-CR documents answered
// in their own line ends, blank lines written as a lone CR after a comment
// or a directive, formatting on save switched off and on by the client
// settings, and on-type formatting for a new line and ";".
//
//   node formatting.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  InitializeRequest,
  InitializedNotification,
  DidOpenTextDocumentNotification,
  DidChangeConfigurationNotification,
  DocumentFormattingRequest,
  DocumentRangeFormattingRequest,
  DocumentOnTypeFormattingRequest,
  WillSaveTextDocumentWaitUntilRequest,
} from 'vscode-languageserver-protocol/node.js';
import { TextDocument } from 'vscode-languageserver-textdocument';
import { shutDown, startServer, withDeadline, writeProject } from './harness.mjs';

const MESSY = 'module   m ( input a, output b );\nassign b=a;\n  endmodule\n';
const MESSY_FORMATTED = 'module m (input a, output b);\n  assign b = a;\nendmodule\n';
const SIX = [1, 2, 3, 4, 5, 6].map((k) => `module  m${k};endmodule\n`).join('');
const BROKEN = 'module m;\nassign = ;\nendmodule\n';
const TYPED = 'module m;\nwire   a ;\nassign a=1;\n\t \nendmodule\n';
// A macro tools read differently: verilator goes on with the comment over
// the backslash and pastes it where the macro is used, swallowing the rest
// of that line.
const DISPUTED_HEADER = '`define B1 11 // ends in a backslash \\\n`define B2 12\n';
const DISPUTED_USE = '`include "d.svh"\nmodule t;\nlocalparam int P = `B1\n;\n' +
  'initial begin $display("P=%0d", P); $finish; end\nendmodule\n';

// `text` with `edits` applied by the reference implementation.
function applied(text, edits) {
  return TextDocument.applyEdits(TextDocument.create('file:///x.sv', 'systemverilog', 1, text), edits);
}

// The modules of SIX that an answer laid out, as a string of their digits.
function laidOut(edits) {
  const after = applied(SIX, edits);
  return [1, 2, 3, 4, 5, 6].filter((k) => !after.includes(`module  m${k};`)).join('');
}

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node formatting.mjs path/to/tarvek-server');
  const root = writeProject('tarvek-e2e-formatting-', {
    'rtl/messy.sv': MESSY,
    'rtl/six.sv': SIX,
    'rtl/broken.sv': BROKEN,
    'rtl/typed.sv': TYPED,
    'rtl/d.svh': DISPUTED_HEADER,
  });
  const uri = (name) => pathToFileURL(join(root, name)).href;
  const { connection, exited, stderr } = startServer(serverPath);
  const shown = [];
  const logged = [];
  connection.onNotification('window/showMessage', (p) => shown.push(p));
  connection.onNotification('window/logMessage', (p) => logged.push(p));
  connection.onRequest('workspace/configuration', () => [{}]);
  connection.onRequest('client/registerCapability', () => null);
  connection.listen();

  const init = await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'project' }],
    capabilities: {},
  }), 'the initialize result');
  assert.equal(init.capabilities.documentFormattingProvider, true);
  await connection.sendNotification(InitializedNotification.type, {});
  for (const [name, text] of [['rtl/messy.sv', MESSY], ['rtl/six.sv', SIX], ['rtl/broken.sv', BROKEN], ['rtl/typed.sv', TYPED]]) {
    await connection.sendNotification(DidOpenTextDocumentNotification.type, {
      textDocument: { uri: uri(name), languageId: 'systemverilog', version: 1, text },
    });
  }
  const options = { tabSize: 2, insertSpaces: true, trimTrailingWhitespace: true };
  const doc = (name) => ({ uri: uri(name) });

  // Whole document: one edit, and the text it makes is the formatter's.
  const edits = await withDeadline(connection.sendRequest(DocumentFormattingRequest.type,
    { textDocument: doc('rtl/messy.sv'), options }), 'formatting');
  assert.equal(edits.length, 1);
  const formatted = applied(MESSY, edits);
  assert.equal(formatted, MESSY_FORMATTED);
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: uri('rtl/clean.sv'), languageId: 'systemverilog', version: 1, text: formatted },
  });
  assert.deepEqual(await withDeadline(connection.sendRequest(DocumentFormattingRequest.type,
    { textDocument: doc('rtl/clean.sv'), options }), 'formatting clean text'), []);
  assert.equal(await withDeadline(connection.sendRequest(DocumentFormattingRequest.type,
    { textDocument: doc('rtl/closed.sv'), options }), 'formatting a closed document'), null);
  assert.deepEqual(shown, []);

  // A syntax error: [] and one Error message, shown and logged.
  assert.deepEqual(await withDeadline(connection.sendRequest(DocumentFormattingRequest.type,
    { textDocument: doc('rtl/broken.sv'), options }), 'formatting a syntax error'), []);
  assert.equal(shown.length, 1);
  assert.equal(shown[0].type, 1);
  assert.ok(shown[0].message.startsWith('tarvek: cannot format \u2014 parse error'), shown[0].message);
  assert.ok(logged.some((p) => p.type === 1 && p.message === shown[0].message));
  shown.length = 0;

  // Ranges: the line where a range ends at character 0 is left alone;
  // several ranges are sorted and merged.
  const ranged = await withDeadline(connection.sendRequest(DocumentRangeFormattingRequest.type, {
    textDocument: doc('rtl/six.sv'), options,
    range: { start: { line: 2, character: 0 }, end: { line: 5, character: 0 } },
  }), 'rangeFormatting');
  assert.equal(ranged.length, 1);
  assert.equal(laidOut(ranged), '345');
  const range = (a, b) => ({ start: { line: a, character: 0 }, end: { line: b, character: 1 } });
  const multi = await withDeadline(connection.sendRequest('textDocument/rangesFormatting', {
    textDocument: doc('rtl/six.sv'), options, ranges: [range(5, 5), range(0, 1)],
  }), 'rangesFormatting');
  assert.equal(laidOut(multi), '126');
  assert.deepEqual(await withDeadline(connection.sendRequest('textDocument/rangesFormatting', {
    textDocument: doc('rtl/six.sv'), options, ranges: [],
  }), 'rangesFormatting without ranges'), []);
  assert.deepEqual(shown, []);

  // Line ends: a CRLF document is answered in CRLF; a range request changes
  // the lines of its items only, counted as the protocol counts them.
  const open = (name, text) => connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: uri(name), languageId: 'systemverilog', version: 1, text },
  });
  const crlf = MESSY.replaceAll('\n', '\r\n');
  await open('rtl/crlf.sv', crlf);
  const crlfEdits = await withDeadline(connection.sendRequest(DocumentFormattingRequest.type,
    { textDocument: doc('rtl/crlf.sv'), options }), 'formatting CRLF');
  assert.equal(applied(crlf, crlfEdits), MESSY_FORMATTED.replaceAll('\n', '\r\n'));
  await open('rtl/crlf-clean.sv', MESSY_FORMATTED.replaceAll('\n', '\r\n'));
  assert.deepEqual(await withDeadline(connection.sendRequest(DocumentFormattingRequest.type,
    { textDocument: doc('rtl/crlf-clean.sv'), options }), 'formatting formatted CRLF'), []);
  // A document with a lone CR, which editors and tools read as other lines,
  // gets no edit: [] and the refusal shown, naming the file and the line of
  // its first lone CR; a typed ";" gets [] and nothing said.
  const refused = (rel, line, answer) => {
    assert.deepEqual(answer, [], rel);
    assert.deepEqual(shown.splice(0).map((m) => m.message), [`tarvek: cannot format \u2014 ${join(root, rel)} has a `
      + `carriage return without a line feed on line ${line}, so editors and tools read its lines differently and `
      + 'tarvek edits nothing in it; convert its line ends to LF or CRLF and save it.'], rel);
  };
  const FIVE = ['a', 'b', 'c', 'd', 'e'].map((n) => `wire   ${n} ;`);
  for (const [name, eol] of [['crlf', '\r\n'], ['cr', '\r']]) {
    const text = FIVE.join(eol) + eol;
    await open(`rtl/five-${name}.sv`, text);
    const lineEdits = await withDeadline(connection.sendRequest(DocumentRangeFormattingRequest.type, {
      textDocument: doc(`rtl/five-${name}.sv`), options,
      range: { start: { line: 3, character: 0 }, end: { line: 3, character: 2 } },
    }), `rangeFormatting ${name}`);
    if (name === 'cr') {
      refused(`rtl/five-${name}.sv`, 1, lineEdits);
      continue;
    }
    assert.equal(lineEdits.length, 1);
    assert.equal(lineEdits[0].range.start.line, 3);
    assert.equal(lineEdits[0].range.end.line, 3);
    assert.equal(applied(text, lineEdits), FIVE.map((l, k) => (k === 3 ? 'wire d;' : l)).join(eol) + eol);
  }
  // A "\r\r\n" holds a lone CR: a range request and a typed ";" on the line
  // of b are refused.
  const DECLS = ['module m;', '  wire   a;', '  wire   b;', '  wire   c;', 'endmodule'];
  for (const [name, ends, first] of [['one', ['\r\n', '\r\r\n', '\r\n', '\r\n', '\r\n'], 2],
    ['every', ['\r\r\n', '\r\r\n', '\r\r\n', '\r\r\n', '\r\r\n'], 1],
    ['mixed', ['\n\r', '\r', '\r\r\n', '\r\n', '\n'], 2]]) {
    const text = DECLS.map((l, k) => l + ends[k]).join('');
    await open(`rtl/mixed-${name}.sv`, text);
    const line = TextDocument.create('file:///x.sv', 'systemverilog', 1, text).positionAt(text.indexOf('  wire   b;')).line;
    const rangeEdits = await withDeadline(connection.sendRequest(DocumentRangeFormattingRequest.type, {
      textDocument: doc(`rtl/mixed-${name}.sv`), options,
      range: { start: { line, character: 0 }, end: { line, character: 11 } },
    }), `rangeFormatting mixed ${name}`);
    refused(`rtl/mixed-${name}.sv`, first, rangeEdits);
    const typedEdits = await withDeadline(connection.sendRequest(DocumentOnTypeFormattingRequest.type, {
      textDocument: doc(`rtl/mixed-${name}.sv`), position: { line, character: 11 }, ch: ';', options,
    }), `onTypeFormatting mixed ${name}`);
    assert.deepEqual(typedEdits, [], name);
  }
  // A blank line written as a lone "\r" after a comment or a directive: refused too.
  for (const [name, text] of [
    ['comment', 'module m (input   a);\n  // note\n\rendmodule\n'],
    ['define', 'module m (input   a);\n`define W 1\n\rendmodule\n'],
  ]) {
    await open(`rtl/blank-cr-${name}.sv`, text);
    const whole = await withDeadline(connection.sendRequest(DocumentRangeFormattingRequest.type, {
      textDocument: doc(`rtl/blank-cr-${name}.sv`), options,
      range: { start: { line: 0, character: 0 }, end: { line: 4, character: 0 } },
    }), `rangeFormatting blank CR ${name}`);
    refused(`rtl/blank-cr-${name}.sv`, 3, whole);
    const semicolon = await withDeadline(connection.sendRequest(DocumentOnTypeFormattingRequest.type, {
      textDocument: doc(`rtl/blank-cr-${name}.sv`), position: { line: 0, character: 21 }, ch: ';', options,
    }), `onTypeFormatting blank CR ${name}`);
    assert.deepEqual(semicolon, [], name);
  }
  // A ";" typed in a class method, and a range on its line, lay out that
  // method alone: the class's other members keep their hand layout, as in a
  // module, and in a class inside a package too.
  for (const [name, head, end, pad] of [['class', '', '', ''], ['module', '', '', ''],
    ['packaged', 'package p;\n', 'endpackage\n', '  ']]) {
    const [first, last] = name === 'module' ? ['module m2;', 'endmodule'] : ['class c2;', 'endclass'];
    const lines = [first, '  int a;', '  int   bb;', '  function void f();', '    a   = 1;', '  endfunction',
      '  function void g();', '    if (a) bb = 2;', '    a = a+1;', '    bb = bb+1;', '  endfunction',
      '  function void h();', '    wait(a);', '  endfunction', last];
    const text = head + lines.map((l) => pad + l + '\n').join('') + end;
    const want = text.replace('a = a+1;', 'a = a + 1;').replace('bb = bb+1;', 'bb = bb + 1;');
    const typedLine = (head ? 1 : 0) + 8;
    await open(`rtl/method-${name}.sv`, text);
    const semicolon = await withDeadline(connection.sendRequest(DocumentOnTypeFormattingRequest.type, {
      textDocument: doc(`rtl/method-${name}.sv`), options,
      position: { line: typedLine, character: pad.length + 12 }, ch: ';',
    }), `onTypeFormatting method ${name}`);
    assert.equal(applied(text, semicolon), want, name);
    const ranged = await withDeadline(connection.sendRequest(DocumentRangeFormattingRequest.type, {
      textDocument: doc(`rtl/method-${name}.sv`), options,
      range: { start: { line: typedLine, character: 0 }, end: { line: typedLine, character: 4 } },
    }), `rangeFormatting method ${name}`);
    assert.equal(applied(text, ranged), want, name);
    for (const edit of [...semicolon, ...ranged]) {
      assert.ok(edit.range.start.line >= typedLine - 2 && edit.range.end.line <= typedLine + 3,
        `${name}: ${JSON.stringify(edit.range)}`);
    }
  }
  assert.deepEqual(shown, []);

  // A use of a macro that a header defines so that tools read it
  // differently keeps the line break after it, as one of a macro the file
  // defines: the whole file, a range on its lines and a typed ";".
  await open('rtl/t.sv', DISPUTED_USE);
  const disputedWhole = await withDeadline(connection.sendRequest(DocumentFormattingRequest.type,
    { textDocument: doc('rtl/t.sv'), options }), 'formatting beside a disputed macro');
  assert.equal(applied(DISPUTED_USE, disputedWhole), '`include "d.svh"\nmodule t;\n' +
    '  localparam int P = `B1\n  ;\n  initial begin\n    $display("P=%0d", P);\n    $finish;\n  end\nendmodule\n');
  const disputedRange = await withDeadline(connection.sendRequest(DocumentRangeFormattingRequest.type, {
    textDocument: doc('rtl/t.sv'), options,
    range: { start: { line: 2, character: 0 }, end: { line: 3, character: 1 } },
  }), 'rangeFormatting beside a disputed macro');
  assert.equal(applied(DISPUTED_USE, disputedRange),
    DISPUTED_USE.replace('localparam int P = `B1\n;\n', '  localparam int P = `B1\n  ;\n'));
  const disputedTyped = await withDeadline(connection.sendRequest(DocumentOnTypeFormattingRequest.type, {
    textDocument: doc('rtl/t.sv'), position: { line: 3, character: 1 }, ch: ';', options,
  }), 'onTypeFormatting beside a disputed macro');
  assert.ok(applied(DISPUTED_USE, disputedTyped).includes('`B1\n'), JSON.stringify(disputedTyped));
  assert.deepEqual(shown, []);

  // Formatting on save: off by default, then on through the client settings.
  const save = { textDocument: doc('rtl/messy.sv'), reason: 1 };
  assert.equal(await withDeadline(connection.sendRequest(WillSaveTextDocumentWaitUntilRequest.type, save),
    'willSaveWaitUntil off'), null);
  await connection.sendNotification(DidChangeConfigurationNotification.type,
    { settings: { tarvek: { formatOnSave: true, indent: 4 } } });
  const saved = await withDeadline(connection.sendRequest(WillSaveTextDocumentWaitUntilRequest.type, save),
    'willSaveWaitUntil on');
  assert.equal(saved.length, 1);
  assert.equal(applied(MESSY, saved), MESSY_FORMATTED.replaceAll('\n  ', '\n    '));

  // On type: a new line is indented to its block level (4 spaces, the
  // setting); ";" lays out its own line only.
  const typed = (line, character, ch) => withDeadline(connection.sendRequest(DocumentOnTypeFormattingRequest.type, {
    textDocument: doc('rtl/typed.sv'), position: { line, character }, ch, options,
  }), `onTypeFormatting ${JSON.stringify(ch)}`);
  assert.equal(applied(TYPED, await typed(3, 0, '\n')), 'module m;\nwire   a ;\nassign a=1;\n    \nendmodule\n');
  assert.equal(applied(TYPED, await typed(2, 11, ';')), 'module m;\nwire   a ;\n    assign a = 1;\n\t \nendmodule\n');
  assert.deepEqual(await typed(2, 10, ';'), []);
  assert.deepEqual(shown, []);

  try {
    await shutDown(connection, exited, stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log('node client formatting: 1 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
