// Drives tarvek-server's call and type hierarchies and its instantiation code
// lenses with the protocol client library over a small project on disk:
// incoming and outgoing calls across files, class supertypes and subtypes,
// lens counts, and the lens command listing the sites, shown in the editor
// only when the client can show documents.
//
//   node hierarchy.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  InitializeRequest,
  InitializedNotification,
  DidOpenTextDocumentNotification,
  CallHierarchyPrepareRequest,
  CallHierarchyIncomingCallsRequest,
  CallHierarchyOutgoingCallsRequest,
  TypeHierarchyPrepareRequest,
  TypeHierarchySupertypesRequest,
  TypeHierarchySubtypesRequest,
  CodeLensRequest,
  ExecuteCommandRequest,
} from 'vscode-languageserver-protocol/node.js';
import { shutDown, startServer, withDeadline, writeProject } from './harness.mjs';

const FILES = {
  'rtl/leaf.sv': 'module leaf(input logic a);\nendmodule\n',
  'rtl/mid.sv': 'module mid;\n  leaf u1(.a(1\'b0));\n  leaf u2(.a(1\'b1));\nendmodule\n',
  'rtl/top.sv': 'module top;\n  mid m();\n  if (1) begin : g\n    leaf u3();\n  end\nendmodule\n',
  'tb/classes.sv': 'class base;\nendclass\nclass driver extends base;\nendclass\nclass fast extends driver;\nendclass\n',
  'tb/more.sv': 'class monitor extends base;\nendclass\n',
};

const range = (l1, c1, l2, c2) => ({ start: { line: l1, character: c1 }, end: { line: l2, character: c2 } });

// A server over the project, with `capabilities`; returns what the session needs.
async function start(serverPath, root, capabilities) {
  const { connection, exited, stderr } = startServer(serverPath);
  const shown = [];
  connection.onRequest('window/showDocument', (p) => { shown.push(p); return { success: true }; });
  connection.onRequest('workspace/configuration', () => [{}]);
  connection.onRequest('client/registerCapability', () => null);
  connection.onRequest('window/workDoneProgress/create', () => null);
  connection.onRequest('workspace/codeLens/refresh', () => null);
  connection.listen();
  await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'project' }],
    capabilities,
  }), 'the initialize result');
  await connection.sendNotification(InitializedNotification.type, {});
  return { connection, shown, exited, stderr };
}

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node hierarchy.mjs path/to/tarvek-server');
  const root = writeProject('tarvek-e2e-hierarchy-', FILES);
  const uri = (name) => pathToFileURL(join(root, name)).href;
  const ask = (c, type, params, what) => withDeadline(c.sendRequest(type, params), what);
  const open = (c, name) => c.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: uri(name), languageId: 'systemverilog', version: 1, text: FILES[name] },
  });
  const item = (name, kind, file, whole, sel) => ({ name, kind, uri: uri(file), range: whole, selectionRange: sel });
  const leaf = item('leaf', 2, 'rtl/leaf.sv', range(0, 0, 1, 9), range(0, 7, 0, 11));
  const mid = item('mid', 2, 'rtl/mid.sv', range(0, 0, 3, 9), range(0, 7, 0, 10));
  const top = item('top', 2, 'rtl/top.sv', range(0, 0, 5, 9), range(0, 7, 0, 10));

  try {
    const withShow = await start(serverPath, root, { window: { showDocument: { support: true } } });
    const c = withShow.connection;
    await open(c, 'rtl/top.sv');
    await open(c, 'rtl/leaf.sv');
    await open(c, 'tb/classes.sv');
    const at = (file, line, character) => ({ textDocument: { uri: uri(file) }, position: { line, character } });

    // Call hierarchy: prepared on a declaration or on an instantiation.
    const cases = [
      [at('rtl/top.sv', 0, 10), [top]],
      [at('rtl/top.sv', 3, 5), [leaf]],
      [at('rtl/top.sv', 2, 0), null],
    ];
    for (const [params, want] of cases) {
      assert.deepEqual(await ask(c, CallHierarchyPrepareRequest.type, params, 'prepareCallHierarchy'), want,
        JSON.stringify(params.position));
    }
    assert.deepEqual(await ask(c, CallHierarchyIncomingCallsRequest.type, { item: leaf }, 'incoming calls'), [
      { from: mid, fromRanges: [range(1, 2, 1, 6), range(2, 2, 2, 6)] },
      { from: top, fromRanges: [range(3, 4, 3, 8)] },
    ]);
    assert.deepEqual(await ask(c, CallHierarchyOutgoingCallsRequest.type, { item: top }, 'outgoing calls'), [
      { to: mid, fromRanges: [range(1, 2, 1, 5)] },
      { to: leaf, fromRanges: [range(3, 4, 3, 8)] },
    ]);
    assert.deepEqual(await ask(c, CallHierarchyIncomingCallsRequest.type, { item: top }, 'no callers'), []);

    // Type hierarchy across two files.
    const base = item('base', 5, 'tb/classes.sv', range(0, 0, 1, 8), range(0, 6, 0, 10));
    const driver = item('driver', 5, 'tb/classes.sv', range(2, 0, 3, 8), range(2, 6, 2, 12));
    const monitor = item('monitor', 5, 'tb/more.sv', range(0, 0, 1, 8), range(0, 6, 0, 13));
    assert.deepEqual(await ask(c, TypeHierarchyPrepareRequest.type, at('tb/classes.sv', 2, 22), 'prepareTypeHierarchy'),
      [base]);
    assert.deepEqual(await ask(c, TypeHierarchySubtypesRequest.type, { item: base }, 'subtypes'), [driver, monitor]);
    assert.deepEqual(await ask(c, TypeHierarchySupertypesRequest.type, { item: monitor }, 'supertypes from disk'), [base]);
    assert.deepEqual(await ask(c, TypeHierarchySupertypesRequest.type, { item: base }, 'no supertypes'), []);

    // Lenses with their counts, and the command that lists the sites.
    const lenses = await ask(c, CodeLensRequest.type, { textDocument: { uri: uri('rtl/leaf.sv') } }, 'code lenses');
    assert.deepEqual(lenses, [{
      range: range(0, 7, 0, 11),
      command: { title: '3 instantiations', command: 'tarvek.showInstantiations', arguments: ['leaf'] },
    }]);
    assert.deepEqual(await ask(c, CodeLensRequest.type, { textDocument: { uri: uri('rtl/top.sv') } }, 'a lens of nothing'),
      [{ range: range(0, 7, 0, 10), command: { title: 'no instantiations', command: '' } }]);
    const sites = [
      { uri: uri('rtl/mid.sv'), range: range(1, 2, 1, 6) },
      { uri: uri('rtl/mid.sv'), range: range(2, 2, 2, 6) },
      { uri: uri('rtl/top.sv'), range: range(3, 4, 3, 8) },
    ];
    const run = (conn, args) => ask(conn, ExecuteCommandRequest.type, { command: 'tarvek.showInstantiations', arguments: args },
      'the lens command');
    assert.deepEqual(await run(c, lenses[0].command.arguments), sites);
    assert.deepEqual(withShow.shown, [{ uri: sites[0].uri, takeFocus: true, selection: sites[0].range }]);
    assert.deepEqual(await run(c, ['top']), []);
    assert.equal(withShow.shown.length, 1, 'nothing to show for no sites');
    await assert.rejects(run(c, []), {
      code: -32803, message: 'tarvek: tarvek.showInstantiations wants a module name as its first argument.',
    });
    await shutDown(c, withShow.exited, withShow.stderr);

    // A client that cannot show documents gets the sites alone.
    const plain = await start(serverPath, root, {});
    assert.deepEqual(await run(plain.connection, ['leaf']), sites);
    assert.deepEqual(plain.shown, []);
    await shutDown(plain.connection, plain.exited, plain.stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log('node client hierarchy: 1 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
