// How each editor applies a versioned workspace edit ("documentChanges") to
// its files, as far as we know its rules:
//   eglot 1.9 applies the entries one by one and stops at the first whose
//     version is not its buffer's, keeping the entries it applied before;
//   Neovim 0.7 checks the version of the first entry only, then applies them
//     all;
//   VS Code's language client library checks every entry's version before it
//     applies any.
// Each rule takes the list and the editor's files, a Map from URI to
// {text, version} (version null for a file that is not open), and gives the
// files after it, leaving the Map it was given as it was. Applying edits to an
// open buffer gives it a new version, as an editor does; an entry without
// edits changes nothing.

import { TextDocument } from 'vscode-languageserver-textdocument';

const stale = (files, { textDocument: { uri, version } }) => {
  const file = files.get(uri);
  return file !== undefined && file.version !== null && version !== null && version !== file.version;
};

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
  eglot(list, files) {
    const after = new Map(files);
    for (const entry of list) {
      if (stale(after, entry)) break;
      applyEntry(after, entry);
    }
    return after;
  },
  neovim(list, files) {
    if (list.length > 0 && stale(files, list[0])) return files;
    return applyAll(list, files);
  },
  vscode(list, files) {
    if (list.some((entry) => stale(files, entry))) return files;
    return applyAll(list, files);
  },
};

// The texts of `files` by the name after `prefix` in each URI, for a
// comparison byte for byte.
export function textsOf(files, prefix) {
  return Object.fromEntries([...files].map(([uri, { text }]) => [uri.slice(prefix.length), text]));
}
