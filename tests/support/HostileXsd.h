#pragma once
// Small XML schemas built to make a reader unfold them into millions of
// particles or attributes, and a check that a step stays within a bound of
// processor time and peak memory. Shared by the tests of the schema reader and
// of the validation of exports, which must both refuse these quickly.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// What bounds these steps is their work: the size check or the conversion
// refuses the schema before libxml2 unfolds it (the message says which), and
// the peak memory stays far below the gigabytes the unfolding takes. The
// processor time only catches a walk that loops without allocating: the
// slowest step takes 2 s of its thread's time on a busy two-processor
// machine, and runs under valgrind and the sanitizers too, so the bound is
// ten times that and more. Figures for speed are the benchmarks' business.
inline constexpr double kCpuSecondsBound = kAddressSanitizer ? 60.0 : 20.0;
inline constexpr long kPeakGrowthBoundKb = 100 * 1024;

inline std::string xsd(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n" + body +
           "\n</xs:schema>\n";
}

inline std::string n(int i)
{
    return std::to_string(i);
}

// Groups that each refer twice to the next.
inline std::string doublingGroups(int levels)
{
    std::string body = "<xs:element name='root'><xs:complexType><xs:sequence><xs:group ref='G0'/></xs:sequence>"
                       "</xs:complexType></xs:element>";
    for (int level = 0; level < levels; ++level)
        body += "<xs:group name='G" + n(level) + "'><xs:sequence><xs:group ref='G" + n(level + 1) +
                "'/><xs:group ref='G" + n(level + 1) + "'/></xs:sequence></xs:group>";
    body += "<xs:group name='G" + n(levels) + "'><xs:sequence><xs:element name='a' type='xs:string'/>"
            "</xs:sequence></xs:group>";
    return xsd(body);
}

// Attribute groups that each refer twice to the next, the last holding leaf.
inline std::string doublingAttributeGroups(int levels,
                                           const std::string& leaf = "<xs:attribute name='a' type='xs:string'/>")
{
    std::string body = "<xs:element name='root'><xs:complexType><xs:sequence><xs:element name='x' "
                       "type='xs:string'/></xs:sequence><xs:attributeGroup ref='A0'/></xs:complexType></xs:element>";
    for (int level = 0; level < levels; ++level)
        body += "<xs:attributeGroup name='A" + n(level) + "'><xs:attributeGroup ref='A" + n(level + 1) +
                "'/><xs:attributeGroup ref='A" + n(level + 1) + "'/></xs:attributeGroup>";
    body += "<xs:attributeGroup name='A" + n(levels) + "'>" + leaf + "</xs:attributeGroup>";
    return xsd(body);
}

// A chain of types, each extending the one before with one element and one
// attribute, each the type of a global element: every type copies all before it.
inline std::string extensionChain(int length)
{
    std::string body = "<xs:complexType name='T0'><xs:sequence><xs:element name='e0' type='xs:string'/>"
                       "</xs:sequence><xs:attribute name='a0'/></xs:complexType><xs:element name='r0' type='T0'/>";
    for (int i = 1; i < length; ++i)
        body += "<xs:complexType name='T" + n(i) + "'><xs:complexContent><xs:extension base='T" + n(i - 1) +
                "'><xs:sequence><xs:element name='e" + n(i) + "' type='xs:string'/></xs:sequence><xs:attribute "
                "name='a" + n(i) + "'/></xs:extension></xs:complexContent></xs:complexType><xs:element name='r" +
                n(i) + "' type='T" + n(i) + "'/>";
    return xsd(body);
}

// A head that a thousand elements may stand in for, named a thousand times.
inline std::string wideSubstitution()
{
    std::string body = "<xs:element name='head' type='xs:string'/>";
    for (int i = 0; i < 1000; ++i)
        body += "<xs:element name='m" + n(i) + "' substitutionGroup='head' type='xs:string'/>";
    body += "<xs:element name='root'><xs:complexType><xs:sequence>";
    for (int i = 0; i < 1000; ++i)
        body += "<xs:element ref='head'/>";
    return xsd(body + "</xs:sequence></xs:complexType></xs:element>");
}

// Doubling groups or attribute groups that no element uses.
inline std::string unusedDoubling(const char* kind, const char* leaf, int levels)
{
    const std::string k = kind;
    std::string body = "<xs:element name='root' type='xs:string'/>";
    for (int level = 0; level < levels; ++level) {
        const std::string next = "<xs:" + k + " ref='G" + n(level + 1) + "'/>";
        const std::string twice = k == "group" ? "<xs:sequence>" + next + next + "</xs:sequence>" : next + next;
        body += "<xs:" + k + " name='G" + n(level) + "'>" + twice + "</xs:" + k + ">";
    }
    return xsd(body + "<xs:" + k + " name='G" + n(levels) + "'>" + leaf + "</xs:" + k + ">");
}

// Peak memory of the process, reset to the current size before a measured step.
class PeakMemory {
public:
    PeakMemory()
    {
        // Heap freed by an earlier step goes back to the system first: were
        // it kept, a later step would reuse it unseen and grow from there.
        ::malloc_trim(0);
        const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
        m_resettable = fd >= 0 && ::write(fd, "5", 1) == 1;
        if (fd >= 0)
            ::close(fd);
        m_startKb = highWaterKb();
    }
    bool Measurable() const { return m_resettable && m_startKb >= 0; }
    long GrowthKb() const { return highWaterKb() - m_startKb; }

private:
    static long highWaterKb()
    {
        FILE* status = std::fopen("/proc/self/status", "re");
        if (status == nullptr)
            return -1;
        char line[256];
        long kb = -1;
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                kb = std::atol(line + 6);
        std::fclose(status);
        return kb;
    }
    bool m_resettable = false;
    long m_startKb = -1;
};

inline double threadCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs one step and checks its processor time and its peak memory growth.
// A step whose input alone reads into a large tree passes a larger bound.
inline void expectBounded(const std::string& what, const std::function<void()>& step,
                          long peakGrowthBoundKb = kPeakGrowthBoundKb)
{
    const PeakMemory memory;
    const double start = threadCpuSeconds();
    step();
    const double seconds = threadCpuSeconds() - start;
    EXPECT_LT(seconds, kCpuSecondsBound) << what;
    // AddressSanitizer keeps freed memory in quarantine (256 MB by default) and
    // adds shadow memory, so its peak says nothing about the code's own use.
    if (kAddressSanitizer || !memory.Measurable())
        return;
    EXPECT_LT(memory.GrowthKb(), peakGrowthBoundKb) << what;
}

} // namespace testsupport
