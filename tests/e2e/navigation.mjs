// Drives tarvek-server's navigation with the protocol client library over the
// small multi-file project in tests/fixtures/navigation: definition within a
// file, across files and through include directives; type definition; hover
// on declarations, macro uses and names defined twice; references across files
// and highlights within a document; document links; the names of a class
// whose base is declared in another file, and of one that pastes a header.
//
//   node navigation.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { readdirSync, readFileSync, realpathSync, rmSync, statSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import {
  InitializeRequest,
  InitializedNotification,
  DidOpenTextDocumentNotification,
  DefinitionRequest,
  TypeDefinitionRequest,
  HoverRequest,
  ReferencesRequest,
  DocumentHighlightRequest,
  DocumentLinkRequest,
} from 'vscode-languageserver-protocol/node.js';
import { shutDown, startServer, withDeadline, writeProject } from './harness.mjs';

const FIXTURE = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'navigation');

// Every file of the fixture folder, relative path → text.
function fixtureFiles(dir = FIXTURE, out = {}) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) fixtureFiles(path, out);
    else out[relative(FIXTURE, path)] = readFileSync(path, 'utf8');
  }
  return out;
}

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node navigation.mjs path/to/tarvek-server');
  const files = fixtureFiles();
  // A macro whose one-step expansion passes the 2000-character cap.
  files['rtl/long.svh'] = '`define LONG(a) a ' + 'x'.repeat(2000) + '\n';
  const root = realpathSync(writeProject('tarvek-e2e-navigation-', files));
  const uri = (name) => pathToFileURL(join(root, name)).href;

  // The protocol position of the nth `needle` in `text`, moved by `shift` characters (ASCII text).
  const position = (text, needle, nth = 0, shift = 0) => {
    let at = -1;
    for (let k = 0; k <= nth; ++k) {
      at = text.indexOf(needle, at + 1);
      assert.ok(at >= 0, `no ${needle} #${nth}`);
    }
    at += shift;
    const before = text.slice(0, at).split('\n');
    return { line: before.length - 1, character: before[before.length - 1].length };
  };
  // The location of the nth `needle` of a fixture file, as the server reports it.
  const loc = (name, needle, nth = 0) => {
    const start = position(files[name], needle, nth);
    return { uri: uri(name), range: { start, end: { line: start.line, character: start.character + needle.length } } };
  };
  const top = files['rtl/top.sv'];
  const at = (name, needle, nth = 0, shift = 0) => ({
    textDocument: { uri: uri(name) }, position: position(files[name], needle, nth, shift),
  });

  const { connection, exited, stderr } = startServer(serverPath);
  connection.onRequest('workspace/configuration', () => [{}]);
  connection.onRequest('client/registerCapability', () => null);
  connection.onRequest('window/workDoneProgress/create', () => null);
  connection.listen();

  await withDeadline(connection.sendRequest(InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'project' }],
    capabilities: {},
  }), 'the initialize result');
  await connection.sendNotification(InitializedNotification.type, {});
  for (const name of ['rtl/top.sv', 'rtl/leaf.sv', 'rtl/cls_a.sv', 'rtl/pasted.sv']) {
    await connection.sendNotification(DidOpenTextDocumentNotification.type, {
      textDocument: { uri: uri(name), languageId: 'systemverilog', version: 1, text: files[name] },
    });
  }
  const untitled = 'untitled:Untitled-1';
  const scratch = 'module scratch;\n  int x = `LONG(1);\nendmodule\n';
  await connection.sendNotification(DidOpenTextDocumentNotification.type, {
    textDocument: { uri: untitled, languageId: 'systemverilog', version: 1, text: scratch },
  });

  let passed = 0;
  const ask = (type, params, what) => withDeadline(connection.sendRequest(type, params), what);
  const check = async (type, params, want, what) => {
    assert.deepEqual(await ask(type, params, what), want, what);
    ++passed;
  };
  const headerStart = { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } };

  // Definition: within a file, across files (module, package member, class,
  // macro) and through include directives.
  const definitions = [
    ['a local signal', at('rtl/top.sv', 'q(q)', 0, 2), [loc('rtl/top.sv', 'q')]],
    ['a module', at('rtl/top.sv', 'leaf'), [loc('rtl/leaf.sv', 'leaf')]],
    ['a package type', at('rtl/top.sv', 'word_t'), [loc('rtl/bus_pkg.sv', 'word_t')]],
    ['a package parameter', at('rtl/top.sv', 'WIDTH'), [loc('rtl/bus_pkg.sv', 'WIDTH')]],
    ['a class', at('rtl/top.sv', 'Packet'), [loc('rtl/packet.sv', 'Packet')]],
    ['a macro', at('rtl/top.sv', '`CLEAR', 0, 2), [loc('rtl/defs.svh', 'CLEAR')]],
    ['a macro the includes single out', at('rtl/top.sv', '`ONE'), [loc('rtl/defs.svh', 'ONE')]],
    ['a module defined twice', at('rtl/top.sv', 'twin'), [loc('rtl/twin_a.sv', 'twin'), loc('rtl/twin_b.sv', 'twin')]],
    ['an include directive', at('rtl/top.sv', '`include'), [{ uri: uri('rtl/defs.svh'), range: headerStart }]],
    ['an include\'s closing quote', at('rtl/top.sv', 'svh"', 0, 3), [{ uri: uri('rtl/defs.svh'), range: headerStart }]],
    ['an include that reaches nothing', at('rtl/top.sv', 'missing'), []],
    ['a keyword', at('rtl/top.sv', 'module'), []],
    ['a document not open', at('rtl/user.sv', 'leaf'), []],
  ];
  for (const [what, params, want] of definitions) await check(DefinitionRequest.type, params, want, `definition: ${what}`);

  // Type definition of a declared signal and of a typed port.
  const word = [loc('rtl/bus_pkg.sv', 'word_t')];
  const typeDefinitions = [
    ['a declared signal', at('rtl/top.sv', 'data'), word],
    ['a use of it', at('rtl/top.sv', 'data', 1), word],
    ['a typed port', at('rtl/leaf.sv', 'd,'), word],
    ['a port of a built-in type', at('rtl/leaf.sv', 'q'), []],
    ['an instance', at('rtl/top.sv', 'u_leaf'), [loc('rtl/leaf.sv', 'leaf')]],
  ];
  for (const [what, params, want] of typeDefinitions) await check(TypeDefinitionRequest.type, params, want, `type definition: ${what}`);

  // Hover on a declaration, on macro uses and on a name with several definitions.
  const hover = async (params, what) => {
    const answer = await ask(HoverRequest.type, params, `hover: ${what}`);
    if (answer !== null) assert.equal(answer.contents.kind, 'markdown', what);
    return answer;
  };
  const declaration = await hover(at('rtl/top.sv', 'q', 0), 'a declaration');
  assert.deepEqual(declaration, {
    contents: { kind: 'markdown', value: '**variable** `q`\n\n```systemverilog\n  logic q;\n```' },
    range: loc('rtl/top.sv', 'q').range,
  });
  const clear = await hover(at('rtl/top.sv', '`CLEAR', 0, 1), 'a macro use');
  assert.equal(clear.contents.value,
    'defined in `defs.svh:1`\n\n```systemverilog\n`define CLEAR(x, v = \'0) x = v\n```' +
    '\n\n**expands to**\n\n```systemverilog\ndata = \'0\n```');
  assert.deepEqual(clear.range, { start: position(top, '`CLEAR'), end: position(top, '`CLEAR(data, )', 0, 14) });
  const one = await hover(at('rtl/top.sv', '`ONE'), 'a macro of the include graph');
  assert.equal(one.contents.value, 'defined in `defs.svh:2`\n\n```systemverilog\n`define ONE 1\n```');
  const long = await hover({ textDocument: { uri: untitled }, position: position(scratch, '`LONG') }, 'the cap');
  assert.ok(long.contents.value.endsWith(`\n\n**expands to**\n\n\`\`\`systemverilog\n1 ${'x'.repeat(1998)} …\n\`\`\`\n\n*truncated at 2000 characters*`),
    long.contents.value.slice(-200));
  const twin = await hover(at('rtl/top.sv', 'twin'), 'a name with two definitions');
  assert.equal(twin.contents.value, '**module** — declared in `twin_a.sv:1`\n\n**module** — declared in `twin_b.sv:1`');
  assert.equal(await hover(at('rtl/top.sv', 'always_comb'), 'a keyword'), null);
  passed += 6;

  // References across files, with and without the declaration.
  const leafUses = [loc('rtl/top.sv', 'leaf'), loc('rtl/user.sv', 'leaf')];
  await check(ReferencesRequest.type, { ...at('rtl/leaf.sv', 'leaf'), context: { includeDeclaration: false } },
    leafUses, 'references without the declaration');
  await check(ReferencesRequest.type, { ...at('rtl/top.sv', 'leaf'), context: { includeDeclaration: true } },
    [loc('rtl/leaf.sv', 'leaf'), ...leafUses], 'references with the declaration');
  const qUse = position(top, 'q(q)', 0, 2);
  const qUseRange = { start: qUse, end: { ...qUse, character: qUse.character + 1 } };
  await check(ReferencesRequest.type, { ...at('rtl/top.sv', 'q', 0), context: { includeDeclaration: false } },
    [{ uri: uri('rtl/top.sv'), range: qUseRange }], 'references of a local signal');

  // Highlights within a document: a symbol with its declaration, and a keyword pair.
  const end = position(top, 'end\n');
  const highlights = [
    ['a signal', at('rtl/top.sv', 'q', 0),
      [{ range: loc('rtl/top.sv', 'q').range, kind: 1 }, { range: qUseRange, kind: 1 }]],
    ['begin', at('rtl/top.sv', 'begin', 0, 5),
      [{ range: loc('rtl/top.sv', 'begin').range, kind: 1 }, { range: { start: end, end: { ...end, character: end.character + 3 } }, kind: 1 }]],
    ['nothing', at('rtl/top.sv', 'twin'), null],
  ];
  for (const [what, params, want] of highlights) await check(DocumentHighlightRequest.type, params, want, `highlights: ${what}`);

  // A class whose base is declared in another file keeps its own names.
  const cls = 'rtl/cls_a.sv';
  const k = [loc(cls, 'k'), loc(cls, 'k', 1)];
  await check(DefinitionRequest.type, at(cls, 'm3.k', 0, 3), [k[0]], 'definition: a member through a handle');
  await check(ReferencesRequest.type, { ...at(cls, 'm3.k', 0, 3), context: { includeDeclaration: true } }, k,
    'references: a member through a handle');
  await check(TypeDefinitionRequest.type, at(cls, 'tid m3'), [loc(cls, 'tid')], 'type definition: a type named in the class');
  const lights = (needle) => [loc(cls, needle), loc(cls, needle, 1)].map(({ range }) => ({ range, kind: 1 }));
  for (const needle of ['k', 'tid', 'g_cnt']) {
    await check(DocumentHighlightRequest.type, at(cls, needle, 1), lights(needle), `highlights: ${needle} in the class`);
  }
  assert.equal((await hover(at(cls, 'g_cnt', 1), 'a name outside the class')).contents.value,
    '**variable** `g_cnt`\n\n```systemverilog\nint g_cnt;\n```');
  ++passed;

  // A header pasted into a class declares the name its method writes: the
  // file's variable of that name is not what the method writes.
  const pasted = 'rtl/pasted.sv';
  await check(DocumentHighlightRequest.type, at(pasted, 'hm'), [{ range: loc(pasted, 'hm').range, kind: 1 }],
    'highlights: a name a pasted header hides');
  await check(DefinitionRequest.type, at(pasted, 'hm = 1'), [loc('rtl/m.svh', 'hm')], 'definition: a pasted member');
  assert.equal((await hover(at(pasted, 'hm = 1'), 'a pasted member')).contents.value,
    '**variable** `hm` — declared in `m.svh:1`\n\n```systemverilog\nint hm;\n```');
  ++passed;

  // Document links: the include that resolves, none for the one that does not.
  await check(DocumentLinkRequest.type, { textDocument: { uri: uri('rtl/top.sv') } }, [{
    range: { start: position(top, '"defs.svh"'), end: position(top, '"defs.svh"', 0, 10) },
    target: uri('rtl/defs.svh'),
    tooltip: join(root, 'rtl/defs.svh'),
  }], 'document links');

  try {
    await shutDown(connection, exited, stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log(`node client navigation: ${passed} passed, 0 failed`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
