// Drives tarvek-server's whole-document, range and ";" on-type formatting
// over documents whose comment and directive lines tools read otherwise than
// editors do: compilers, linters and synthesis tools end a line at a line
// feed only, so a lone CR inside a "//" comment leaves the rest of that line
// in the comment ("// note\r// synopsys translate_off" is one comment to
// them), while Neovim and Emacs show it inside a line and the protocol ends
// a line there. No edit can be read alike by all of them: each request is
// refused, the whole-document and range requests saying why, naming the file
// and the line of its first lone CR; a typed ";" gets no edit and no message.
//
//   node formatting_tool_lines.mjs path/to/tarvek-server

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  DidOpenTextDocumentNotification,
  DocumentFormattingRequest,
  DocumentRangeFormattingRequest,
  DocumentOnTypeFormattingRequest,
} from 'vscode-languageserver-protocol/node.js';
import { TextDocument } from 'vscode-languageserver-textdocument';
import { initialize, shutDown, startServer, withDeadline, writeProject } from './harness.mjs';

const HEADER = 'module m (input logic [7:0] a, output logic [3:0] b);\n';

// [name, text, the line of its first lone CR].
const CASES = [
  ['verilator', `${HEADER}  // note\r  // verilator lint_off WIDTH\n  assign b = a;\nendmodule\n`, 2],
  ['synopsys', `${HEADER}  // note\r  // synopsys translate_off\n  assign   b=a;\n  // synopsys translate_on\nendmodule\n`, 2],
  ['pragma', `${HEADER}  // note\r  // pragma translate_off\n  assign   b=a;\nendmodule\n`, 2],
  ['vcs', `${HEADER}  // note\r  //VCS coverage off\n  assign   b=a;\nendmodule\n`, 2],
  ['crlf', 'module m (input a);\r\n  // note\r  // synopsys translate_off\r\n  wire   w;\r\n  // synopsys translate_on\r\nendmodule\r\n', 2],
  ['cr-comment', 'module m (input   a);\r  // note\r\nendmodule\r', 1],
  ['cr-define', '`define W 8\nmodule m (input a);\r  wire   [`W-1:0] w;\rendmodule\r', 2],
];

// Just after the ";" that ends the line to format: the first assign's or wire's, or else the header's.
function semicolonAfter(text) {
  const at = text.indexOf(';', Math.max(text.search(/\b(assign|wire)\b/), 0));
  return TextDocument.create('file:///x.sv', 'systemverilog', 1, text).positionAt(at + 1);
}

async function main() {
  const serverPath = process.argv[2];
  assert.ok(serverPath, 'usage: node formatting_tool_lines.mjs path/to/tarvek-server');
  const root = writeProject('tarvek-e2e-tool-lines-', Object.fromEntries(CASES.map(([name, text]) => [`rtl/${name}.sv`, text])));
  const uri = (name) => pathToFileURL(join(root, `rtl/${name}.sv`)).href;
  const { connection, exited, stderr } = startServer(serverPath);
  const shown = [];
  connection.onNotification('window/showMessage', (p) => shown.push(p));
  await initialize(connection, root);
  const options = { tabSize: 2, insertSpaces: true };

  for (const [name, text, line] of CASES) {
    await connection.sendNotification(DidOpenTextDocumentNotification.type, {
      textDocument: { uri: uri(name), languageId: 'systemverilog', version: 1, text },
    });
    const textDocument = { uri: uri(name) };
    const refusal = `tarvek: cannot format \u2014 ${join(root, `rtl/${name}.sv`)} has a carriage return without a line `
      + `feed on line ${line}, so editors and tools read its lines differently and tarvek edits nothing in it; `
      + 'convert its line ends to LF or CRLF and save it.';
    const whole = await withDeadline(connection.sendRequest(DocumentFormattingRequest.type,
      { textDocument, options }), `formatting ${name}`);
    assert.deepEqual(whole, [], `whole document: ${name}`);
    const end = TextDocument.create('file:///x.sv', 'systemverilog', 1, text).positionAt(text.length);
    const ranged = await withDeadline(connection.sendRequest(DocumentRangeFormattingRequest.type,
      { textDocument, options, range: { start: { line: 0, character: 0 }, end } }), `rangeFormatting ${name}`);
    assert.deepEqual(ranged, [], `range: ${name}`);
    const typed = await withDeadline(connection.sendRequest(DocumentOnTypeFormattingRequest.type,
      { textDocument, position: semicolonAfter(text), ch: ';', options }), `onTypeFormatting ${name}`);
    assert.deepEqual(typed, [], `";": ${name}`);
    assert.deepEqual(shown.splice(0).map((m) => m.message), [refusal, refusal], name);
  }

  try {
    await shutDown(connection, exited, stderr);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
  console.log('node client formatting of tool lines: 1 passed, 0 failed');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
