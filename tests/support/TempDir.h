#pragma once
// A temporary folder for one test, removed with everything in it when the
// object goes away. Fixture files are written into it by the test itself.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes the bytes exactly as given (no line-end translation) and returns the full path.
    std::filesystem::path write(const std::string& name, std::string_view bytes) const;

    // Full path of a name inside the folder; the file need not exist.
    std::filesystem::path file(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

} // namespace testsupport
