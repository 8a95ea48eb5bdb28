// How each editor applies a workspace edit to its files, as its code does,
// and the capabilities it declares, which choose the shape it is sent:
//   eglot 1.9 declares documentChanges; it applies the entries one by one and
//     stops at the first whose version is not its buffer's, keeping the
//     entries it applied before;
//   Neovim 0.7 declares resourceOperations only, so it gets the changes map,
//     which it applies to whatever its buffers hold. Given a list, it checks
//     the version of the first entry only, and when that buffer is newer it
//     skips that entry alone and applies every later one (a version of 0 or
//     null it never checks);
//   VS Code's language client library declares documentChanges and checks
//     every entry's version before it applies any.
// Each rule takes the workspace edit ({documentChanges} or {changes}) and the
// editor's files, a Map from URI to {text, version} (version null for a file
// that is not open), and gives the files after it, leaving the Map it was
// given as it was. Applying edits to an open buffer gives it a new version, as
// an editor does; an entry without edits changes nothing.

import { TextDocument } from 'vscode-languageserver-textdocument';

export const capabilities = {
  eglot: { workspace: { applyEdit: true, workspaceEdit: { documentChanges: true } } },
  neovim: { workspace: { applyEdit: true, workspaceEdit: { resourceOperations: ['rename', 'create', 'delete'] } } },
  vscode: { workspace: { applyEdit: true, workspaceEdit: { documentChanges: true } } },
};

const stale = (files, { textDocument: { uri, version } }) => {
  const file = files.get(uri);
  return file !== undefined && file.version !== null && version !== null && version !== file.version;
};

// Neovim's own test: the buffer is newer than a positive version.
const newer = (files, { textDocument: { uri, version } }) => {
  const file = files.get(uri);
  return file !== undefined && file.version !== null && version !== null && version > 0 && file.version > version;
};

// The entries of `edit`; those of a changes map carry no version.
const entriesOf = (edit) => edit.documentChanges
  ?? Object.entries(edit.changes).map(([uri, edits]) => ({ textDocument: { uri, version: null }, edits }));

function applyEntry(files, { textDocument: { uri }, edits }) {
  const file = files.get(uri);
  if (file === undefined) throw new Error(`the edit names ${uri}, which the editor does not have`);
  if (edits.length === 0) return;
  const text = TextDocument.applyEdits(TextDocument.create(uri, 'systemverilog', 0, file.text), edits);
  files.set(uri, { text, version: file.version === null ? null : file.version + 1 });
}

function applyAll(list, files) {
  const after = new Map(files);
  for (const entry of list) applyEntry(after, entry);
  return after;
}

export const rules = {
  eglot(edit, files) {
    const after = new Map(files);
    for (const entry of entriesOf(edit)) {
      if (stale(after, entry)) break;
      applyEntry(after, entry);
    }
    return after;
  },
  neovim(edit, files) {
    const list = entriesOf(edit);
    if (list.length > 0 && newer(files, list[0])) return applyAll(list.slice(1), files);
    return applyAll(list, files);
  },
  vscode(edit, files) {
    const list = entriesOf(edit);
    if (list.some((entry) => stale(files, entry))) return files;
    return applyAll(list, files);
  },
};

// The texts of `files` by the name after `prefix` in each URI, for a
// comparison byte for byte.
export function textsOf(files, prefix) {
  return Object.fromEntries([...files].map(([uri, { text }]) => [uri.slice(prefix.length), text]));
}
