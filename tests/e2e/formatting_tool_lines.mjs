// Drives tarvek-server's whole-document, range and ";" on-type formatting
// over documents whose comment and directive lines tools read otherwise than
// editors do: compilers, linters and synthesis tools end a line at a line
// feed only, so a lone CR inside a "//" comment leaves the rest of that line
// in the comment ("// note\r// synopsys translate_off" is one comment to
// them), and a line feed that ends a comment or directive line must stay one
// among lone CRs. Each answer is applied by the reference text-document
// implementation, as an editor applies it, and compared byte for byte.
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

// [name, text, the text formatted]: only the line holding the first ";" of
// the body (or the header's, when the body has none) is not formatted yet.
const CASES = [
  ['verilator', `${HEADER}  // note\r  // verilator lint_off WIDTH\n  assign b = a;\nendmodule\n`,
    `${HEADER}  // note\r  // verilator lint_off WIDTH\n  assign b = a;\nendmodule\n`],
  ['synopsys', `${HEADER}  // note\r  // synopsys translate_off\n  assign   b=a;\n  // synopsys translate_on\nendmodule\n`,
    `${HEADER}  // note\r  // synopsys translate_off\n  assign b = a;\n  // synopsys translate_on\nendmodule\n`],
  ['pragma', `${HEADER}  // note\r  // pragma translate_off\n  assign   b=a;\nendmodule\n`,
    `${HEADER}  // note\r  // pragma translate_off\n  assign b = a;\nendmodule\n`],
  ['vcs', `${HEADER}  // note\r  //VCS coverage off\n  assign   b=a;\nendmodule\n`,
    `${HEADER}  // note\r  //VCS coverage off\n  assign b = a;\nendmodule\n`],
  ['crlf', 'module m (input a);\r\n  // note\r  // synopsys translate_off\r\n  wire   w;\r\n  // synopsys translate_on\r\nendmodule\r\n',
    'module m (input a);\r\n  // note\r  // synopsys translate_off\r\n  wire w;\r\n  // synopsys translate_on\r\nendmodule\r\n'],
  ['cr-comment', 'module m (input   a);\r  // note\r\nendmodule\r', 'module m (input a);\r  // note\r\nendmodule\r'],
  ['cr-define', '`define W 8\nmodule m (input a);\r  wire   [`W-1:0] w;\rendmodule\r',
    '`define W 8\nmodule m (input a);\r  wire [`W-1:0] w;\rendmodule\r'],
];

function applied(text, edits) {
  return TextDocument.applyEdits(TextDocument.create('file:///x.sv', 'systemverilog', 1, text), edits);
}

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

  for (const [name, text, want] of CASES) {
    await connection.sendNotification(DidOpenTextDocumentNotification.type, {
      textDocument: { uri: uri(name), languageId: 'systemverilog', version: 1, text },
    });
    const textDocument = { uri: uri(name) };
    const whole = await withDeadline(connection.sendRequest(DocumentFormattingRequest.type,
      { textDocument, options }), `formatting ${name}`);
    assert.equal(applied(text, whole), want, `whole document: ${name}`);
    const end = TextDocument.create('file:///x.sv', 'systemverilog', 1, text).positionAt(text.length);
    const ranged = await withDeadline(connection.sendRequest(DocumentRangeFormattingRequest.type,
      { textDocument, options, range: { start: { line: 0, character: 0 }, end } }), `rangeFormatting ${name}`);
    assert.equal(applied(text, ranged), want, `range: ${name}`);
    const typed = await withDeadline(connection.sendRequest(DocumentOnTypeFormattingRequest.type,
      { textDocument, position: semicolonAfter(text), ch: ';', options }), `onTypeFormatting ${name}`);
    assert.equal(applied(text, typed), want, `";": ${name}`);
  }
  assert.deepEqual(shown, []);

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
