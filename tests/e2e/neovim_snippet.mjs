// Starts Neovim headless with the README's snippet, taken from README.md as
// it stands, as its whole init.lua, and tarvek-server on its PATH under the
// name the snippet runs: in a project holding a module in a `.vh` header,
// every extension tarvek indexes must get a buffer with tarvek attached, a
// hover must answer in the header, and a rename asked from top.sv right after
// two lines were typed into the unsaved header must land on the module's
// name in both buffers; a rename asked in a file with lone carriage returns
// must leave its buffer as it was and show the refusal (neovim_snippet.lua
// drives the editor). Exits with 77, which CTest reads as skipped, only
// where no nvim is installed.
//
//   node neovim_snippet.mjs path/to/tarvek-server path/to/README.md

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeProject } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const SKIPPED = 77;

const HELPER = 'module helper (input logic a, output logic b); assign b = a; endmodule\n';
const TOP = 'module top;\n  logic a, b;\n  helper u_h (.a(a), .b(b));\nendmodule\n';
const FILES = {
  'helper.vh': HELPER,
  'top.sv': TOP,
  'leaf.v': 'module leaf;\nendmodule\n',
  'defs.svh': '`define WIDTH 8\n',
};
// A file of mixed line ends, some lines ending in a lone carriage return,
// and the module it instantiates.
const TOP_MX = 'module top_mx (\n  input  logic clk_i,\n  input  logic en_i,\r  output logic q_o\n);\n'
  + '  logic a, b;\r  leaf u_leaf (.clk_i(clk_i), .en_i(en_i), .q_o(q_o));\r\n  always_comb begin\n'
  + '    a = en_i;\r    b = a;\n  end\nendmodule\n';
const MIXED = {
  'mixed/top_mx.sv': TOP_MX,
  'mixed/leaf.sv': 'module leaf (input logic clk_i, input logic en_i, output logic q_o); '
    + 'always_ff @(posedge clk_i) q_o <= en_i; endmodule',
};

// The Lua of the README's Neovim snippet: the first ```lua block after the
// line that introduces it.
function snippetOf(readme) {
  const lines = readme.split('\n');
  const intro = lines.findIndex((line) => line.startsWith('Neovim, built-in client'));
  assert.ok(intro >= 0, 'README.md has no line starting "Neovim, built-in client"');
  const open = lines.indexOf('```lua', intro);
  assert.ok(open > intro, 'README.md has no ```lua block after the Neovim introduction');
  const close = lines.indexOf('```', open + 1);
  assert.ok(close > open, 'the README\'s Neovim snippet is not closed');
  return `${lines.slice(open + 1, close).join('\n')}\n`;
}

function main() {
  const [serverPath, readmePath = join(here, '..', '..', 'README.md')] = process.argv.slice(2);
  assert.ok(serverPath, 'usage: node neovim_snippet.mjs path/to/tarvek-server [path/to/README.md]');
  const version = spawnSync('nvim', ['--version'], { encoding: 'utf8' });
  if (version.error?.code === 'ENOENT') {
    console.log('Neovim snippet: skipped, no nvim on the PATH');
    process.exit(SKIPPED);
  }
  assert.equal(version.status, 0, `nvim --version failed: ${version.stderr}`);

  const snippet = snippetOf(readFileSync(readmePath, 'utf8'));
  const root = writeProject('tarvek-e2e-neovim-', { ...FILES, ...MIXED });
  const home = mkdtempSync(join(tmpdir(), 'tarvek-e2e-neovim-home-'));
  try {
    const bin = join(home, 'bin');
    mkdirSync(bin);
    symlinkSync(resolve(serverPath), join(bin, 'tarvek-server'));
    const init = join(home, 'init.lua');
    writeFileSync(init, snippet);
    const resultPath = join(home, 'result.json');
    const xdg = (name) => { const dir = join(home, name); mkdirSync(dir); return dir; };
    const run = spawnSync('nvim', ['--headless', '-n', '-i', 'NONE', '-u', init,
      '-c', `luafile ${join(here, 'neovim_snippet.lua')}`], {
      cwd: root,
      encoding: 'utf8',
      timeout: 100000,
      env: {
        ...process.env,
        PATH: `${bin}:${process.env.PATH}`,
        HOME: home,
        XDG_CONFIG_HOME: xdg('config'),
        XDG_DATA_HOME: xdg('data'),
        XDG_STATE_HOME: xdg('state'),
        XDG_CACHE_HOME: xdg('cache'),
        TARVEK_NVIM_RESULT: resultPath,
      },
    });
    assert.ok(!run.error, `nvim did not finish: ${run.error}`);
    let result;
    try {
      result = JSON.parse(readFileSync(resultPath, 'utf8'));
    } catch (error) {
      throw new Error(`Neovim wrote no result (${error.message}); it said:\n${run.stdout}${run.stderr}`);
    }
    assert.equal(result.error, undefined, `the Lua driver failed: ${result.error}`);

    const names = Object.keys(FILES);
    assert.deepEqual(Object.fromEntries(names.map((n) => [n, result.attached[n]])),
      Object.fromEntries(names.map((n) => [n, true])),
      `tarvek attached to each buffer (filetypes ${JSON.stringify(result.filetypes)})`);
    assert.ok(result.hover?.includes('helper'), `a hover on the header's module: ${result.hover}`);
    assert.ok(result.renamed, 'the rename reached top.sv');
    assert.deepEqual(result.texts, {
      'helper.vh': `// helper: passes a\n// to b\n${HELPER.replace('helper', 'helper2')}`.replace(/\n$/, ''),
      'top.sv': TOP.replace('helper', 'helper2').replace(/\n$/, ''),
    });
    assert.equal(result.modified['helper.vh'], true);
    // The rename in the file with lone carriage returns is refused, and said so.
    assert.equal(result.attached['mixed/top_mx.sv'], true, 'tarvek attached to mixed/top_mx.sv');
    assert.deepEqual({ unchanged: result.lone_cr.unchanged, modified: result.lone_cr.modified },
      { unchanged: true, modified: false }, 'the buffer of mixed/top_mx.sv is as it was');
    const said = result.lone_cr.said.join('\n');
    assert.match(said, /top_mx\.sv has a carriage return without a line feed on line 3, so editors and tools read its lines differently and tarvek edits nothing in it; convert its line ends to LF or CRLF and save it\./,
      `the refusal shown: ${JSON.stringify(result.lone_cr.said)}`);
    console.log(`Neovim snippet (${version.stdout.split('\n')[0]}): 1 passed, 0 failed`);
  } finally {
    rmSync(root, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
  }
}

main();
