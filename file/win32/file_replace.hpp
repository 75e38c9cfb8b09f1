// Putting a new file in the settings file's place on Windows, while the
// save lock is held. Built on Windows only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "file/platform_file.hpp"
#include "file/win32/save_lock.hpp"

namespace varnidex {

SaveResult saveFailure(std::string step, std::string path, DWORD error);

// Writes bytes from the file pointer on; written tells how many landed.
// False, with the reason in GetLastError, when a write failed.
bool writeAt(HANDLE file, std::span<const std::uint8_t> bytes, std::size_t& written);

// Removes the temp files that saves cut short left beside the target.
void removeStaleTemps(const SaveTarget& target);

// Writes image to a temp file beside the target, flushes it and puts it in
// the target's place: ReplaceFileW over an old file (oldAttributes are its
// attributes), a move with write-through where there is none or where the
// file system cannot replace. Where the directory may not be written in but
// the file may, or another program holds the file open, the file is to be
// written in place instead. beforeReplace runs right before the temp file
// takes the target's place.
platform::Replacement replaceByMove(const SaveTarget& target, std::optional<DWORD> oldAttributes,
                                    std::span<const std::uint8_t> image,
                                    const std::function<void()>& beforeReplace);

}  // namespace varnidex
