/*
 * Gives the tests their folders and whole-file helpers, in binary mode so that line ends survive
 * unchanged. TempDir makes a folder on construction and removes it on destruction, while the other
 * functions work on whatever paths they are given. Folder paths leave here with native separators
 * and a final one, so a file name can simply be appended.
 */
#include "TestFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#include <process.h>
#define QUARN_PROCESS_ID _getpid
#else
#include <unistd.h>
#define QUARN_PROCESS_ID getpid
#endif

namespace quarn::test {

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// Turns "a/b" into "a\b\" on Windows; an empty path becomes a lone separator.
std::string withSeparator(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = kSeparator;
    if (path.empty() || path.back() != kSeparator)
        path += kSeparator;
    return path;
}

// A path of the checkout as this program reaches it: on Windows (under Wine)
// the Z: drive maps the Linux root.
std::string checkoutPath(const std::string& path) {
#ifdef _WIN32
    // Only paths from the root get the drive: "/src/data" becomes "Z:/src/data", its slashes left
    // as they are.
    return path.starts_with("/") ? "Z:" + path : path;
#else
    return path;
#endif
}

} // namespace

TempDir::TempDir() {
    // Several test programs may run at once: the process id tells them apart.
    static int counter = 0;
    const fs::path base =
        fs::temp_directory_path() /
        ("quarn-test-" + std::to_string(QUARN_PROCESS_ID()) + "-" + std::to_string(++counter));
    // A process id can come round again, so a folder left by an earlier process is cleared first.
    fs::remove_all(base);
    fs::create_directories(base);
    path_ = withSeparator(base.string());
}

TempDir::~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor,
    // which would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path) {
    return fs::exists(path);
}

// The target folder must exist already; files of the same name in it are replaced.
void copyFolder(const std::string& from, const std::string& to) {
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
}

std::string testDataPath(const std::string& name) {
    return checkoutPath(QUARN_TEST_DATA) + "/" + name;
}

std::string testDataFolder() {
    return withSeparator(checkoutPath(QUARN_TEST_DATA));
}

std::string samplesFolder() {
    return withSeparator(checkoutPath(QUARN_SOURCE_DIR "/samples/vpl"));
}

} // namespace quarn::test
