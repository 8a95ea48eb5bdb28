// Diagnostics as an editor's client library receives them from tarvek-server.
// A pushing client: open a file with one syntax error and one tab, get exactly
// those two diagnostics at the right UTF-16 positions, fix the error with an
// incremental change and see only the tab remain. A pulling client: never
// pushed to, answered full or unchanged by result id.
//
//   node diagnostics_session.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import {
  createProtocolConnection,
  StreamMessageReader,
  StreamMessageWriter,
  InitializeRequest,
  InitializedNotification,
  ShutdownRequest,
  ExitNotification,
  DidOpenTextDocumentNotification,
  DidChangeTextDocumentNotification,
  PublishDiagnosticsNotification,
  DocumentDiagnosticRequest,
  DiagnosticSeverity,
} from 'vscode-languageserver-protocol/node.js';
import { TextDocument } from 'vscode-languageserver-textdocument';
import { withDeadline } from './harness.mjs';

const URI = 'file:///tarvek-e2e-absent/top.sv';
// The comment before the error holds characters of two and four bytes (one
// and two UTF-16 units), so byte columns and protocol columns differ.
// Nothing is declared, so the signal rules have nothing to say.
const TEXT = 'module top;\n\t// indented with a tab\n  /* \u00e9\u{1F600} */ initial #;\nendmodule\n';

async function start(capabilities) {
  const server = spawn(process.argv[2], [], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  server.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
  const connection = createProtocolConnection(
    new StreamMessageReader(server.stdout), new StreamMessageWriter(server.stdin));
  // Published lists in arrival order; waiters take them one by one.
  const published = [];
  const waiters = [];
  connection.onNotification(PublishDiagnosticsNotification.type, (params) => {
    const waiter = waiters.shift();
    if (waiter) waiter(params); else published.push(params);
  });
  connection.listen();
  await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: 'file:///tarvek-e2e-absent',
    workspaceFolders: null,
    capabilities,
  }), 'the initialize result');
  await connection.sendNotification(InitializedNotification.type, {});
  const nextPublished = (what) => withDeadline(
    published.length > 0 ? Promise.resolve(published.shift()) : new Promise((resolve) => waiters.push(resolve)),
    what);
  const stop = async () => {
    assert.equal(await withDeadline(connection.sendRequest(ShutdownRequest.type), 'the shutdown answer'), null);
    await connection.sendNotification(ExitNotification.type);
    const { code, signal } = await withDeadline(exited, 'the server to exit');
    connection.dispose();
    assert.equal(signal, null, `the server died by ${signal}`);
    assert.equal(code, 0, `exit status ${code}; stderr: ${stderr}`);
  };
  return { connection, nextPublished, published, stop };
}

// The protocol range of `length` UTF-16 units at the first `needle` of the document.
function rangeOf(doc, needle, length) {
  const offset = doc.getText().indexOf(needle);
  assert.ok(offset >= 0, needle);
  return { start: doc.positionAt(offset), end: doc.positionAt(offset + length) };
}

const tabDiagnostic = (doc) => ({
  range: rangeOf(doc, '\t', 1),
  severity: DiagnosticSeverity.Warning,
  code: 'no-tabs',
  source: 'tarvek',
  message: 'tab character; indent with spaces',
});

async function pushingClient() {
  const { connection, nextPublished, stop } = await start({});
  let doc = TextDocument.create(URI, 'systemverilog', 1, TEXT);
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: URI, languageId: 'systemverilog', version: 1, text: TEXT },
  });
  const opened = await nextPublished('the diagnostics of the opened file');
  assert.equal(opened.uri, URI);
  assert.equal(opened.version, undefined);
  const error = {
    range: rangeOf(doc, '#;', 2),
    severity: DiagnosticSeverity.Error,
    source: 'tarvek',
    message: 'expected expression (found ";")',
  };
  error.range.start.character += 1;  // just the ";"
  assert.deepEqual(error.range, { start: { line: 2, character: 21 }, end: { line: 2, character: 22 } });
  assert.deepEqual(opened.diagnostics, [error, tabDiagnostic(doc)]);

  const fix = { range: { start: error.range.start, end: error.range.start }, text: '1' };
  doc = TextDocument.update(doc, [fix], 2);
  await connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri: URI, version: 2 },
    contentChanges: [fix],
  });
  const fixed = await nextPublished('the diagnostics after the fix');
  assert.deepEqual(fixed, { uri: URI, diagnostics: [tabDiagnostic(doc)] });
  await stop();
}

async function pullingClient() {
  const { connection, published, stop } = await start({ textDocument: { diagnostic: {} } });
  const doc = TextDocument.create(URI, 'systemverilog', 1, TEXT);
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: URI, languageId: 'systemverilog', version: 1, text: TEXT },
  });
  const pull = (previousResultId) => withDeadline(connection.sendRequest(DocumentDiagnosticRequest.type, {
    textDocument: { uri: URI }, previousResultId,
  }), 'a diagnostic report');
  const first = await pull(undefined);
  assert.equal(first.kind, 'full');
  assert.deepEqual(first.items.map((d) => d.severity), [DiagnosticSeverity.Error, DiagnosticSeverity.Warning]);
  assert.deepEqual(first.items[1], tabDiagnostic(doc));
  assert.deepEqual(await pull(first.resultId), { kind: 'unchanged', resultId: first.resultId });
  await connection.sendNotification(DidChangeTextDocumentNotification.type, {
    textDocument: { uri: URI, version: 2 },
    contentChanges: [{ range: { start: { line: 2, character: 21 }, end: { line: 2, character: 21 } }, text: '1' }],
  });
  const after = await pull(first.resultId);
  assert.equal(after.kind, 'full');
  assert.notEqual(after.resultId, first.resultId);
  assert.deepEqual(after.items, [tabDiagnostic(doc)]);
  await stop();
  assert.deepEqual(published, [], 'a pulling client is never pushed to');
}

async function main() {
  assert.ok(process.argv[2], 'usage: node diagnostics_session.mjs path/to/tarvek-server');
  await pushingClient();
  await pullingClient();
  console.log('diagnostics session: 2 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
