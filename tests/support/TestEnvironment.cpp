#include "TestEnvironment.h"

#include <cstdlib>

namespace testsupport {

std::filesystem::path buildLibraryDir()
{
    if (const char* dir = std::getenv("TARNWICK_BUILD_LIB_DIR"); dir && *dir)
        return dir;
    // Run by hand from the build tree: bin/<test> next to lib/.
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "lib";
}

} // namespace testsupport
