// Renames over three open files, asked while one of them holds typing the
// editor has not sent, each from a session that declares that editor's
// capabilities and applied as eglot 1.9, Neovim 0.7 and VS Code's client
// library apply the answer (edit_rules.mjs), byte for byte; verilator lints
// what each leaves. The typing may be in an open file the rename edits, in
// one it does not touch (the server, not having seen the typed use, edits
// nothing there), or in the one the rename is asked in: then the server reads
// the position in its older text, where it stands on another name. eglot and
// VS Code must refuse before they change any file. Neovim gets the
// unversioned changes map, sends the asked buffer's typing before the request
// and (without its `flags` line) holds the others' back: it applies the edit
// to whatever its buffers hold, and would as well given the versions. With
// the typing sent, every editor applies the whole rename.
//
//   node stale_buffers.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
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
import { capabilities, rules, textsOf } from './edit_rules.mjs';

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

// A design where extra.sv uses counter only in the typing the editor has not
// sent, so the rename edits counter.sv and top.sv and not extra.sv.
const COUNTER_DBG = `module counter (
  input  logic       clk_i,
  input  logic       rst_ni,
  input  logic       en_i,
  input  logic       dbg_i,
  output logic [3:0] count_o
);
  always_ff @(posedge clk_i or negedge rst_ni)
    if (!rst_ni) count_o <= '0;
    else if (en_i || dbg_i) count_o <= count_o + 1'b1;
endmodule
`;
const TOP_EXTRA = `module top (
  input  logic       clk_i,
  input  logic       rst_ni,
  input  logic       go_i,
  output logic [3:0] count_o,
  output logic [3:0] c_q
);
  counter u_counter (.clk_i(clk_i), .rst_ni(rst_ni), .en_i(go_i), .dbg_i(1'b0), .count_o(count_o));
  extra u_extra (.clk_i(clk_i), .rst_ni(rst_ni), .c_q(c_q));
endmodule
`;
const EXTRA = `module extra (
  input  logic       clk_i,
  input  logic       rst_ni,
  output logic [3:0] c_q
);
endmodule
`;
const EXTRA_LINE = "  counter u_c (.clk_i(clk_i), .rst_ni(rst_ni), .en_i(1'b1), .dbg_i(1'b0), .count_o(c_q));\n";

const WITH_SUB = { 'counter.sv': COUNTER, 'sub.sv': SUB, 'top.sv': TOP };
const WITH_EXTRA = { 'counter.sv': COUNTER_DBG, 'extra.sv': EXTRA, 'top.sv': TOP_EXTRA };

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
const EXTRA_TYPED = EXTRA.replace('endmodule', `${EXTRA_LINE}endmodule`);

const PIN_NOT_FOUND = "Pin not found: 'en_i'";

// Each case: the project, the file typed into and the change, the position
// asked in counter.sv, and what each editor's files hold after the answer;
// `broken` names what verilator reports on an editor's result, which must
// otherwise lint without an error.
const cases = [
  {
    name: 'typing a use into extra.sv, an open file the rename does not edit',
    project: WITH_EXTRA, typed: 'extra.sv', change: insert(5, EXTRA_LINE), asked: at(3, 21),
    want: {
      eglot: { ...WITH_EXTRA, 'extra.sv': EXTRA_TYPED },
      vscode: { ...WITH_EXTRA, 'extra.sv': EXTRA_TYPED },
      // The map renames counter.sv and top.sv; the typed use keeps the old name.
      neovim: { 'counter.sv': renamed(COUNTER_DBG), 'extra.sv': EXTRA_TYPED, 'top.sv': renamed(TOP_EXTRA) },
    },
    broken: { neovim: PIN_NOT_FOUND },
  },
  {
    name: 'typing in top.sv, the second other open file',
    project: WITH_SUB, typed: 'top.sv', change: insert(7, TOP_NOTE), asked: at(2, 21),
    want: {
      eglot: { ...WITH_SUB, 'top.sv': TOP_TYPED },
      vscode: { ...WITH_SUB, 'top.sv': TOP_TYPED },
      // top.sv's edit lands in the typed comment and `.en_i(go_i)` keeps
      // the old name.
      neovim: {
        'counter.sv': renamed(COUNTER),
        'sub.sv': renamed(SUB),
        'top.sv': TOP_TYPED.replace(TOP_NOTE, '  // u_counter counts while go_i is henable_i else it holds\n'),
      },
    },
    broken: { neovim: PIN_NOT_FOUND },
  },
  {
    name: 'typing in sub.sv, the first other open file',
    project: WITH_SUB, typed: 'sub.sv', change: insert(6, '  // spare\n'), asked: at(2, 21),
    want: {
      eglot: { ...WITH_SUB, 'sub.sv': SUB_TYPED },
      vscode: { ...WITH_SUB, 'sub.sv': SUB_TYPED },
      // Neither refused nor checked: the typing is below the use, so sub.sv's
      // edit still lands on it.
      neovim: { 'counter.sv': renamed(COUNTER), 'sub.sv': renamed(SUB_TYPED), 'top.sv': renamed(TOP) },
    },
  },
  {
    name: 'two lines typed above the rename site in counter.sv, the asked file',
    project: WITH_SUB, typed: 'counter.sv', change: insert(0, COUNTER_HEAD), asked: at(4, 21),
    // Where the server read the position, it renames `count_o`.
    read: { 'top.sv': TOP.replace('.count_o(', '.enable_i('), 'sub.sv': SUB.replace('.count_o(', '.enable_i(') },
    want: {
      eglot: { ...WITH_SUB, 'counter.sv': COUNTER_TYPED },
      vscode: { ...WITH_SUB, 'counter.sv': COUNTER_TYPED },
      // Neovim sent the typing before the request.
      neovim: { 'counter.sv': renamed(COUNTER_TYPED), 'sub.sv': renamed(SUB), 'top.sv': renamed(TOP) },
    },
  },
];

// The errors `verilator --lint-only` reports on `texts` (name → text) with
// top as the top module; null when the machine has no verilator.
function lintErrors(texts) {
  const root = writeProject('tarvek-e2e-stale-lint-', texts);
  try {
    const run = spawnSync('verilator', ['--lint-only', '-Wno-fatal', '--top-module', 'top',
      ...Object.keys(texts).map((name) => join(root, name))], { encoding: 'utf8', timeout: 120000 });
    if (run.error?.code === 'ENOENT') return null;
    return `${run.stdout}${run.stderr}`.split('\n').filter((line) => line.startsWith('%Error')).join('\n');
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

// An editor over a server for a new copy of the project, declaring `editor`'s
// capabilities, with the three files open at version 1, its view of them, and
// the typing of `c` in its buffer only. `rename()` asks from counter.sv;
// `send()` sends the typing.
async function session(serverPath, c, editor) {
  const root = writeProject('tarvek-e2e-stale-',
    Object.fromEntries(Object.entries(c.project).map(([name, text]) => [`rtl/${name}`, text])));
  const prefix = `${pathToFileURL(join(root, 'rtl')).href}/`;
  const { connection, exited, stderr } = startServer(serverPath);
  connection.onNotification('window/showMessage', () => {});
  connection.onNotification('window/logMessage', () => {});
  connection.onNotification('textDocument/publishDiagnostics', () => {});
  await initialize(connection, root, capabilities[editor]);

  const files = new Map();
  for (const [name, text] of Object.entries(c.project)) {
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

// What `editor` makes of the rename of case `c`, and of the rename asked
// again once the typing is sent: the answers and the texts after each.
async function ask(serverPath, c, editor) {
  const s = await session(serverPath, c, editor);
  // Neovim sends the asked buffer's typing before the request.
  const sendsFirst = editor === 'neovim' && c.typed === 'counter.sv';
  if (sendsFirst) await s.send();
  const answer = await s.rename(`${editor}'s rename with ${c.name} unsent`);
  if (!sendsFirst) await s.send();
  const fresh = await s.rename(`${editor}'s rename once ${c.name} is sent`);
  await s.close();
  const applied = (edit) => textsOf(rules[editor](edit, s.files), s.prefix);
  return { answer, files: s.files, prefix: s.prefix, texts: applied(answer), whole: applied(fresh) };
}

async function run(serverPath, c) {
  const got = {};
  for (const editor of Object.keys(rules)) got[editor] = await ask(serverPath, c, editor);
  const { answer, files, prefix } = got.eglot;
  // Every open file's version comes before the first edit, the asked one last.
  const list = answer.documentChanges;
  const versionsOnly = list.findIndex((entry) => entry.edits.length > 0);
  const others = Object.keys(c.project).filter((name) => name !== 'counter.sv');
  assert.deepEqual(list.slice(0, versionsOnly).map((entry) => entry.textDocument.uri),
    [...others, 'counter.sv'].map((name) => prefix + name), c.name);
  const unrooted = ({ answer: a, prefix: p }) => JSON.parse(JSON.stringify(a).replaceAll(p, ''));
  assert.deepEqual(unrooted(got.vscode), unrooted(got.eglot), c.name);
  assert.ok(got.neovim.answer.changes && !got.neovim.answer.documentChanges, `Neovim's shape, ${c.name}`);
  if (c.read) {
    const unchecked = list.map((entry) => ({ ...entry, textDocument: { ...entry.textDocument, version: null } }));
    const texts = textsOf(rules.vscode({ documentChanges: unchecked }, files), prefix);
    for (const [name, text] of Object.entries(c.read)) assert.equal(texts[name], text, `${name}, ${c.name}`);
  }
  // Given the versions, Neovim checks the first entry alone, which holds no
  // edits: skipping it when stale skips nothing, and it applies the rest as
  // it applies the map.
  if (c.typed !== 'counter.sv') {
    assert.deepEqual(textsOf(rules.neovim(answer, files), prefix), c.want.neovim, `Neovim given versions, ${c.name}`);
  }
  const typedText = files.get(prefix + c.typed).text;
  const whole = Object.fromEntries(
    Object.entries({ ...c.project, [c.typed]: typedText }).map(([name, text]) => [name, renamed(text)]));
  for (const editor of Object.keys(rules)) {
    assert.deepEqual(got[editor].texts, c.want[editor], `${editor}, ${c.name}`);
    assert.deepEqual(got[editor].whole, whole, `${editor}, the rename once ${c.name} is sent`);
    for (const [texts, broken] of [[got[editor].texts, c.broken?.[editor]], [got[editor].whole, undefined]]) {
      const errors = lintErrors(texts);
      if (errors === null) continue;
      if (broken) assert.ok(errors.includes(broken), `${editor}, ${c.name}: verilator said ${errors}`);
      else assert.equal(errors, '', `${editor}, ${c.name}`);
    }
  }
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
