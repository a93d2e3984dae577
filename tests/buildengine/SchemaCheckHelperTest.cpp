// The schema check's helper program: it trusts no request beyond the bounds
// set on its command line, ends with the program that started it, and an end
// of it other than its bounds is told as the helper's failure, not the
// schema's cost.

#include "buildengine/SchemaCheckProcess.h"
#include "buildengine/XmlValidation.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwick;

namespace {

// Runs the helper with the bytes on its standard input; its end and its peak.
struct HelperEnd {
    int status = 0;
    long peakKb = 0;
    long forkedAtKb = 0; // this process's resident size when it started the helper
};

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kb;
            break;
        }
        status.ignore(4096, '\n');
    }
    return kb;
}

HelperEnd RunHelper(const std::string& input)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const std::string helper = SchemaCheckHelperPath();
    HelperEnd end;
    end.forkedAtKb = ResidentKb();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[0], 0);
        ::close(pipe[0]);
        ::close(pipe[1]);
        const std::string parent = std::to_string(::getppid());
        ::execl(helper.c_str(), "tarnwick-xmlcheck", parent.c_str(), "60", "4294967296", static_cast<char*>(nullptr));
        ::_exit(126);
    }
    ::close(pipe[0]);
    // The helper may end before it has read everything.
    ::signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] const ssize_t n = ::write(pipe[1], input.data(), input.size());
    ::close(pipe[1]);
    rusage usage{};
    while (::wait4(child, &end.status, 0, &usage) < 0 && errno == EINTR) {
    }
    end.peakKb = usage.ru_maxrss;
    return end;
}

std::string Number(std::uint64_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string NestedChoices(int depth)
{
    std::string groups;
    for (int i = 0; i < depth; ++i)
        groups += "<xs:choice minOccurs='0' maxOccurs='unbounded'><xs:element ref='a' minOccurs='0' "
                  "maxOccurs='unbounded'/><xs:element ref='b' minOccurs='0'/>";
    for (int i = 0; i < depth; ++i)
        groups += "</xs:choice>";
    return groups;
}

// A schema libxml2 would compile for hours, and a file that names it.
std::string SlowCheck(const testsupport::TempDir& dir)
{
    dir.write("slow.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='a'/>"
                          "<xs:element name='b'/><xs:element name='r'><xs:complexType>" +
                              NestedChoices(40) + "</xs:complexType></xs:element></xs:schema>");
    return dir.write("out.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                "xsi:noNamespaceSchemaLocation='slow.xsd'><a/></r>")
        .string();
}

std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> pids;
    for (pid_t child; list >> child;)
        pids.push_back(child);
    return pids;
}

// User and system time of a running process, in clock ticks.
long ProcessorTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

} // namespace

// A claimed length beyond what the helper reads is refused before anything
// is allocated for it, and no length or count ends it by an exception.
TEST(SchemaCheckHelper, ARequestIsTrustedOnlyWithinItsBounds)
{
    struct Case {
        const char* what;
        std::string input;
    };
    const Case cases[] = {
        {"nothing", ""},
        {"a length of 1 GiB", Number(1ull << 30)},
        {"a length of 2^40", Number(1ull << 40)},
        {"a length of 2^64-1", Number(~0ull)},
        {"2^64-1 candidates", Number(40) + Number(0) + Number(0) + Number(0) + Number(~0ull) + Number(~0ull)},
        {"a text longer than the request", Number(24) + Number(0) + Number(0) + Number(~0ull)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HelperEnd end = RunHelper(c.input);
        ASSERT_TRUE(WIFEXITED(end.status)) << "ended by signal " << WTERMSIG(end.status);
        EXPECT_EQ(WEXITSTATUS(end.status), xmlcheck::kExitBadRequest);
        // A child's peak starts at the size of this process when it forked; a gigabyte more does not fit.
        EXPECT_LT(end.peakKb, end.forkedAtKb + 256 * 1024);
    }
}

// The program killed during a long check: its helper ends with it instead of
// running on to its own bound of processor time (30 s) under init.
TEST(SchemaCheckHelper, TheHelperEndsWithTheProgram)
{
    testsupport::TempDir dir;
    const std::string file = SlowCheck(dir);
    // Orphans come to this process, which can then wait for them.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        CXmlValidator validator;
        validator.ValidateFile(file);
        ::_exit(0);
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> helpers;
    while (helpers.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        helpers = ChildrenOf(program);
    }
    ASSERT_EQ(helpers.size(), 1u);
    // Killed once the helper is well into the check.
    while (ProcessorTicks(helpers.front()) < 20 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(program, SIGKILL);
    ASSERT_EQ(::waitpid(program, nullptr, 0), program);
    // A helper that does not end would be stopped by its bound only after 30 s.
    const auto killed = std::chrono::steady_clock::now();
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(helpers.front(), &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - killed < std::chrono::seconds(15))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0)
        ::kill(helpers.front(), SIGKILL), ::waitpid(helpers.front(), nullptr, 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_EQ(ended, helpers.front()) << "the helper outlived the program";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// A helper that ends without a verdict, other than by its bounds, is named
// with how it ended; the schema is not blamed for it.
TEST(SchemaCheckHelper, AFailingHelperIsToldAsSuch)
{
    struct Case {
        const char* what;
        const char* script;
        const char* told;
    };
    const Case cases[] = {
        {"a helper of another version", "exit 2", "(exit status 2)"},
        {"a missing interpreter", "exit 127", "(exit status 127)"},
        {"a crash", "kill -SEGV $$", "(signal 11"},
    };
    testsupport::TempDir dir;
    dir.write("s.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'/></xs:schema>");
    const std::string file = dir.write("out.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                                  "xsi:noNamespaceSchemaLocation='s.xsd'/>")
                                 .string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string helper = dir.write("helper.sh", std::string("#!/bin/sh\n") + c.script + "\n").string();
        ::chmod(helper.c_str(), 0755);
        CXmlValidator validator;
        validator.SetCheckHelper(helper);
        EXPECT_FALSE(validator.ValidateFile(file));
        EXPECT_EQ(validator.LastOutcome(), CXmlValidator::Outcome::Invalid);
        const std::string& reason = validator.GetParseError().reason;
        EXPECT_NE(reason.find("The check's helper program"), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.told), std::string::npos) << reason;
        EXPECT_EQ(reason.find("memory"), std::string::npos) << reason;
        EXPECT_EQ(reason.find("Cannot read the schema"), std::string::npos) << reason;
    }
}
