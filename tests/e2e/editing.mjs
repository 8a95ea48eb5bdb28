// Drives tarvek-server's document-structure requests with the protocol client
// library over one open document: the outline, folding ranges, selection
// ranges, linked editing of a module's name and end label, semantic tokens in
// full, as a delta after a change and for a range, and the custom
// "tarvek/scopePairs" request.
//
//   node editing.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  InitializeRequest,
  InitializedNotification,
  DidOpenTextDocumentNotification,
  DidChangeTextDocumentNotification,
  DocumentSymbolRequest,
  FoldingRangeRequest,
  SelectionRangeRequest,
  LinkedEditingRangeRequest,
  SemanticTokensRequest,
  SemanticTokensDeltaRequest,
  SemanticTokensRangeRequest,
} from 'vscode-languageserver-protocol/node.js';
import { shutDown, startServer, withDeadline, writeProject } from './harness.mjs';

const TEXT = [
  'module top(input logic clk);',
  '  logic q;',
  '  /* state',
  '     kept here */',
  '  always_ff @(posedge clk) begin : tick',
  '    q <= ~q;',
  '  end : tick',
  'endmodule : top',
  '',
].join('\n');

const range = (l1, c1, l2, c2) => ({ start: { line: l1, character: c1 }, end: { line: l2, character: c2 } });

// The absolute (line, start, length, type, modifiers) of encoded token data.
function decode(data) {
  const out = [];
  let line = 0;
  let start = 0;
  for (let i = 0; i < data.length; i += 5) {
    line += data[i];
    start = data[i] === 0 ? start + data[i + 1] : data[i + 1];
    out.push([line, start, data[i + 2], data[i + 3], data[i + 4]]);
  }
  return out;
}

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node editing.mjs path/to/tarvek-server');
  const root = writeProject('tarvek-e2e-editing-', { 'rtl/top.sv': TEXT });
  const uri = pathToFileURL(join(root, 'rtl/top.sv')).href;
  const { connection, exited, stderr } = startServer(serverPath);
  connection.onRequest('workspace/configuration', () => [{}]);
  connection.onRequest('client/registerCapability', () => null);
  connection.listen();

  const init = await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'project' }],
    capabilities: {},
  }), 'the initialize result');
  const legend = init.capabilities.semanticTokensProvider.legend;
  await connection.sendNotification(InitializedNotification.type, {});
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'systemverilog', version: 1, text: TEXT },
  });
  const textDocument = { uri };

  const symbols = await withDeadline(connection.sendRequest(DocumentSymbolRequest.type, { textDocument }), 'documentSymbol');
  assert.equal(symbols.length, 1);
  assert.deepEqual({ name: symbols[0].name, detail: symbols[0].detail, kind: symbols[0].kind },
    { name: 'top', detail: 'module', kind: 5 });
  assert.deepEqual(symbols[0].selectionRange, range(0, 7, 0, 10));
  assert.deepEqual(symbols[0].children.map((s) => [s.name, s.detail, s.kind]),
    [['clk', 'port', 13], ['q', 'variable', 13], ['tick', 'block', 2]]);

  const folds = await withDeadline(connection.sendRequest(FoldingRangeRequest.type, { textDocument }), 'foldingRange');
  assert.deepEqual(folds, [
    { startLine: 0, endLine: 6, kind: 'region' },
    { startLine: 2, endLine: 3, kind: 'comment' },
    { startLine: 4, endLine: 5, kind: 'region' },
  ]);

  const [selection] = await withDeadline(connection.sendRequest(SelectionRangeRequest.type,
    { textDocument, positions: [{ line: 5, character: 4 }] }), 'selectionRange');
  const chain = [];
  for (let s = selection; s; s = s.parent) chain.push(s.range);
  assert.deepEqual(chain[0], range(5, 4, 5, 5));
  assert.deepEqual(chain[chain.length - 1], range(0, 0, 8, 0));

  const linked = await withDeadline(connection.sendRequest(LinkedEditingRangeRequest.type,
    { textDocument, position: { line: 7, character: 13 } }), 'linkedEditingRange');
  assert.deepEqual(linked, { ranges: [range(0, 7, 0, 10), range(7, 12, 7, 15)], wordPattern: '^[A-Za-z_][A-Za-z0-9_$]*$' });
  assert.equal(await withDeadline(connection.sendRequest(LinkedEditingRangeRequest.type,
    { textDocument, position: { line: 1, character: 8 } }), 'linkedEditingRange off a name'), null);

  const full = await withDeadline(connection.sendRequest(SemanticTokensRequest.type, { textDocument }), 'semanticTokens/full');
  const tokens = decode(full.data);
  const named = (line, start) => tokens.find((t) => t[0] === line && t[1] === start);
  assert.equal(legend.tokenTypes[named(0, 0)[3]], 'keyword');
  assert.deepEqual(named(0, 7).slice(2), [3, legend.tokenTypes.indexOf('class'), 1]);
  assert.deepEqual(named(1, 8).slice(2), [1, legend.tokenTypes.indexOf('variable'), 1]);
  assert.deepEqual(named(5, 4).slice(2), [1, legend.tokenTypes.indexOf('variable'), 0]);
  assert.equal(legend.tokenTypes[named(3, 0)[3]], 'comment');

  // One line typed in: the delta edits the answer the client holds into the new full list.
  const edited = TEXT.replace('  logic q;\n', '  logic q;\n  logic r;\n');
  await connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 }, contentChanges: [{ range: range(2, 0, 2, 0), text: '  logic r;\n' }],
  });
  const delta = await withDeadline(connection.sendRequest(SemanticTokensDeltaRequest.type,
    { textDocument, previousResultId: full.resultId }), 'semanticTokens/full/delta');
  assert.notEqual(delta.resultId, full.resultId);
  assert.equal(delta.edits.length, 1);
  const data = [...full.data];
  data.splice(delta.edits[0].start, delta.edits[0].deleteCount, ...delta.edits[0].data);
  const again = await withDeadline(connection.sendRequest(SemanticTokensRequest.type, { textDocument }), 'semanticTokens/full again');
  assert.deepEqual(data, again.data);
  assert.equal(edited.split('\n')[2], '  logic r;');

  const part = await withDeadline(connection.sendRequest(SemanticTokensRangeRequest.type,
    { textDocument, range: range(2, 0, 3, 0) }), 'semanticTokens/range');
  assert.deepEqual(part, { data: [2, 2, 5, legend.tokenTypes.indexOf('keyword'), 0, 0, 6, 1, legend.tokenTypes.indexOf('variable'), 1] });

  const pairs = await withDeadline(connection.sendRequest('tarvek/scopePairs', { textDocument }), 'tarvek/scopePairs');
  assert.deepEqual(pairs, { pairs: [{ open: range(5, 27, 5, 32), close: range(7, 2, 7, 5), depth: 0 }], unmatched: [] });

  try {
    await shutDown(connection, exited, stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log('node client editing: 1 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
