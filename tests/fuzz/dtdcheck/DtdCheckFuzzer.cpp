// Arbitrary bytes after "<!DOCTYPE " as an exported file checked against the
// DTD it declares, as Export XML checks it: the check ends with a verdict and
// never reads or writes out of bounds, whatever the file (errors are held
// until the parse reaches the place where the whole-file check tells them,
// and an IDREF naming no ID is placed by a second read of the file).

#include "buildengine/XmlValidation.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tarnwick;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::string TempFile()
{
    char name[] = "/tmp/fuzz-dtd-check-XXXXXX";
    const int fd = ::mkstemp(name);
    check(fd >= 0);
    ::close(fd);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = TempFile();
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        check(fd >= 0);
        static constexpr char kDoctype[] = "<!DOCTYPE ";
        check(::write(fd, kDoctype, sizeof kDoctype - 1) == static_cast<ssize_t>(sizeof kDoctype - 1));
        check(::write(fd, data, size) == static_cast<ssize_t>(size));
        ::close(fd);
    }
    CXmlValidator validator;
    // Only what the input itself holds: no other file or address is read.
    LoadBudget budget;
    budget.maxTotalBytes = 1u << 20;
    budget.maxDocuments = 1;
    budget.maxTime = std::chrono::milliseconds(2000);
    validator.SetLoadBudget(budget);
    if (!validator.ValidateFile(path))
        check(validator.LastOutcome() != CXmlValidator::Outcome::Valid && validator.GetParseError().line >= 0);
    return 0;
}
