// Drives tarvek-server with the protocol client library that editors' clients
// are built on: initialize, initialized, shutdown, exit; checks the
// capabilities as the library received them and the exit status.
//
//   node smoke.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import {
  InitializeRequest,
  InitializedNotification,
  ShutdownRequest,
  ExitNotification,
  TextDocumentSyncKind,
} from 'vscode-languageserver-protocol/node.js';
import { startServer, withDeadline } from './harness.mjs';

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node smoke.mjs path/to/tarvek-server');
  const { connection, exited, stderr } = startServer(serverPath);
  connection.listen();

  const result = await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    workspaceFolders: null,
    capabilities: { textDocument: { rangeFormatting: { rangesSupport: true } } },
  }), 'the initialize result');

  const caps = result.capabilities;
  assert.deepEqual(result.serverInfo, { name: 'tarvek-server', version: '0.10.0' });
  assert.equal(result.offsetEncoding, 'utf-16');
  assert.equal(caps.positionEncoding, 'utf-16');
  assert.equal(caps.textDocumentSync.change, TextDocumentSyncKind.Incremental);
  assert.deepEqual(caps.documentRangeFormattingProvider, { rangesSupport: true });
  assert.deepEqual(caps.completionProvider, {});
  assert.deepEqual(caps.inlayHintProvider, {});
  assert.equal(caps.typeHierarchyProvider, true);
  assert.deepEqual(caps.executeCommandProvider.commands,
    ['tarvek.addPort', 'tarvek.removePort', 'tarvek.propagatePorts', 'tarvek.showInstantiations']);
  assert.deepEqual(caps.semanticTokensProvider.legend.tokenModifiers, ['declaration']);
  assert.equal(caps.semanticTokensProvider.legend.tokenTypes.length, 14);
  assert.deepEqual(caps.documentOnTypeFormattingProvider, { firstTriggerCharacter: '\n', moreTriggerCharacter: [';'] });

  await connection.sendNotification(InitializedNotification.type, {});
  const shutdown = await withDeadline(connection.sendRequest(ShutdownRequest.type), 'the shutdown answer');
  assert.equal(shutdown, null);
  await connection.sendNotification(ExitNotification.type);

  const { code, signal } = await withDeadline(exited, 'the server to exit');
  connection.dispose();
  assert.equal(signal, null, `the server died by ${signal}`);
  assert.equal(code, 0, `exit status ${code}; stderr: ${stderr()}`);
  assert.equal(stderr(), '');
  console.log('node client smoke: 1 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
