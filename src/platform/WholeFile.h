#pragma once

// Files written whole or not at all.

#include <cstdint>
#include <optional>
#include <string>

namespace quarn {

// Writes `content` to a temporary file in the folder of `path`, on to the
// disk, and renames it to `path` (replacing a file there) when it is
// complete. False when any of it fails: then no temporary file is left, and
// no file at all under `path`, so that nothing there looks like this content.
bool writeWholeFile(const std::string& path, const std::string& content);

// The same for a file that is written again and again (the run's page): on
// any failure the file that was there stays as it was, since a reader is
// better served by the last complete one than by none. A rename that another
// program's open handle holds up for a moment is tried again a few times.
bool replaceWholeFile(const std::string& path, const std::string& content);

// The last-write time of the file at `path`; absent when there is none.
std::optional<std::uint64_t> fileWriteTime(const std::string& path);

// The whole content of the file at `path`, read while others may hold it
// open; absent when there is none, it cannot be read, or it is larger than
// `limit` bytes.
std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t limit);

// Puts `content` back under `path` as writeWholeFile writes it, with the
// last-write time `writeTime` that it had; false when it could not be
// written (then nothing is left under `path`).
bool putBackFile(const std::string& path, const std::string& content, std::uint64_t writeTime);

// Deletes the file at `path`; false when it is still there.
bool removeFile(const std::string& path);

} // namespace quarn
