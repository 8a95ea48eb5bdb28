-- Runs inside Neovim started headless with the README's snippet as its
-- init.lua, in a project folder: opens a file of each extension tarvek
-- indexes, asks for a hover in the `.vh` header, then types two comment lines
-- into that header, leaves them unsaved and renames its module from top.sv;
-- then asks for a rename in a file with lone carriage returns.
-- What the editor holds is written as JSON to $TARVEK_NVIM_RESULT for
-- neovim_snippet.mjs to judge; Neovim then quits.

local WAIT_MS = 20000
local result = { filetypes = {}, attached = {} }

-- The tarvek client attached to `buf` once it has initialized, else nil.
local function initialized_client(buf)
  for _, client in pairs(vim.lsp.buf_get_clients(buf)) do
    if client.name == 'tarvek' and client.initialized then return client end
  end
  return nil
end

local function text_of(buf)
  return table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, false), '\n')
end

local function buffer_of(name)
  return vim.fn.bufnr(name)
end

local ok, err = pcall(function()
  -- A typed, unsaved buffer stays loaded while another is shown.
  vim.o.hidden = true
  for _, name in ipairs({ 'helper.vh', 'top.sv', 'leaf.v', 'defs.svh' }) do
    vim.cmd('edit ' .. name)
    local buf = vim.api.nvim_get_current_buf()
    result.filetypes[name] = vim.bo[buf].filetype
    result.attached[name] = vim.wait(WAIT_MS, function() return initialized_client(buf) ~= nil end, 20)
  end

  local helper = buffer_of('helper.vh')
  local hover = vim.lsp.buf_request_sync(helper, 'textDocument/hover', {
    textDocument = { uri = vim.uri_from_bufnr(helper) },
    position = { line = 0, character = 8 },
  }, WAIT_MS)
  for _, answer in pairs(hover or {}) do
    if answer.result and answer.result.contents then
      result.hover = vim.fn.json_encode(answer.result.contents)
    end
  end

  -- The comment lines move `module helper` two lines down in the buffer
  -- only; the rename must land on the name where the buffer now holds it.
  vim.cmd('buffer ' .. helper)
  vim.api.nvim_buf_set_lines(helper, 0, 0, false, { '// helper: passes a', '// to b' })
  local top = buffer_of('top.sv')
  vim.cmd('buffer ' .. top)
  vim.api.nvim_win_set_cursor(0, { 3, 4 })
  vim.lsp.buf.rename('helper2')
  result.renamed = vim.wait(WAIT_MS, function()
    return vim.api.nvim_buf_get_lines(top, 2, 3, false)[1]:find('helper2', 1, true) ~= nil
  end, 20)
  result.texts = { ['helper.vh'] = text_of(helper), ['top.sv'] = text_of(top) }
  result.modified = { ['helper.vh'] = vim.bo[helper].modified }

  -- A file with lone carriage returns, which Neovim shows as ^M inside its
  -- lines: renaming a port there must leave the buffer as it was and say why.
  vim.cmd('edit mixed/top_mx.sv')
  local mixed = vim.api.nvim_get_current_buf()
  result.attached['mixed/top_mx.sv'] =
    vim.wait(WAIT_MS, function() return initialized_client(mixed) ~= nil end, 20)
  local before = text_of(mixed)
  local said = {}
  local notify = vim.notify
  vim.notify = function(message, ...)
    table.insert(said, message)
    return notify(message, ...)
  end
  vim.api.nvim_win_set_cursor(0, { 3, 16 })
  vim.lsp.buf.rename('enable_i')
  vim.wait(WAIT_MS, function() return #said > 0 end, 20)
  vim.wait(200, function() return false end, 20) -- an edit arriving late would show here
  vim.notify = notify
  result.lone_cr = { unchanged = text_of(mixed) == before, modified = vim.bo[mixed].modified, said = said }
end)
if not ok then result.error = tostring(err) end

local file = io.open(os.getenv('TARVEK_NVIM_RESULT'), 'w')
file:write(vim.fn.json_encode(result))
file:close()
vim.cmd('qall!')
