// A rename over three open files, asked while one of them holds typing the
// editor has not sent, applied as eglot 1.9, Neovim 0.7 and VS Code's client
// library apply a versioned edit (edit_rules.mjs), byte for byte. The typing
// may be in another open file or in the one the rename is asked in: then the
// server reads the position in its older text, where it stands on another
// name. eglot and VS Code must refuse before they change any file. Neovim
// sends the asked buffer's typing before the request and checks the first
// entry only: it refuses typing in the first other open file the edit names
// and applies the others' edits to the newer text. With the typing sent,
// every editor applies the whole rename.
//
//   node stale_buffers.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  DidOpenTextDocumentNotification,
  DidChangeTextDocumentNotification,
  RenameRequest,
} from 'vscode-languageserver-protocol/node.js';
import { TextDocument } from 'vscode-languageserver-textdocument';
import { initialize, shutDown, startServer, withDeadline, writeProject } from './harness.mjs';
import { rules, textsOf } from './edit_rules.mjs';

const COUNTER = `module counter (
  input  logic       clk_i,
  input  logic       en_i,
  input  logic       rst_ni,
  output logic [3:0] count_o
);
  always_ff @(posedge clk_i or negedge rst_ni)
    if (!rst_ni) count_o <= '0;
    else if (en_i) count_o <= count_o + 1'b1;
endmodule
`;
const SUB = `module sub (
  input  logic       clk_i,
  input  logic       rst_ni,
  output logic [3:0] free_o
);
  counter u_free (.clk_i(clk_i), .en_i(1'b1), .rst_ni(rst_ni), .count_o(free_o));
endmodule
`;
const TOP = `module top (
  input  logic       clk_i,
  input  logic       rst_ni,
  input  logic       go_i,
  output logic [3:0] count_o,
  output logic [3:0] free_o
);
  counter u_counter (.clk_i(clk_i), .en_i(go_i), .rst_ni(rst_ni), .count_o(count_o));
  sub u_sub (.clk_i(clk_i), .rst_ni(rst_ni), .free_o(free_o));
endmodule
`;

const at = (line, character) => ({ line, character });
const insert = (line, text) => ({ range: { start: at(line, 0), end: at(line, 0) }, text });
const renamed = (text) => text.replaceAll(/\ben_i\b/g, 'enable_i');

// A line typed above top's instance of counter, and two typed at the top of
// counter.sv, which move `en_i` two lines down onto where `count_o` stood.
const TOP_NOTE = '  // u_counter counts while go_i is high, else it holds\n';
const COUNTER_HEAD = '// Four bits,\n// wrapping.\n';
const TOP_TYPED = TOP.replace('  counter u_counter', `${TOP_NOTE}  counter u_counter`);
const COUNTER_TYPED = COUNTER_HEAD + COUNTER;
const SUB_TYPED = SUB.replace('endmodule', '  // spare\nendmodule');

const unchanged = (typed) => ({ 'counter.sv': COUNTER, 'sub.sv': SUB, 'top.sv': TOP, ...typed });

const cases = [
  {
    name: 'typing in top.sv, the second other open file',
    typed: 'top.sv', change: insert(7, TOP_NOTE), asked: at(2, 21),
    want: {
      eglot: unchanged({ 'top.sv': TOP_TYPED }),
      vscode: unchanged({ 'top.sv': TOP_TYPED }),
      // The first entry is sub.sv's: top.sv's edit lands in the typed
      // comment and `.en_i(go_i)` keeps the old name.
      neovim: {
        'counter.sv': renamed(COUNTER),
        'sub.sv': renamed(SUB),
        'top.sv': TOP_TYPED.replace(TOP_NOTE, '  // u_counter counts while go_i is henable_i else it holds\n'),
      },
    },
  },
  {
    name: 'typing in sub.sv, the first other open file',
    typed: 'sub.sv', change: insert(6, '  // spare\n'), asked: at(2, 21),
    want: {
      eglot: unchanged({ 'sub.sv': SUB_TYPED }),
      vscode: unchanged({ 'sub.sv': SUB_TYPED }),
      neovim: unchanged({ 'sub.sv': SUB_TYPED }),
    },
  },
  {
    name: 'two lines typed above the rename site in counter.sv, the asked file',
    typed: 'counter.sv', change: insert(0, COUNTER_HEAD), asked: at(4, 21),
    // Where the server read the position, it renames `count_o`.
    read: { 'top.sv': TOP.replace('.count_o(', '.enable_i('), 'sub.sv': SUB.replace('.count_o(', '.enable_i(') },
    want: {
      eglot: unchanged({ 'counter.sv': COUNTER_TYPED }),
      vscode: unchanged({ 'counter.sv': COUNTER_TYPED }),
      // Neovim sent the typing before the request.
      neovim: { 'counter.sv': renamed(COUNTER_TYPED), 'sub.sv': renamed(SUB), 'top.sv': renamed(TOP) },
    },
  },
];

// A server over a new copy of the project with the three files open at
// version 1, the editor's view of them, and the typing of `c` in its buffer
// only. `rename()` asks from counter.sv; `send()` sends the typing.
async function session(serverPath, c) {
  const root = writeProject('tarvek-e2e-stale-', { 'rtl/counter.sv': COUNTER, 'rtl/sub.sv': SUB, 'rtl/top.sv': TOP });
  const prefix = `${pathToFileURL(join(root, 'rtl')).href}/`;
  const { connection, exited, stderr } = startServer(serverPath);
  connection.onNotification('window/showMessage', () => {});
  connection.onNotification('window/logMessage', () => {});
  connection.onNotification('textDocument/publishDiagnostics', () => {});
  await initialize(connection, root,
                   { workspace: { applyEdit: true, workspaceEdit: { documentChanges: true } } });

  const files = new Map();
  for (const [name, text] of [['counter.sv', COUNTER], ['sub.sv', SUB], ['top.sv', TOP]]) {
    files.set(prefix + name, { text, version: 1 });
    await connection.sendNotification(DidOpenTextDocumentNotification.type, {
      textDocument: { uri: prefix + name, languageId: 'systemverilog', version: 1, text },
    });
  }
  const typed = prefix + c.typed;
  const before = files.get(typed);
  files.set(typed, {
    text: TextDocument.applyEdits(TextDocument.create(typed, 'systemverilog', 1, before.text), [
      { range: c.change.range, newText: c.change.text },
    ]),
    version: 2,
  });
  return {
    files, prefix,
    rename: (what) => withDeadline(connection.sendRequest(RenameRequest.type, {
      textDocument: { uri: `${prefix}counter.sv` }, position: c.asked, newName: 'enable_i',
    }), what),
    send: () => connection.sendNotification(DidChangeTextDocumentNotification.type, {
      textDocument: { uri: typed, version: 2 }, contentChanges: [c.change],
    }),
    close: async () => {
      try {
        await shutDown(connection, exited, stderr);
      } finally {
        rmSync(root, { recursive: true, force: true });
      }
    },
  };
}

async function run(serverPath, c) {
  const s = await session(serverPath, c);
  const answer = await s.rename(`the rename with ${c.name} unsent`);
  const applied = (client, edit) => textsOf(rules[client](edit.documentChanges, s.files), s.prefix);
  // Every open file's version comes before the first edit.
  const list = answer.documentChanges;
  const versionsOnly = list.findIndex((entry) => entry.edits.length > 0);
  assert.deepEqual(list.slice(0, versionsOnly).map((entry) => entry.textDocument.uri),
    ['sub.sv', 'top.sv', 'counter.sv'].map((name) => s.prefix + name), c.name);
  if (c.read) {
    const unchecked = answer.documentChanges.map(
      (entry) => ({ ...entry, textDocument: { ...entry.textDocument, version: null } }));
    const texts = applied('vscode', { documentChanges: unchecked });
    for (const [name, text] of Object.entries(c.read)) assert.equal(texts[name], text, `${name}, ${c.name}`);
  }
  assert.deepEqual(applied('eglot', answer), c.want.eglot, `eglot, ${c.name}`);
  assert.deepEqual(applied('vscode', answer), c.want.vscode, `VS Code, ${c.name}`);
  // Neovim sends the asked buffer's typing before the request.
  await s.send();
  const fresh = await s.rename(`the rename once ${c.name} is sent`);
  assert.deepEqual(applied('neovim', c.typed === 'counter.sv' ? fresh : answer), c.want.neovim, `Neovim, ${c.name}`);
  // Once the typing is sent, each editor applies the whole rename.
  const typedText = s.files.get(s.prefix + c.typed).text;
  const whole = { ...unchanged({}), [c.typed]: typedText };
  for (const name of Object.keys(whole)) whole[name] = renamed(whole[name]);
  for (const client of Object.keys(rules)) {
    assert.deepEqual(applied(client, fresh), whole, `${client}, the rename once ${c.name} is sent`);
  }
  await s.close();
}

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node stale_buffers.mjs path/to/tarvek-server');
  for (const c of cases) await run(serverPath, c);
  console.log(`node client stale buffers: ${cases.length} passed, 0 failed`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
