#pragma once

// Probes of what the program may do with a path, asked without changing
// anything that is there: used before a run starts and by the package check.

#include <cstdint>
#include <string>

namespace quarn {

// True when a file at `path` can be appended to: an existing file opens for
// appending, or a new one can be created in its folder (a probe of another
// name, removed again).
// A folder at `path` cannot.
bool canAppendTo(const std::string& path);

// True when a file at `path` can be replaced whole (written beside it and
// renamed over it): a new file can be created in its folder, and a file
// already there is no folder and opens for writing (not read-only, not
// locked). Nothing that is there is changed.
bool canReplaceFile(const std::string& path);

// True when `path` names a file (not a folder) that opens for reading. The
// wide form takes names that the code page cannot carry.
bool isReadableFile(const std::string& path);
bool isReadableFile(const std::wstring& path);

// True when a new file can be created in `folder` (which ends in "\"); the
// probe file is removed again.
bool isWritableFolder(const std::string& folder);

// The first byte of a file, or 0 when it is missing, unreadable or empty.
std::uint8_t firstByteOfFile(const std::wstring& path);

// Up to `count` bytes from the start of a file, also while another program
// holds it open; empty when it cannot be read.
std::string fileStart(const std::string& path, std::size_t count);

} // namespace quarn
