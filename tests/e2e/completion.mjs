// Drives tarvek-server's completion, signature help and inline completion
// with the protocol client library over a small project on disk: a client
// with snippet support and one without, macros after a backtick, nothing
// inside a comment, templates at module level of a .v versus a .sv file, an
// instantiation item that inserts a complete instance, signature help after
// "(" and ",", and an inline completion closing an if.
//
//   node completion.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  InitializeRequest,
  InitializedNotification,
  DidOpenTextDocumentNotification,
  CompletionRequest,
  SignatureHelpRequest,
} from 'vscode-languageserver-protocol/node.js';
import { shutDown, startServer, withDeadline, writeProject } from './harness.mjs';

function project() {
  return writeProject('tarvek-e2e-completion-', {
    'rtl/fifo.sv': 'module fifo #(parameter WIDTH = 8) (input logic clk, input logic [WIDTH-1:0] din);\nendmodule\n',
    'rtl/defs.svh': '`define BUS_W 32\n`define BUS_MAX(a, b) a\n',
  });
}

// Starts a server for `root` whose client has or lacks snippet support.
async function start(serverPath, root, snippets) {
  const { connection, exited, stderr } = startServer(serverPath);
  connection.onRequest('workspace/configuration', () => [{}]);
  connection.onRequest('client/registerCapability', () => null);
  connection.onNotification('window/logMessage', () => {});
  connection.onNotification('window/showMessage', () => {});
  connection.onNotification('textDocument/publishDiagnostics', () => {});
  connection.listen();
  await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'project' }],
    capabilities: { textDocument: { completion: { completionItem: { snippetSupport: snippets } } } },
  }), 'the initialize result');
  await connection.sendNotification(InitializedNotification.type, {});
  return { connection, exited, stderr };
}

async function open(connection, uri, text) {
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'systemverilog', version: 1, text },
  });
}

const labels = (list) => (list === null ? [] : list.items.map((i) => i.label));
const group = (list, digit) => list.items.filter((i) => i.sortText.startsWith(digit)).map((i) => i.label);

async function withSnippets(serverPath, root, uri) {
  const { connection, exited, stderr } = await start(serverPath, root, true);
  const topText = [
    'module top;',
    '  logic clk;',
    '  fif',
    '  // a comment ',
    '  wire [`BUS : 0] w;',
    '  fifo #(.WIDTH(4)) u (clk, ',
    '  initial begin',
    '    if (',
    '  end',
    'endmodule',
    '',
  ].join('\n');
  await open(connection, uri('rtl/top.sv'), topText);
  const at = (line, character) => ({ textDocument: { uri: uri('rtl/top.sv') }, position: { line, character } });
  const complete = (line, character) => withDeadline(connection.sendRequest(CompletionRequest.type, at(line, character)), 'completion');

  // An instantiation item inserts a complete instance laid out at the cursor.
  const atModule = await complete(2, 5);
  const fifo = atModule.items.find((i) => i.label === 'fifo');
  assert.equal(fifo.sortText, '0fifo');
  assert.equal(fifo.insertTextFormat, 2);
  assert.deepEqual(fifo.textEdit, {
    range: { start: { line: 2, character: 2 }, end: { line: 2, character: 5 } },
    newText: 'fifo #(\n    .WIDTH(${1:8})\n  ) ${2:u_fifo} (\n    .clk(clk),\n    .din(${3:din})\n  );',
  });
  assert.match(fifo.documentation.value, /- `input logic clk` — connected, same name in scope/);

  // Inside a comment: nothing. After a backtick: the macros only.
  assert.equal(await complete(3, 14), null);
  const macros = await complete(4, 12);
  assert.deepEqual(labels(macros), ['`BUS_MAX', '`BUS_W']);
  assert.deepEqual(macros.items[0].textEdit.range, { start: { line: 4, character: 8 }, end: { line: 4, character: 12 } });

  // Signature help after "(" and after ",".
  const help = (line, character) => withDeadline(connection.sendRequest(SignatureHelpRequest.type, at(line, character)), 'signatureHelp');
  const afterParen = await help(5, 23);
  assert.equal(afterParen.signatures[0].label, 'fifo (input logic clk, input logic [WIDTH-1:0] din)');
  assert.equal(afterParen.activeParameter, 0);
  const afterComma = await help(5, 28);
  assert.equal(afterComma.activeParameter, 1);
  assert.deepEqual(afterComma.signatures[0].parameters, [{ label: [6, 21] }, { label: [23, 50] }]);
  const inParams = await help(5, 9);
  assert.equal(inParams.signatures[0].label, 'fifo #(WIDTH = 8)');

  // Inline completion closes the just-typed if.
  const inline = await withDeadline(connection.sendRequest('textDocument/inlineCompletion', {
    ...at(7, 8), context: { triggerKind: 1 },
  }), 'inlineCompletion');
  assert.deepEqual(inline, {
    items: [{ insertText: { kind: 'snippet', value: '${1:cond}) begin\n\t$0\nend' },
      range: { start: { line: 7, character: 8 }, end: { line: 7, character: 8 } } }],
  });

  // Module-level templates of a .sv file versus a .v file.
  await open(connection, uri('rtl/a.sv'), 'module a;\n  alw\nendmodule\n');
  await open(connection, uri('rtl/b.v'), 'module b;\n  alw\nendmodule\n');
  const inSv = await withDeadline(connection.sendRequest(CompletionRequest.type,
    { textDocument: { uri: uri('rtl/a.sv') }, position: { line: 1, character: 5 } }), 'completion in .sv');
  const inV = await withDeadline(connection.sendRequest(CompletionRequest.type,
    { textDocument: { uri: uri('rtl/b.v') }, position: { line: 1, character: 5 } }), 'completion in .v');
  assert.deepEqual(group(inSv, '3'), ['always_ff @(posedge clk)', 'always_ff with reset', 'always_comb begin/end']);
  assert.deepEqual(group(inV, '3'), ['always @(posedge clk)', 'always @(posedge clk or negedge rst_n)', 'always @(*)']);
  assert.ok(group(inV, '4').includes('always'));

  await shutDown(connection, exited, stderr);
}

async function withoutSnippets(serverPath, root, uri) {
  const { connection, exited, stderr } = await start(serverPath, root, false);
  await open(connection, uri('rtl/top.sv'), 'module top;\n  fif\n  initial begin\n    whi\n  end\nendmodule\n');
  const at = (line, character) => ({ textDocument: { uri: uri('rtl/top.sv') }, position: { line, character } });
  const atModule = await withDeadline(connection.sendRequest(CompletionRequest.type, at(1, 5)), 'plain completion');
  const fifo = atModule.items.find((i) => i.label === 'fifo');
  assert.equal(fifo.insertTextFormat, 1);
  assert.equal(fifo.textEdit.newText, 'fifo #(\n    .WIDTH(8)\n  ) u_fifo (\n    .clk(clk),\n    .din(din)\n  );');
  const statement = await withDeadline(connection.sendRequest(CompletionRequest.type, at(3, 7)), 'plain template');
  const loop = statement.items.find((i) => i.label === 'while begin/end');
  assert.equal(loop.insertTextFormat, 1);
  assert.equal(loop.textEdit.newText, 'while (cond) begin\n\n    end');
  await shutDown(connection, exited, stderr);
}

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node completion.mjs path/to/tarvek-server');
  const root = project();
  const uri = (name) => pathToFileURL(join(root, name)).href;
  try {
    await withSnippets(serverPath, root, uri);
    await withoutSnippets(serverPath, root, uri);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log('node client completion: 2 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
