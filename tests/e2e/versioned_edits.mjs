// Drives tarvek-server with the protocol client library as an editor that
// declares workspace.workspaceEdit.documentChanges and, like VS Code's client
// library, refuses an edit unless every version in it is its buffer's: a rename
// across an open document the client edited and a file that is not open, a
// rename while the editor holds changes of another buffer it has not sent
// (the edit is for the server's older version, so the editor refuses it
// instead of writing the name into a comment), a lint fix, which names
// its own document's version alone, and a port
// command through workspace/applyEdit, refused while an open document it
// does not edit holds unsent typing. Then an editor that applies the list
// in order as eglot 1.9 does, stopping at the first stale entry and keeping
// the files it already edited (edit_rules.mjs): a rename over two open
// documents and a closed file stops before it has edited any, and a lint
// fix beside a buffer with unsent typing applies. Last, a client
// that does not declare documentChanges gets the changes map, as before.
//
//   node versioned_edits.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  InitializeRequest,
  InitializedNotification,
  DidOpenTextDocumentNotification,
  DidChangeTextDocumentNotification,
  CodeActionRequest,
  ExecuteCommandRequest,
  RenameRequest,
} from 'vscode-languageserver-protocol/node.js';
import { TextDocument } from 'vscode-languageserver-textdocument';
import { shutDown, startServer, withDeadline, writeProject } from './harness.mjs';
import { rules, textsOf } from './edit_rules.mjs';

const TOP = 'module top; leaf u_leaf (); endmodule\n';
const LEAF = 'module leaf; endmodule\n';
const SUB = 'module sub(input logic a, input logic b);\nendmodule\n';
const USER = 'module a_user;\n  logic x;  \n  sub u(.a(x));\nendmodule\n';

function project() {
  return writeProject('tarvek-e2e-versioned-', {
    'rtl/top.sv': TOP, 'rtl/leaf.sv': LEAF, 'rtl/sub.sv': SUB, 'rtl/a_user.sv': USER,
  });
}

const range = (line, character, endLine = line, endCharacter = character) => ({
  start: { line, character }, end: { line: endLine, character: endCharacter },
});

// An editor over a server at `serverPath` for the project at `root`: its open
// buffers, the changes it has typed and not yet sent, and the edits it
// applies or refuses as VS Code's client library does.
async function editor(serverPath, root, capabilities) {
  const { connection, exited, stderr } = startServer(serverPath);
  const buffers = new Map();  // uri → TextDocument
  const unsent = new Map();   // uri → content changes not sent yet
  const self = { connection, exited, stderr, buffers, applied: [], refused: [] };

  // The texts after `edit`, by URI (closed files read from disk), or a
  // refusal naming the first buffer whose version the edit is not for; no
  // entry is applied unless every version matches.
  self.apply = (edit) => {
    const entries = edit.documentChanges
      ? edit.documentChanges.map((d) => [d.textDocument.uri, d.textDocument.version, d.edits])
      : Object.entries(edit.changes).map(([uri, edits]) => [uri, null, edits]);
    const texts = {};
    for (const [uri, version, edits] of entries) {
      const buffer = buffers.get(uri);
      if (buffer && version !== null && version !== buffer.version) {
        return { refused: `Buffer ${uri} newer than edits: ${buffer.version} against ${version}` };
      }
      const doc = buffer ?? TextDocument.create(uri, 'systemverilog', 0, readFileSync(new URL(uri), 'utf8'));
      texts[uri] = TextDocument.applyEdits(doc, edits);
    }
    return { texts };
  };
  // The editor's files as edit_rules.mjs takes them: its open buffers and
  // the files at `closed` as they are on disk.
  self.files = (closed = []) => new Map([
    ...[...buffers].map(([uri, doc]) => [uri, { text: doc.getText(), version: doc.version }]),
    ...closed.map((uri) => [uri, { text: readFileSync(new URL(uri), 'utf8'), version: null }]),
  ]);
  connection.onNotification('window/showMessage', () => {});
  connection.onNotification('window/logMessage', () => {});
  connection.onNotification('textDocument/publishDiagnostics', () => {});
  connection.onRequest('workspace/configuration', () => [{}]);
  connection.onRequest('client/registerCapability', () => null);
  connection.onRequest('workspace/applyEdit', (p) => {
    const result = self.apply(p.edit);
    if (result.refused) {
      self.refused.push(p);
      return { applied: false, failureReason: result.refused };
    }
    self.applied.push(p);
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

  self.open = async (uri, text) => {
    buffers.set(uri, TextDocument.create(uri, 'systemverilog', 1, text));
    await connection.sendNotification(DidOpenTextDocumentNotification.type, {
      textDocument: { uri, languageId: 'systemverilog', version: 1, text },
    });
  };
  // Types `changes` into the buffer: a new version the server has not seen.
  self.type = (uri, changes) => {
    const buffer = buffers.get(uri);
    buffers.set(uri, TextDocument.update(buffer, changes, buffer.version + 1));
    unsent.set(uri, [...(unsent.get(uri) ?? []), ...changes]);
  };
  // Sends what was typed into the buffer since it last sent.
  self.send = async (uri) => {
    await connection.sendNotification(DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version: buffers.get(uri).version }, contentChanges: unsent.get(uri) ?? [],
    });
    unsent.delete(uri);
  };
  return self;
}

// A rename asked in top.sv that edits top.sv and leaf.sv, both open, and
// twin.sv, not open, while leaf.sv holds a change the editor has not sent:
// the versions of leaf.sv and top.sv come first, so an editor that applies
// the list in order stops at leaf.sv's with no file edited, instead of renaming the module's uses in top.sv
// and twin.sv and leaving its declaration, which no longer compiles. Once the
// change is sent, the whole rename applies.
async function inOrder(serverPath) {
  const twinText = 'module twin; leaf u_twin (); endmodule\n';
  const root = writeProject('tarvek-e2e-in-order-', { 'rtl/top.sv': TOP, 'rtl/leaf.sv': LEAF, 'rtl/twin.sv': twinText });
  const uri = (name) => pathToFileURL(join(root, name)).href;
  const [top, leaf, twin] = [uri('rtl/top.sv'), uri('rtl/leaf.sv'), uri('rtl/twin.sv')];
  const comments = '// one\n// two\n';
  const eglot = await editor(serverPath, root, { workspace: { applyEdit: true, workspaceEdit: { documentChanges: true } } });
  const rename = (what) => withDeadline(eglot.connection.sendRequest(RenameRequest.type,
    { textDocument: { uri: top }, position: { line: 1, character: 13 }, newName: 'unit' }), what);
  await eglot.open(top, TOP);
  eglot.type(top, [{ range: range(0, 0), text: '// top\n' }]);
  await eglot.send(top);
  await eglot.open(leaf, LEAF);
  eglot.type(leaf, [{ range: range(0, 0), text: comments }]);

  const stale = await rename('a rename over an unsent change of another open document');
  assert.deepEqual(stale, {
    documentChanges: [
      { textDocument: { uri: leaf, version: 1 }, edits: [] },
      { textDocument: { uri: top, version: 2 }, edits: [] },
      { textDocument: { uri: leaf, version: 1 }, edits: [{ range: range(0, 7, 0, 11), newText: 'unit' }] },
      { textDocument: { uri: top, version: 2 }, edits: [{ range: range(1, 12, 1, 16), newText: 'unit' }] },
      { textDocument: { uri: twin, version: null }, edits: [{ range: range(0, 13, 0, 17), newText: 'unit' }] },
    ],
  });
  const prefix = `${pathToFileURL(root).href}/`;
  const typed = {
    'rtl/leaf.sv': `${comments}${LEAF}`, 'rtl/top.sv': `// top\n${TOP}`, 'rtl/twin.sv': twinText,
  };
  assert.deepEqual(textsOf(rules.eglot(stale, eglot.files([twin])), prefix), typed);

  await eglot.send(leaf);
  const fresh = await rename('the rename once the change is sent');
  assert.deepEqual(fresh.documentChanges.map((d) => d.textDocument), [
    { uri: leaf, version: 2 }, { uri: top, version: 2 },
    { uri: leaf, version: 2 }, { uri: top, version: 2 }, { uri: twin, version: null },
  ]);
  assert.deepEqual(textsOf(rules.eglot(fresh, eglot.files([twin])), prefix), {
    'rtl/leaf.sv': `${comments}module unit; endmodule\n`,
    'rtl/top.sv': '// top\nmodule top; unit u_leaf (); endmodule\n',
    'rtl/twin.sv': 'module twin; unit u_twin (); endmodule\n',
  });
  try {
    await shutDown(eglot.connection, eglot.exited, eglot.stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

// A lint quick fix and "fix all" of fix.sv, asked while extra.sv, also
// open, holds typing the editor has not sent (eglot sends it only after half
// a second): each names fix.sv's version alone, so eglot and VS Code apply
// it and leave the typing be. Typing unsent in fix.sv itself still stops
// both before they change it.
async function lintFixBesideStaleBuffer(serverPath) {
  const FIX = 'module fix;\n  logic a;  \n\tlogic b;\nendmodule\n';
  const EXTRA = 'module extra;\nendmodule\n';
  const root = writeProject('tarvek-e2e-lint-stale-', { 'rtl/fix.sv': FIX, 'rtl/extra.sv': EXTRA });
  const uri = (name) => pathToFileURL(join(root, name)).href;
  const [fix, extra] = [uri('rtl/fix.sv'), uri('rtl/extra.sv')];
  const prefix = `${pathToFileURL(root).href}/`;
  const eglot = await editor(serverPath, root, { workspace: { applyEdit: true, workspaceEdit: { documentChanges: true } } });
  const ask = (only, what) => withDeadline(eglot.connection.sendRequest(CodeActionRequest.type, {
    textDocument: { uri: fix }, range: range(1, 0, 1, 12), context: { diagnostics: [], only },
  }), what);
  await eglot.open(extra, EXTRA);
  await eglot.open(fix, FIX);
  const typed = '  // a note\n';
  eglot.type(extra, [{ range: range(1, 0), text: typed }]);

  const [quick] = await ask(['quickfix'], 'a quick fix beside a stale buffer');
  const [all] = await ask(['source.fixAll'], 'fix all beside a stale buffer');
  assert.equal(quick.title, 'tarvek: no whitespace at the end of a line [no-trailing-whitespace]');
  assert.equal(all.title, 'tarvek: fix all auto-fixable lint violations');
  const fixedLine = 'module fix;\n  logic a;\n\tlogic b;\nendmodule\n';
  const fixedAll = 'module fix;\n  logic a;\n  logic b;\nendmodule\n';
  for (const [action, text] of [[quick, fixedLine], [all, fixedAll]]) {
    assert.deepEqual(action.edit.documentChanges.map((d) => d.textDocument), [{ uri: fix, version: 1 }], action.title);
    const want = { 'rtl/fix.sv': text, 'rtl/extra.sv': `module extra;\n${typed}endmodule\n` };
    for (const editorName of ['eglot', 'vscode']) {
      assert.deepEqual(textsOf(rules[editorName](action.edit, eglot.files()), prefix), want, `${editorName}, ${action.title}`);
    }
    assert.deepEqual(eglot.apply(action.edit), { texts: { [fix]: text } }, action.title);
  }

  // Unsent typing in fix.sv itself: the fix is for an older text.
  eglot.type(fix, [{ range: range(0, 0), text: '// top\n' }]);
  for (const editorName of ['eglot', 'vscode']) {
    assert.equal(textsOf(rules[editorName](quick.edit, eglot.files()), prefix)['rtl/fix.sv'], `// top\n${FIX}`, editorName);
  }
  try {
    await shutDown(eglot.connection, eglot.exited, eglot.stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node versioned_edits.mjs path/to/tarvek-server');
  const root = project();
  const uri = (name) => pathToFileURL(join(root, name)).href;
  const top = uri('rtl/top.sv');
  const leaf = uri('rtl/leaf.sv');
  const sub = uri('rtl/sub.sv');
  const user = uri('rtl/a_user.sv');
  const comments = '// one\n// two\n// three\n';

  const ed = await editor(serverPath, root, { workspace: { applyEdit: true, workspaceEdit: { documentChanges: true } } });
  const { connection } = ed;
  const rename = (at, newName, what) =>
    withDeadline(connection.sendRequest(RenameRequest.type, { textDocument: { uri: top }, position: at, newName }), what);

  // top.sv edited twice (version 3), leaf.sv not open: the asked document
  // first with its version, the closed file with null.
  await ed.open(top, TOP);
  ed.type(top, [{ range: range(0, 0), text: '// first\n' }]);
  await ed.send(top);
  ed.type(top, [{ range: range(0, 0), text: '// second\n' }]);
  await ed.send(top);
  assert.equal(ed.buffers.get(top).version, 3);
  const across = await rename({ line: 2, character: 13 }, 'unit', 'a rename across a closed file');
  assert.deepEqual(across, {
    documentChanges: [
      { textDocument: { uri: top, version: 3 }, edits: [{ range: range(2, 12, 2, 16), newText: 'unit' }] },
      { textDocument: { uri: leaf, version: null }, edits: [{ range: range(0, 7, 0, 11), newText: 'unit' }] },
    ],
  });
  const renamed = ed.apply(across);
  assert.deepEqual(renamed.texts, {
    [top]: '// second\n// first\nmodule top; unit u_leaf (); endmodule\n',
    [leaf]: 'module unit; endmodule\n',
  });

  // leaf.sv open, three comment lines typed at its top and not sent: the
  // edit is for the version the server holds, so the editor refuses it.
  await ed.open(leaf, LEAF);
  ed.type(leaf, [{ range: range(0, 0), text: comments }]);
  const stale = await rename({ line: 2, character: 13 }, 'unit', 'a rename over an unsent change');
  assert.deepEqual(stale.documentChanges.map((d) => d.textDocument), [
    { uri: leaf, version: 1 }, { uri: top, version: 3 }, { uri: leaf, version: 1 }, { uri: top, version: 3 },
  ]);
  assert.deepEqual(stale.documentChanges[2].edits, [{ range: range(0, 7, 0, 11), newText: 'unit' }]);
  assert.deepEqual(ed.apply(stale), { refused: `Buffer ${leaf} newer than edits: 2 against 1` });
  // Once the change is sent, the edit is for it and lands on the name.
  await ed.send(leaf);
  const fresh = await rename({ line: 2, character: 13 }, 'unit', 'a rename after the change was sent');
  assert.deepEqual(fresh.documentChanges.map((d) => d.textDocument), [
    { uri: leaf, version: 2 }, { uri: top, version: 3 }, { uri: leaf, version: 2 }, { uri: top, version: 3 },
  ]);
  assert.equal(ed.apply(fresh).texts[leaf], `${comments}module unit; endmodule\n`);

  // A lint fix of an edited document carries its version, and no other
  // open document's: the fix reads and writes that document alone.
  await ed.open(user, USER);
  ed.type(user, [{ range: range(3, 9), text: '\n' }]);
  await ed.send(user);
  const fixes = await withDeadline(connection.sendRequest(CodeActionRequest.type, {
    textDocument: { uri: user }, range: range(1, 0, 1, 12), context: { diagnostics: [], only: ['quickfix'] },
  }), 'a lint quick fix');
  assert.deepEqual(fixes.map((a) => a.title), ['tarvek: no whitespace at the end of a line [no-trailing-whitespace]']);
  assert.deepEqual(fixes[0].edit, {
    documentChanges: [
      { textDocument: { uri: user, version: 2 }, edits: [{ range: range(1, 10, 1, 12), newText: '' }] },
    ],
  });

  // A port command's applyEdit: the versions of every open document, then
  // the other edited document, then the document the command names, each at
  // the version the server holds; the editor applies it.
  await ed.open(sub, SUB);
  assert.equal(await withDeadline(connection.sendRequest(ExecuteCommandRequest.type,
    { command: 'tarvek.removePort', arguments: [sub, { line: 0, character: 23 }] }), 'removePort'), null);
  assert.deepEqual(ed.refused, []);
  assert.equal(ed.applied.length, 1);
  assert.equal(ed.applied[0].label, 'tarvek: tarvek.removePort');
  assert.deepEqual(ed.applied[0].edit.documentChanges.map((d) => d.textDocument), [
    { uri: user, version: 2 }, { uri: leaf, version: 2 }, { uri: top, version: 3 }, { uri: sub, version: 1 },
    { uri: user, version: 2 }, { uri: sub, version: 1 },
  ]);
  assert.deepEqual(ed.apply(ed.applied[0].edit).texts, {
    [sub]: 'module sub(input logic b);\nendmodule\n',
    [user]: 'module a_user;\n  logic x;  \n  sub u();\nendmodule\n\n',
    [leaf]: ed.buffers.get(leaf).getText(),
    [top]: ed.buffers.get(top).getText(),
  });
  // With an unsent change of a_user, the same command's edit is refused.
  ed.type(user, [{ range: range(0, 0), text: comments }]);
  assert.equal(await withDeadline(connection.sendRequest(ExecuteCommandRequest.type,
    { command: 'tarvek.removePort', arguments: [sub, { line: 0, character: 23 }] }), 'removePort over an unsent change'), null);
  assert.equal(ed.refused.length, 1);
  // So is it with one of top.sv, which the edit does not touch: the typing
  // the server has not seen may use the port.
  await ed.send(user);
  ed.type(top, [{ range: range(0, 0), text: comments }]);
  assert.equal(await withDeadline(connection.sendRequest(ExecuteCommandRequest.type,
    { command: 'tarvek.removePort', arguments: [sub, { line: 0, character: 23 }] }), 'removePort over unsent typing elsewhere'), null);
  assert.equal(ed.refused.length, 2);
  assert.deepEqual(ed.apply(ed.refused[1].edit), { refused: `Buffer ${top} newer than edits: 4 against 3` });
  await shutDown(connection, ed.exited, ed.stderr);

  await inOrder(serverPath);
  await lintFixBesideStaleBuffer(serverPath);

  // A client that does not declare documentChanges gets the changes map, and
  // applies the edit to whatever its buffers hold: the name lands in the
  // first of the comments the server has not seen.
  const plain = await editor(serverPath, root, { workspace: { applyEdit: true } });
  await plain.open(top, TOP);
  plain.type(top, [{ range: range(0, 0), text: '// first\n' }]);
  await plain.send(top);
  await plain.open(leaf, LEAF);
  plain.type(leaf, [{ range: range(0, 0), text: comments }]);
  const unversioned = await withDeadline(plain.connection.sendRequest(RenameRequest.type,
    { textDocument: { uri: top }, position: { line: 1, character: 13 }, newName: 'unit' }), 'rename, changes map');
  assert.deepEqual(unversioned, {
    changes: {
      [leaf]: [{ range: range(0, 7, 0, 11), newText: 'unit' }],
      [top]: [{ range: range(1, 12, 1, 16), newText: 'unit' }],
    },
  });
  const landed = plain.apply(unversioned).texts[leaf].split('\n');
  assert.ok(landed[0].startsWith('// one') && landed[0].includes('unit'), landed[0]);
  assert.equal(landed[3], 'module leaf; endmodule');
  try {
    await shutDown(plain.connection, plain.exited, plain.stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log('node client versioned edits: 1 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
