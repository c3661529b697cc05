#pragma once

// Writing whole texts to files, each in one write to the operating system.

#include <string>
#include <string_view>

namespace quarn {

// How far an append goes before it returns.
enum class AppendDurability {
    // Handed to the system whole: complete in the file for every reader, and
    // kept when the program dies, though not when the whole system does.
    handedToSystem,
    // Also written through to the disk.
    onDisk,
};

// Appends `bytes` to the file at `path` (created when missing) in one write,
// then closes it. False when the file cannot be opened or the write fails.
bool appendToFile(const std::string& path, std::string_view bytes,
                  AppendDurability durability = AppendDurability::handedToSystem);

} // namespace quarn
