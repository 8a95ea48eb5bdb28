#pragma once

// The files a project's file list names that are not there to read. The build
// compiles them, so what they declare, instantiate and use is part of the
// design tarvek cannot read: any name may be spelled there, and an edit
// across the project could leave them behind. Every refactoring refuses
// while there is one, as it does around a header tarvek did not find.

#include <optional>
#include <span>
#include <string>

#include "tarvek_core/filelist.h"

namespace vlog_refactor::check {

// "the file `rtl/leaf.sv` listed at files.f:1, which tarvek did not find
// at lists/rtl/leaf.sv (and 1 more such file)" and where a file list looks
// for its names; or, where the first is there, that it cannot be read and
// why, or that it is a `-F` list, which is not read. For the first of
// `missing`, its path shown below the first of `working_folders` that
// holds it; none when `missing` is empty.
std::optional<std::string> listed_missing(std::span<const tarvek_core::filelist::Missing> missing,
                                          std::span<const std::string> working_folders);

}  // namespace vlog_refactor::check
