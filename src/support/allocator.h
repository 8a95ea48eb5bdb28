#pragma once

// Process-wide heap settings. They change the allocator of every thread, so
// only a program's start-up calls them, before it starts any thread.

namespace support {

// Keeps large freed blocks in the process heap instead of returning them to
// the system. The server re-tokenizes and re-parses whole files on every
// keystroke; without this each multi-megabyte token list is a fresh mapping
// whose first touch page-faults, which costs more than lexing itself. Call once
// at process start (the server and the benchmarks do); libraries never call it.
void keep_freed_memory_for_reuse();

}  // namespace support
