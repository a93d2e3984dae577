// The schema check's helper program: it trusts no request beyond the bounds
// set on its command line, ends with the program that started it, and an end
// of it other than its bounds is told as the helper's failure, not the
// schema's cost.

#include "buildengine/SchemaCheckProcess.h"
#include "buildengine/XmlValidation.h"
#include "xmlcheck/SchemaCheckRun.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <functional>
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
        // A verdict, if any, is not this test's output.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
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

// A request's framing: its whole length first.
std::string Framed(const std::string& body)
{
    return Number(body.size()) + body;
}

// Empty candidates (no main location, no schema documents) up to the count.
std::string EmptyCandidates(std::uint64_t count)
{
    // Each an empty main location and no documents: two zero numbers.
    return Framed(Number(0) + Number(0) + Number(0) + Number(0) + Number(count) + std::string(count * 16, '\0'));
}

// One candidate holding that many empty schema documents, each at a location of its own.
std::string EmptyDocuments(std::uint32_t count)
{
    std::string body = Number(0) + Number(0) + Number(0) + Number(0) + Number(1) + Number(0) + Number(count);
    const std::string length = Number(sizeof(std::uint32_t)), empty = Number(0);
    body.reserve(body.size() + count * 20ull);
    for (std::uint32_t i = 0; i < count; ++i)
        body.append(length).append(reinterpret_cast<const char*>(&i), sizeof i).append(empty);
    return Framed(body);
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
        {"2^64-1 candidates", Number(48) + Number(0) + Number(0) + Number(0) + Number(0) + Number(~0ull) + Number(~0ull)},
        {"a text longer than the request", Number(32) + Number(0) + Number(0) + Number(0) + Number(~0ull)},
        // Within the request's bound of bytes, yet each candidate costs the
        // helper far more than its 16 bytes, and is named again in the verdict.
        {"10 million empty candidates", EmptyCandidates(10'000'000)},
        {"8 million schema documents", EmptyDocuments(8'000'000)},
        // A document standing for bytes sent before: none, or only later.
        {"bytes sent before, with none sent", Framed(Number(0) + Number(0) + Number(0) + Number(0) + Number(1) +
                                                     Number(0) + Number(1) + Number(1) + "a" +
                                                     Number(xmlcheck::kSameBytes) + Number(0))},
        {"bytes sent before, named ahead", Framed(Number(0) + Number(0) + Number(0) + Number(0) + Number(1) + Number(0) +
                                                  Number(2) + Number(1) + "a" + Number(xmlcheck::kSameBytes) +
                                                  Number(1) + Number(1) + "b" + Number(1) + "B")},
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
// The locations of one file (its spellings) share its bytes: they are sent
// to the helper once, and held there once, in every candidate.
TEST(SchemaCheckHelper, BytesSharedByLocationsAreSentOnce)
{
    const SharedBytes big = std::make_shared<const std::string>(std::string(1 << 20, 'b'));
    xmlcheck::Request request;
    request.documentUrl = "f.xml";
    for (int candidate = 0; candidate < 2; ++candidate) {
        request.candidates.push_back({{{"/s/m.xsd", std::make_shared<const std::string>("<m/>")}}, "/s/m.xsd"});
        for (int i = 1; i <= 50; ++i)
            request.candidates.back().resources.emplace("/s/" + std::string(i, 'x') + "/../big.xsd", big);
    }
    const std::string framed = xmlcheck::WriteRequest(request);
    EXPECT_LT(framed.size(), 2u * big->size());
    xmlcheck::Request read;
    ASSERT_TRUE(xmlcheck::ReadRequest(framed.substr(sizeof(std::uint64_t)), read));
    ASSERT_EQ(read.candidates.size(), 2u);
    const std::string* held = nullptr;
    for (const xmlcheck::Candidate& candidate : read.candidates) {
        ASSERT_EQ(candidate.resources.size(), 51u);
        EXPECT_EQ(*candidate.resources.at("/s/m.xsd"), "<m/>");
        for (const auto& [location, bytes] : candidate.resources) {
            if (location == "/s/m.xsd")
                continue;
            ASSERT_EQ(*bytes, *big) << location;
            if (held == nullptr)
                held = bytes.get();
            EXPECT_EQ(bytes.get(), held) << location;
        }
    }
}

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
        {"an end without a verdict", "echo checked\nexit 0", "(it wrote no verdict that can be read)"},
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

namespace {

long StatusKb(const char* wanted)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

// Runs work in a child process of its own and gives back what it returned,
// or "timed out" when it has not ended within the bound (it is then killed).
std::string InChild(const std::function<std::string()>& work, std::chrono::seconds bound)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string report;
        try {
            report = work();
        } catch (...) {
            report = "threw";
        }
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(pipe[1], report.data() + done, report.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string report;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{pipe[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) == 0) {
            timedOut = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    if (timedOut)
        ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return timedOut ? "timed out" : report;
}

const char kSchema[] = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='a'/>"
                       "<xs:element name='r'><xs:complexType><xs:sequence><xs:element ref='a'/></xs:sequence>"
                       "</xs:complexType></xs:element></xs:schema>";

std::string NamingTheSchema(const std::string& content)
{
    return "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='s.xsd'>" +
           content + "</r>";
}

const char* OutcomeName(CXmlValidator::Outcome outcome)
{
    switch (outcome) {
    case CXmlValidator::Outcome::Valid:
        return "valid";
    case CXmlValidator::Outcome::Invalid:
        return "invalid";
    case CXmlValidator::Outcome::Unavailable:
        return "unavailable";
    case CXmlValidator::Outcome::Cancelled:
        return "cancelled";
    }
    return "?";
}

} // namespace

// A helper that writes far more than any verdict (a gigabyte, or without
// end) is read no further than a verdict can hold: the program's memory stays
// where it was, the check names the helper's failure, and the helper is ended
// and reaped. Where the address space can be bounded, it is bounded below
// what an unbounded read would take, so that such a read fails by running out
// of memory in the middle of the check.
TEST(SchemaCheckHelper, AHelperThatFloodsItsOutputIsEndedAndReaped)
{
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"a gigabyte, then exit 0", "head -c 1073741824 /dev/zero 2>/dev/null\nexit 0"},
        {"output without end", "exec yes 2>/dev/null"},
    };
    testsupport::TempDir dir;
    dir.write("s.xsd", kSchema);
    const std::string file = dir.write("out.xml", NamingTheSchema("<a/>")).string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string helper = dir.write("flood.sh", std::string("#!/bin/sh\n") + c.script + "\n").string();
        ::chmod(helper.c_str(), 0755);
        const std::string report = InChild(
            [&] {
                const long forkedAtKb = StatusKb("VmRSS:");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
                rlimit limit{};
                limit.rlim_cur = limit.rlim_max =
                    static_cast<rlim_t>(StatusKb("VmSize:") + 1024 * 1024) * 1024; // a GiB more than now
                ::setrlimit(RLIMIT_AS, &limit);
#endif
                CXmlValidator validator;
                validator.SetCheckHelper(helper);
                std::string outcome;
                try {
                    outcome = validator.ValidateFile(file) ? "valid" : OutcomeName(validator.LastOutcome());
                } catch (const std::exception& e) {
                    outcome = std::string("threw ") + e.what();
                }
                const long grownKb = StatusKb("VmHWM:") - forkedAtKb;
                return outcome + "\n" + std::to_string(grownKb) + "\n" + std::to_string(ChildrenOf(::getpid()).size()) +
                       "\n" + validator.GetParseError().reason;
            },
            std::chrono::seconds(120));
        std::istringstream lines(report);
        std::string outcome, reason;
        long grownKb = -1;
        std::size_t children = 99;
        std::getline(lines, outcome);
        lines >> grownKb >> children;
        lines.ignore(1);
        std::getline(lines, reason);
        EXPECT_EQ(outcome, "invalid") << report;
        EXPECT_GE(grownKb, 0) << report;
        EXPECT_LT(grownKb, 256 * 1024) << "the program's memory grew by " << grownKb << " kB";
        EXPECT_EQ(children, 0u) << "the helper was left unreaped";
        EXPECT_NE(reason.find("The check's helper program " + helper + " failed (it wrote more than"),
                  std::string::npos)
            << reason;
    }
}

// A program started with its standard descriptors closed has the checked
// file or the helper's socket at 0, 1 or 2: the helper still gets its socket
// as its input and output and the file as its document, and the check ends
// with the file's own verdict.
TEST(SchemaCheckHelper, ACheckWithStandardDescriptorsClosedGetsTheFilesVerdict)
{
    struct Case {
        const char* what;
        std::vector<int> closed;
    };
    const Case cases[] = {
        {"0, 1 and 2 closed", {0, 1, 2}},
        {"0 closed", {0}},
        {"1 and 2 closed", {1, 2}},
    };
    testsupport::TempDir dir;
    dir.write("s.xsd", kSchema);
    const std::string valid = dir.write("valid.xml", NamingTheSchema("<a/>")).string();
    const std::string invalid = dir.write("invalid.xml", NamingTheSchema("<b/>")).string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string report = InChild(
            [&] {
                for (const int fd : c.closed)
                    ::close(fd);
                std::string told;
                for (const std::string& file : {valid, invalid}) {
                    CXmlValidator validator;
                    const bool passed = validator.ValidateFile(file);
                    told += std::string(passed ? "valid" : OutcomeName(validator.LastOutcome())) + ": " +
                            validator.GetParseError().reason + "\n";
                }
                return told;
            },
            std::chrono::seconds(60));
        std::istringstream lines(report);
        std::string first, second;
        std::getline(lines, first);
        std::getline(lines, second);
        EXPECT_EQ(first, "valid: ") << report;
        EXPECT_EQ(second.rfind("invalid: ", 0), 0u) << report;
        EXPECT_NE(second.find("Element 'b'"), std::string::npos) << report;
    }
}

// Whatever a check finds, the helper's verdict fits what the program reads
// of it: refusals beyond a request's candidates are not told, and a text
// beyond its bound is cut before a whole character and marked as cut.
// A verdict's line and column outside what libxml2 counts are read as no
// place, so that no page computes the lines around a line past LONG_MAX.
TEST(SchemaCheckHelper, AVerdictsPlaceIsReadWithinWhatLibxml2Counts)
{
    const struct {
        std::uint64_t written;
        long read;
    } cases[] = {
        {0, 0}, {7, 7}, {2147483647ull, 2147483647L}, {2147483648ull, 0}, {~0ull >> 1, 0}, {~0ull, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        xmlcheck::Writer out;
        out.Number(static_cast<std::uint64_t>(xmlcheck::Status::Invalid));
        out.Number(0);
        out.Number(1);
        out.Number(c.written);
        out.Number(c.written);
        out.Number(1);
        out.Text("reason");
        out.Text("file:///s/m.xsd");
        xmlcheck::Verdict read;
        ASSERT_TRUE(xmlcheck::ReadVerdict(out.Bytes(), read));
        EXPECT_EQ(read.error.line, c.read);
        EXPECT_EQ(read.error.linePos, c.read);
    }
}

TEST(SchemaCheckHelper, AVerdictIsWrittenWithinWhatTheProgramReads)
{
    xmlcheck::Verdict verdict;
    verdict.status = xmlcheck::Status::Invalid;
    std::string accents;
    for (int i = 0; i < 300'000; ++i)
        accents += "\xC3\xA9"; // é
    xmlcheck::Refusal refusal;
    refusal.readError = accents;
    refusal.error.caught = true;
    refusal.error.reason = "x" + accents;
    refusal.error.file = "file:///" + accents;
    verdict.refused.assign(100, refusal);
    verdict.error.caught = true;
    verdict.error.line = 7;
    verdict.error.reason = accents;
    verdict.error.file = accents;

    const std::string written = xmlcheck::WriteVerdict(verdict);
    ASSERT_LE(written.size(), xmlcheck::kMaxVerdictBytes);
    xmlcheck::Verdict read;
    ASSERT_TRUE(xmlcheck::ReadVerdict(written.substr(sizeof(std::uint64_t)), read));
    EXPECT_EQ(read.status, xmlcheck::Status::Invalid);
    EXPECT_EQ(read.refused.size(), xmlcheck::kMaxCandidates);
    EXPECT_EQ(read.error.line, 7);
    for (const std::string* text : {&read.error.reason, &read.error.file, &read.refused.front().readError,
                                    &read.refused.back().error.reason, &read.refused.back().error.file}) {
        ASSERT_GE(text->size(), 3u);
        EXPECT_LE(text->size(), xmlcheck::kMaxVerdictText);
        EXPECT_EQ(text->substr(text->size() - 3), "...");
        const std::string kept = text->substr(0, text->size() - 3);
        EXPECT_EQ(kept.substr(kept.size() - 2), "\xC3\xA9") << "cut inside a character";
    }
}
