// Drives tarvek-server's inlay hints with the protocol client library over a
// small project on disk: positional parameter and port values are named after
// the declaration they fill, named connections are not, and only values in the
// requested range are painted.
//
//   node inlay_hints.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  InitializeRequest,
  InitializedNotification,
  DidOpenTextDocumentNotification,
  InlayHintRequest,
} from 'vscode-languageserver-protocol/node.js';
import { shutDown, startServer, withDeadline, writeProject } from './harness.mjs';

const FILES = {
  'rtl/adder.sv': 'module adder #(parameter W = 8, parameter D = 1)\n  (input logic clk, input logic [W-1:0] a, b, output logic [W-1:0] y);\nendmodule\n',
  'rtl/top.sv': [
    'module top;',
    '  adder #(16, 2) u1 (clk, x, , y);',
    '  adder #(.W(16)) u2 (.clk(clk), .a(x), .b(z), .y(y));',
    '  adder u3 (.*), u4 (clk, x);',
    '  nowhere u5 (clk);',
    'endmodule',
    '',
  ].join('\n'),
};

const pos = (line, character) => ({ line, character });
const range = (l1, c1, l2, c2) => ({ start: pos(l1, c1), end: pos(l2, c2) });
const hint = (line, character, name) => ({ position: pos(line, character), label: `${name}:`, kind: 2, paddingRight: true });

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node inlay_hints.mjs path/to/tarvek-server');
  const root = writeProject('tarvek-e2e-inlay-', FILES);
  const uri = (name) => pathToFileURL(join(root, name)).href;
  const { connection: c, exited, stderr } = startServer(serverPath);
  c.onRequest('workspace/configuration', () => [{}]);
  c.onRequest('client/registerCapability', () => null);
  c.onRequest('window/workDoneProgress/create', () => null);
  c.onRequest('workspace/inlayHint/refresh', () => null);
  c.listen();

  try {
    const init = await withDeadline(c.sendRequest(InitializeRequest.type, {
      processId: process.pid,
      rootUri: null,
      workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'project' }],
      capabilities: { textDocument: { inlayHint: { dynamicRegistration: false } } },
    }), 'the initialize result');
    assert.ok(init.capabilities.inlayHintProvider, 'inlay hints are offered');
    await c.sendNotification(InitializedNotification.type, {});
    await c.sendNotification(DidOpenTextDocumentNotification.type, {
      textDocument: { uri: uri('rtl/top.sv'), languageId: 'systemverilog', version: 1, text: FILES['rtl/top.sv'] },
    });
    const ask = (file, r) => withDeadline(c.sendRequest(InlayHintRequest.type, { textDocument: { uri: uri(file) }, range: r }),
      `inlay hints of ${file}`);

    const cases = [
      // The whole file: positional parameters and ports named, the empty slot
      // counted, named and `.*` connections and unknown modules left bare.
      [range(0, 0, 6, 0), [
        hint(1, 10, 'W'), hint(1, 14, 'D'),
        hint(1, 21, 'clk'), hint(1, 26, 'a'), hint(1, 31, 'y'),
        hint(3, 21, 'clk'), hint(3, 26, 'a'),
      ]],
      // Both ends of the range count: it ends exactly where `x` of u1 starts.
      [range(1, 14, 1, 26), [hint(1, 14, 'D'), hint(1, 21, 'clk'), hint(1, 26, 'a')]],
      [range(2, 0, 2, 60), []],
    ];
    for (const [r, want] of cases) {
      assert.deepEqual(await ask('rtl/top.sv', r), want, JSON.stringify(r));
    }
    // A document that is not open answers an empty array.
    assert.deepEqual(await ask('rtl/adder.sv', range(0, 0, 3, 0)), []);
    await shutDown(c, exited, stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log('node client inlay hints: 1 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
