// What the protocol-client sessions here share: the server started over its
// pipes, a deadline on each wait, the error of a request that must fail, a
// small project written to a temporary folder, and the initialize and
// shutdown handshakes.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  createProtocolConnection,
  ExitNotification,
  InitializedNotification,
  InitializeRequest,
  ShutdownRequest,
  StreamMessageReader,
  StreamMessageWriter,
} from 'vscode-languageserver-protocol/node.js';

const DEADLINE_MS = 30000;

// `promise`, or a rejection naming `what` once the deadline passes.
export function withDeadline(promise, what) {
  let timer;
  const deadline = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`deadline passed waiting for ${what}`)), DEADLINE_MS);
  });
  return Promise.race([promise, deadline]).finally(() => clearTimeout(timer));
}

// tarvek-server at `serverPath`, started with a protocol connection over its
// pipes that is not listening yet: `exited` resolves to the process's
// {code, signal}, `stderr()` gives what it has written so far.
export function startServer(serverPath) {
  const server = spawn(serverPath, [], { stdio: ['pipe', 'pipe', 'pipe'] });
  let written = '';
  server.stderr.on('data', (chunk) => { written += chunk; });
  const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
  const connection = createProtocolConnection(
    new StreamMessageReader(server.stdout), new StreamMessageWriter(server.stdin));
  return { connection, exited, stderr: () => written };
}

// The JSON-RPC error {code, message} of a request that must fail; a
// rejection when it succeeds or the deadline passes.
export async function failure(promise, what) {
  try {
    await withDeadline(promise, what);
  } catch (error) {
    if (error.message.startsWith('deadline')) throw error;
    return { code: error.code, message: error.message };
  }
  throw new Error(`${what} did not fail`);
}

// Writes `files` (relative path → text) under a new temporary folder that is
// the top of a repository, so that no configuration file above it counts;
// returns the folder.
export function writeProject(prefix, files) {
  const root = mkdtempSync(join(tmpdir(), prefix));
  mkdirSync(join(root, '.git'));
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(join(root, name, '..'), { recursive: true });
    writeFileSync(join(root, name), text);
  }
  return root;
}

// The initialize handshake over a connection that `startServer` gave, after
// it answers the server's own requests for settings and registrations: the
// folder `root` is the one workspace folder, `capabilities` the client's.
export async function initialize(connection, root, capabilities = {}) {
  connection.onRequest('workspace/configuration', () => [{}]);
  connection.onRequest('client/registerCapability', () => null);
  connection.listen();
  await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'project' }],
    capabilities,
  }), 'the initialize result');
  await connection.sendNotification(InitializedNotification.type, {});
}

// The shutdown handshake: "shutdown" answered with null, "exit", and the
// server gone with status 0 and no signal. `exited` resolves to the process's
// {code, signal}; `stderr` gives what it wrote so far, for the message.
export async function shutDown(connection, exited, stderr) {
  const shutdown = await withDeadline(connection.sendRequest(ShutdownRequest.type), 'the shutdown answer');
  assert.equal(shutdown, null);
  await connection.sendNotification(ExitNotification.type);
  const { code, signal } = await withDeadline(exited, 'the server to exit');
  connection.dispose();
  assert.equal(signal, null, `the server died by ${signal}`);
  assert.equal(code, 0, `exit status ${code}; stderr: ${stderr()}`);
}
