#pragma once

// Files and folders of the tests: a temporary folder of their own, whole
// files read and written, and the folders of the test data and the samples.

#include <string>

namespace quarn::test {

// A fresh folder under the temporary folder, removed with its content at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder path with a final separator ("\" on Windows).
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

  private:
    std::string path_;
};

// The whole content of a file, byte for byte ("" when it cannot be read).
std::string readFile(const std::string& path);
// Writes the file anew with exactly `content`; throws when it cannot.
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);
// Copies every file of one folder (not its subfolders) into another.
void copyFolder(const std::string& from, const std::string& to);

// A file of tests/data: through Wine's Z: drive, which maps the Linux root,
// or the Linux path itself in the native build.
std::string testDataPath(const std::string& name);
// Folder of the test data (tests/data) with a final separator.
std::string testDataFolder();
// Folder of the checkout's sample packages with a final separator.
std::string samplesFolder();

} // namespace quarn::test
