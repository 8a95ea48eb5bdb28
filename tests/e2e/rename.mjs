// Drives tarvek-server's prepareRename and rename with the protocol client
// library over a small project on disk: the name under the cursor, a rename
// across files that follows an open document's unsaved text with nothing
// left to report, a refusal, a module renamed while a path spells its name
// after a dot, and the answers for an unsaved buffer and for a document that
// is not open.
//
//   node rename.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  InitializeRequest,
  InitializedNotification,
  DidOpenTextDocumentNotification,
  PrepareRenameRequest,
  RenameRequest,
} from 'vscode-languageserver-protocol/node.js';
import { failure, shutDown, startServer, withDeadline, writeProject } from './harness.mjs';

function project() {
  return writeProject('tarvek-e2e-rename-', {
    'rtl/leaf.sv': 'module leaf(input logic p);\nendmodule\n',
    'rtl/top.sv': 'module top;\n  leaf u(.p(1\'b0));\nendmodule\n',
    'rtl/defs.svh': '`define MAKE leaf\n',
    // An instance that shares its module's name, reached by a path from the
    // test bench: a name after a dot is never the module.
    'rtl/core.sv': 'module core(output logic o);\n  assign o = 1\'b0;\nendmodule\n',
    'rtl/soc.sv': 'module soc(output logic o);\n  core core(.o(o));\nendmodule\n',
    'rtl/tb.sv': 'module tb;\n  soc dut(.o());\n  initial $display("%b", tb.dut.core.o);\nendmodule\n',
    // Two files that the editor would see as one document: a backslash is
    // written as a slash in a file URI.
    'rtl/twin.sv': 'module twin;\nendmodule\n',
    'rtl/dup.sv': 'module d1;\n  twin a();\nendmodule\n',
    'rtl\\dup.sv': 'module d2;\n  twin b();\nendmodule\n',
  });
}

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node rename.mjs path/to/tarvek-server');
  const root = project();
  const uri = (name) => pathToFileURL(join(root, name)).href;
  const { connection, exited, stderr } = startServer(serverPath);
  const shown = [];
  connection.onNotification('window/showMessage', (p) => shown.push(p));
  connection.onRequest('workspace/configuration', () => [{}]);
  connection.onRequest('client/registerCapability', () => null);
  connection.listen();

  await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'project' }],
    capabilities: {},
  }), 'the initialize result');
  await connection.sendNotification(InitializedNotification.type, {});

  // top.sv is open with two lines the disk does not have yet: its edit must
  // land where the open text has the name.
  const topText = '// draft\n\nmodule top;\n  leaf u(.p(1\'b0));\nendmodule\n';
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: uri('rtl/top.sv'), languageId: 'systemverilog', version: 1, text: topText },
  });
  const at = (line, character) => ({ textDocument: { uri: uri('rtl/top.sv') }, position: { line, character } });

  const prepared = await withDeadline(connection.sendRequest(PrepareRenameRequest.type, at(3, 4)), 'prepareRename');
  assert.deepEqual(prepared, {
    range: { start: { line: 3, character: 2 }, end: { line: 3, character: 6 } },
    placeholder: 'leaf',
  });
  assert.deepEqual(await failure(connection.sendRequest(PrepareRenameRequest.type, at(1, 0)), 'prepareRename on nothing'),
    { code: -32803, message: 'tarvek: there is no symbol to rename at this position.' });

  const edit = await withDeadline(connection.sendRequest(RenameRequest.type, { ...at(3, 3), newName: 'unit' }), 'rename');
  assert.deepEqual(edit, {
    changes: {
      [uri('rtl/leaf.sv')]: [{ range: { start: { line: 0, character: 7 }, end: { line: 0, character: 11 } }, newText: 'unit' }],
      [uri('rtl/top.sv')]: [{ range: { start: { line: 3, character: 2 }, end: { line: 3, character: 6 } }, newText: 'unit' }],
    },
  });
  // The macro whose body spells the name is never invoked: nothing is left to report.
  assert.deepEqual(shown, [], `shown: ${JSON.stringify(shown)}`);

  // A refusal reaches the user as the error's message.
  assert.deepEqual(await failure(connection.sendRequest(RenameRequest.type, { ...at(3, 3), newName: 'module' }), 'a refused rename'),
    { code: -32803, message: 'tarvek: `module` is a Verilog keyword.' });

  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: uri('rtl/core.sv'), languageId: 'systemverilog', version: 1,
      text: 'module core(output logic o);\n  assign o = 1\'b0;\nendmodule\n' },
  });
  const core = { textDocument: { uri: uri('rtl/core.sv') }, position: { line: 0, character: 8 } };
  assert.deepEqual(await withDeadline(connection.sendRequest(RenameRequest.type, { ...core, newName: 'engine' }),
    'rename of a module whose name a path spells after a dot'), {
    changes: {
      [uri('rtl/core.sv')]: [{ range: { start: { line: 0, character: 7 }, end: { line: 0, character: 11 } }, newText: 'engine' }],
      [uri('rtl/soc.sv')]: [{ range: { start: { line: 1, character: 2 }, end: { line: 1, character: 6 } }, newText: 'engine' }],
    },
  });

  // Edits for two files under one URI would lose one file's edits.
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: uri('rtl/twin.sv'), languageId: 'systemverilog', version: 1, text: 'module twin;\nendmodule\n' },
  });
  const twin = { textDocument: { uri: uri('rtl/twin.sv') }, position: { line: 0, character: 8 } };
  const clash = await failure(connection.sendRequest(RenameRequest.type, { ...twin, newName: 'pair' }), 'a rename onto one URI');
  assert.deepEqual(clash, {
    code: -32803,
    message: `tarvek: tarvek found ${join(root, 'rtl/dup.sv')} and ${join(root, 'rtl\\dup.sv')} to be one document to the editor; no edits were made.`,
  });

  // An unsaved buffer has no file to rename in; a document never opened gets null.
  const untitled = 'untitled:Untitled-1';
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: untitled, languageId: 'systemverilog', version: 1, text: 'module scratch;\nendmodule\n' },
  });
  const inUntitled = { textDocument: { uri: untitled }, position: { line: 0, character: 8 } };
  const unsaved = { code: -32803, message: 'tarvek: tarvek can only rename inside a saved file.' };
  assert.deepEqual(await failure(connection.sendRequest(PrepareRenameRequest.type, inUntitled), 'prepareRename unsaved'), unsaved);
  assert.deepEqual(await failure(connection.sendRequest(RenameRequest.type, { ...inUntitled, newName: 'x' }), 'rename unsaved'), unsaved);
  const closed = { textDocument: { uri: uri('rtl/leaf.sv') }, position: { line: 0, character: 8 } };
  assert.equal(await withDeadline(connection.sendRequest(PrepareRenameRequest.type, closed), 'prepareRename closed'), null);
  assert.equal(await withDeadline(connection.sendRequest(RenameRequest.type, { ...closed, newName: 'x' }), 'rename closed'), null);

  try {
    await shutDown(connection, exited, stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log('node client rename: 1 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
