#pragma once
// Where the test process finds what the build made.

#include <filesystem>

namespace testsupport {

// The folder holding the built shared libraries (libpagefeed.so and the like).
std::filesystem::path buildLibraryDir();

} // namespace testsupport
