// Drives tarvek-server's code actions, port commands and include updates on
// file renames with the protocol client library over a small project on
// disk: lint quick fixes and fix all, the port actions on a port and on an
// instance, the three port commands through workspace/applyEdit (and their
// answer to a client without it), a refused command, and willRenameFiles.
//
//   node actions.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  InitializeRequest,
  InitializedNotification,
  DidOpenTextDocumentNotification,
  CodeActionRequest,
  ExecuteCommandRequest,
  WillRenameFilesRequest,
} from 'vscode-languageserver-protocol/node.js';
import { failure, shutDown, startServer, withDeadline, writeProject } from './harness.mjs';

const LEAF = 'module leaf(input logic a, input logic b);\nendmodule\n';
const TOP = '`include "defs.vh"\nmodule top;\n  logic x;  \n  leaf u(.a(x));\nendmodule\n';

function project() {
  return writeProject('tarvek-e2e-actions-', {
    'rtl/leaf.sv': LEAF,
    'rtl/top.sv': TOP,
    'rtl/defs.vh': '`define W 8\n',
    'rtl/other.sv': '`include "keep.vh"\nmodule other;\nendmodule\n',
    'rtl/keep.vh': '`define K 1\n',
  });
}

// A server started over `root` for a client with `capabilities`; `applied`
// collects the workspace/applyEdit requests it receives.
async function start(serverPath, root, capabilities) {
  const { connection, exited, stderr } = startServer(serverPath);
  const session = { connection, exited, stderr, applied: [], shown: [] };
  connection.onNotification('window/showMessage', (p) => session.shown.push(p));
  connection.onNotification('window/logMessage', () => {});
  connection.onRequest('workspace/configuration', () => [{}]);
  connection.onRequest('client/registerCapability', () => null);
  connection.onRequest('workspace/applyEdit', (p) => {
    session.applied.push(p);
    return { applied: true };
  });
  connection.listen();
  await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'project' }],
    capabilities,
  }), 'the initialize result');
  await connection.sendNotification(InitializedNotification.type, {});
  return session;
}

async function open(connection, uri, text) {
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'systemverilog', version: 1, text },
  });
}

const range = (line, character, endLine = line, endCharacter = character) => ({
  start: { line, character }, end: { line: endLine, character: endCharacter },
});

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node actions.mjs path/to/tarvek-server');
  const root = project();
  const uri = (name) => pathToFileURL(join(root, name)).href;
  const top = uri('rtl/top.sv');
  const leaf = uri('rtl/leaf.sv');

  const editor = await start(serverPath, root, { workspace: { applyEdit: true } });
  const { connection } = editor;
  await open(connection, top, TOP);
  await open(connection, leaf, LEAF);
  const actions = (params, what) => withDeadline(connection.sendRequest(CodeActionRequest.type, params), what);

  // Lint: the trailing blanks of line 2 get a quick fix, and fix all takes them too.
  const lint = await actions({ textDocument: { uri: top }, range: range(2, 0, 2, 12), context: { diagnostics: [] } },
    'code actions on a lint finding');
  assert.deepEqual(lint.map((a) => [a.title, a.kind]), [
    ['tarvek: no whitespace at the end of a line [no-trailing-whitespace]', 'quickfix'],
    ['tarvek: fix all auto-fixable lint violations', 'source.fixAll.tarvek'],
  ]);
  assert.equal(lint[0].isPreferred, true);
  assert.equal(lint[0].diagnostics[0].code, 'no-trailing-whitespace');
  assert.deepEqual(lint[0].edit, { changes: { [top]: [{ range: range(2, 10, 2, 12), newText: '' }] } });
  assert.deepEqual(lint[1].edit, {
    changes: { [top]: [{ range: range(0, 0, 5, 0), newText: TOP.replace('x;  \n', 'x;\n') }] },
  });
  assert.deepEqual(await actions({ textDocument: { uri: top }, range: range(2, 0), context: { diagnostics: [], only: [] } },
    'code actions with an empty only list'), []);

  // Port actions: on a port of leaf, and on the instance u in top.
  const onPort = await actions({ textDocument: { uri: leaf }, range: range(0, 24), context: { diagnostics: [] } },
    'code actions on a port');
  assert.deepEqual(onPort.map((a) => [a.title, a.kind]),
    [['tarvek: remove port `a` (updates 1 instantiation)', 'refactor.rewrite.tarvek.ports']]);
  assert.deepEqual(Object.keys(onPort[0].edit.changes).sort(), [leaf, top].sort());
  const onInstance = await actions({
    textDocument: { uri: top }, range: range(3, 7), context: { diagnostics: [], only: ['refactor.rewrite'] },
  }, 'code actions on an instance');
  assert.deepEqual(onInstance.map((a) => a.title), ['tarvek: connect 1 missing port']);
  assert.deepEqual(Object.keys(onInstance[0].edit.changes), [top]);

  // The three commands reach the editor through workspace/applyEdit and answer null.
  const command = (name, args) => connection.sendRequest(ExecuteCommandRequest.type, { command: name, arguments: args });
  assert.equal(await withDeadline(command('tarvek.propagatePorts', [top, { line: 3, character: 7 }]), 'propagatePorts'), null);
  assert.equal(await withDeadline(command('tarvek.removePort', [leaf, { line: 0, character: 24 }]), 'removePort'), null);
  assert.equal(await withDeadline(command('tarvek.addPort', [top, 'leaf', 'input logic c']), 'addPort'), null);
  assert.deepEqual(editor.applied.map((p) => [p.label, Object.keys(p.edit.changes).sort()]), [
    ['tarvek: tarvek.propagatePorts', [top]],
    ['tarvek: tarvek.removePort', [leaf, top].sort()],
    ['tarvek: tarvek.addPort', [leaf, top].sort()],
  ]);
  assert.deepEqual(editor.applied[0].edit, onInstance[0].edit);
  assert.deepEqual(editor.applied[1].edit, onPort[0].edit);
  assert.deepEqual(await failure(command('tarvek.PropagatePorts', [top, { line: 3, character: 7 }]), 'a misspelt command'),
    { code: -32803, message: 'tarvek: `tarvek.PropagatePorts` is not a tarvek command.' });
  assert.deepEqual(await failure(command('tarvek.removePort', [top]), 'a command without its position'),
    { code: -32803, message: 'tarvek: tarvek.removePort wants a position as its second argument.' });

  // Moving defs.vh rewrites top's include; other's include of keep.vh stays.
  const renamed = await withDeadline(connection.sendRequest(WillRenameFilesRequest.type, {
    files: [{ oldUri: uri('rtl/defs.vh'), newUri: uri('rtl/common/defs.vh') }],
  }), 'willRenameFiles');
  assert.deepEqual(renamed, { changes: { [top]: [{ range: range(0, 10, 0, 17), newText: 'common/defs.vh' }] } });
  assert.equal(await withDeadline(connection.sendRequest(WillRenameFilesRequest.type, {
    files: [{ oldUri: uri('rtl/notes.txt'), newUri: uri('rtl/old-notes.txt') }],
  }), 'willRenameFiles of a text file'), null);
  // The commands' notes were shown, one each; the include update had none.
  assert.deepEqual(editor.shown.map((m) => m.message), [
    'tarvek: no signal named `b` is in scope at top.sv:4, so those connections were left as `/* TODO: connect */`.',
    'tarvek: `.a(x)` at top.sv:4 was deleted with the port.',
    'tarvek: no signal named `c` is in scope at `u` (top.sv:4), so its connection was left as `/* TODO: connect */`.',
  ]);
  await shutDown(connection, editor.exited, editor.stderr);

  // A client that cannot apply edits gets the edit as the command's answer.
  const plain = await start(serverPath, root, {});
  await open(plain.connection, top, TOP);
  const answered = await withDeadline(plain.connection.sendRequest(ExecuteCommandRequest.type,
    { command: 'tarvek.propagatePorts', arguments: [top, { line: 3, character: 7 }] }), 'propagatePorts without applyEdit');
  assert.deepEqual(answered, onInstance[0].edit);
  assert.deepEqual(plain.applied, []);

  try {
    await shutDown(plain.connection, plain.exited, plain.stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log('node client actions: 1 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
