#pragma once

// A file's content in the run report's terms: its SHA-256 and its size.

#include <cstdint>
#include <optional>
#include <string>

namespace quarn {

// SHA-256 of the whole file, lower-case hex; no value when it cannot be read.
// The wide forms take names that the code page cannot carry.
std::optional<std::string> fileSha256(const std::string& path);
std::optional<std::string> fileSha256(const std::wstring& path);

// The size of the file in bytes; no value when there is no such file.
std::optional<std::uint64_t> fileSize(const std::string& path);
std::optional<std::uint64_t> fileSize(const std::wstring& path);

} // namespace quarn
