// Drives tarvek-server with the protocol client library over a small
// multi-file project on disk (a configuration file naming a file list with an
// include directory): the indexing progress, "workspace/symbol" across files,
// a save after a module was renamed on disk, and a changed "tarvek" setting.
//
//   node workspace.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  InitializeRequest,
  InitializedNotification,
  WorkspaceSymbolRequest,
  DidSaveTextDocumentNotification,
  DidChangeConfigurationNotification,
  WorkDoneProgressCreateRequest,
  RegistrationRequest,
  ConfigurationRequest,
} from 'vscode-languageserver-protocol/node.js';
import { shutDown, startServer, withDeadline, writeProject } from './harness.mjs';

function project() {
  return writeProject('tarvek-e2e-', {
    'tarvek.toml': 'filelist = "sources.f"\n',
    'sources.f': '+incdir+include\nrtl/top.sv\nrtl/child.sv\n',
    'other.f': 'rtl/top.sv\n',
    'include/defs.svh': '`define WIDTH 8\n',
    'rtl/top.sv': '`include "defs.svh"\nmodule top;\n  child u();\nendmodule\n',
    'rtl/child.sv': 'module child;\nendmodule\n',
  });
}

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node workspace.mjs path/to/tarvek-server');
  const root = project();
  const uri = (name) => pathToFileURL(join(root, name)).href;
  const { connection, exited, stderr } = startServer(serverPath);
  // Everything the server says on its own account, in arrival order.
  const events = [];
  let settings = {};
  let ended = () => {};
  connection.onRequest(WorkDoneProgressCreateRequest.type, (p) => { events.push(`create ${p.token}`); return null; });
  connection.onRequest(RegistrationRequest.type, (p) => {
    events.push(`register ${p.registrations.map((r) => r.registerOptions.watchers.length)}`);
    return null;
  });
  connection.onRequest(ConfigurationRequest.type, (p) => {
    events.push(`configuration ${p.items.map((i) => i.section)}`);
    return [settings];
  });
  connection.onNotification('$/progress', (p) => {
    events.push(`${p.value.kind} ${p.value.title ?? p.value.message}`);
    if (p.value.kind === 'end') ended();
  });
  connection.onNotification('window/logMessage', (p) => events.push(`log ${p.message}`));
  connection.listen();
  const nextEnd = () => new Promise((resolve) => { ended = resolve; });

  await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'project' }],
    capabilities: {
      window: { workDoneProgress: true },
      workspace: { configuration: true, didChangeWatchedFiles: { dynamicRegistration: true } },
    },
  }), 'the initialize result');
  await connection.sendNotification(InitializedNotification.type, {});

  const names = async (query) => {
    const found = await withDeadline(connection.sendRequest(WorkspaceSymbolRequest.type, { query }), 'symbols');
    return found.map((s) => `${s.name} ${s.location.uri.slice(pathToFileURL(root).href.length + 1)}`);
  };
  assert.deepEqual(await names('child'), ['child rtl/child.sv']);
  assert.deepEqual(events, [
    'create tarvek-index-0', 'begin Indexing Verilog workspace', 'end 2 files indexed',
    'register 2', 'configuration tarvek',
  ]);

  // The module renamed on disk is found once the file is saved.
  events.length = 0;
  writeFileSync(join(root, 'rtl/child.sv'), 'module kid;\nendmodule\n');
  let end = nextEnd();
  await connection.sendNotification(DidSaveTextDocumentNotification.type, { textDocument: { uri: uri('rtl/child.sv') } });
  await withDeadline(end, 'the reindex after the save');
  assert.deepEqual(await names('i'), ['kid rtl/child.sv']);
  assert.deepEqual(events, ['create tarvek-index-1', 'begin Indexing Verilog workspace', 'end 2 files indexed']);

  // A pushed "tarvek" setting with another file list reindexes with it and
  // registers the watchers again.
  events.length = 0;
  end = nextEnd();
  await connection.sendNotification(DidChangeConfigurationNotification.type, { settings: { tarvek: { filelist: 'other.f' } } });
  await withDeadline(end, 'the reindex after the setting');
  assert.deepEqual(await names(''), ['top rtl/top.sv']);
  assert.deepEqual(events, ['create tarvek-index-2', 'begin Indexing Verilog workspace', 'end 1 file indexed', 'register 2']);

  // An empty push makes the server pull; the answer (excluding nothing,
  // no file list) brings the configuration file's list back.
  events.length = 0;
  settings = { exclude: [] };
  end = nextEnd();
  await connection.sendNotification(DidChangeConfigurationNotification.type, { settings: null });
  await withDeadline(end, 'the reindex after the pulled settings');
  assert.deepEqual(await names(''), ['kid rtl/child.sv', 'top rtl/top.sv']);
  assert.deepEqual(events, [
    'configuration tarvek', 'create tarvek-index-3', 'begin Indexing Verilog workspace', 'end 2 files indexed',
    'register 2',
  ]);

  try {
    await shutDown(connection, exited, stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log('node client workspace: 1 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
