// The check helper reads its request from the program and the program reads
// the helper's verdict back: neither side trusts the other's bytes. The first
// input byte picks which reader gets the rest.

#include "xmlcheck/SchemaCheckRun.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

using namespace tarnwick::xmlcheck;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool SameError(const FirstError& a, const FirstError& b)
{
    return a.caught == b.caught && a.line == b.line && a.linePos == b.linePos && a.code == b.code &&
           a.reason == b.reason && a.file == b.file;
}

// A framed text's body: the writers put the whole length first.
std::string Body(const std::string& framed)
{
    return framed.size() >= sizeof(std::uint64_t) ? framed.substr(sizeof(std::uint64_t)) : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        Verdict verdict;
        if (!ReadVerdict(body, verdict))
            return 0;
        // What is accepted is no more than a verdict can hold, written back within that bound.
        check(verdict.refused.size() <= kMaxCandidates);
        const std::string written = WriteVerdict(verdict);
        check(written.size() <= kMaxVerdictBytes);
        Verdict again;
        check(ReadVerdict(Body(written), again));
        check(again.status == verdict.status && again.refused.size() == verdict.refused.size());
        for (std::size_t i = 0; i < verdict.refused.size(); ++i)
            check(again.refused[i].readError == verdict.refused[i].readError &&
                  again.refused[i].overBudget == verdict.refused[i].overBudget &&
                  SameError(again.refused[i].error, verdict.refused[i].error));
        check(SameError(again.error, verdict.error));
        return 0;
    }
    Request request;
    if (!ReadRequest(body, request))
        return 0;
    // Everything accepted was held in the body, bytes sent once and named again once.
    std::size_t held = request.documentUrl.size();
    std::set<const std::string*> counted;
    for (const Candidate& candidate : request.candidates) {
        held += candidate.mainLocation.size();
        for (const auto& [location, bytes] : candidate.resources)
            held += location.size() + (counted.insert(bytes.get()).second ? bytes->size() : 0);
    }
    check(held <= body.size());
    // No more candidates and schema documents than a request may hold, whatever the bytes say.
    std::size_t documents = 0;
    for (const Candidate& candidate : request.candidates)
        documents += candidate.resources.size();
    check(request.candidates.size() <= kMaxCandidates && documents <= kMaxResources);
    Request again;
    check(ReadRequest(Body(WriteRequest(request)), again));
    check(again.candidates.size() == request.candidates.size() && again.documentUrl == request.documentUrl &&
          again.compileOnly == request.compileOnly && again.firstCompileSeconds == request.firstCompileSeconds);
    return 0;
}
