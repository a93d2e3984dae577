#pragma once
// One check of a file against an XML schema held in memory, as the check
// process runs it (and the validator when that process cannot be started):
// the candidate schema sets are compiled in turn, the first that libxml2
// takes without an error checks the file. Also the framing of the request
// and the verdict between the validator and the check process.

#include "core/XmlParse.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::xmlcheck {

struct Candidate {
    std::map<std::string, std::string> resources; // location -> bytes
    std::string mainLocation;
};

struct Request {
    std::vector<Candidate> candidates;
    std::string documentBytes;
    std::string documentUrl;
    std::uint64_t cpuSeconds = 0;  // 0: no bound
    std::uint64_t memoryBytes = 0; // 0: no bound
    // Only whether a schema compiles: the file is not checked against it
    // (the export asks this of its schema before it writes anything).
    bool compileOnly = false;
};

struct FirstError {
    bool caught = false;
    long line = 0;
    long linePos = 0;
    int code = 0;
    std::string reason;
};

// A candidate libxml2 refused: its main document could not be read
// (readError), or the first error of the compile.
struct Refusal {
    std::string readError;
    FirstError error;
};

enum class Status : int { Valid = 0, Invalid = 1, NoSchema = 2 };

struct Verdict {
    Status status = Status::NoSchema;
    std::vector<Refusal> refused;
    FirstError error; // the file's first error when Invalid
};

// Keeps the first error libxml2 reports on this thread while it lives.
class ErrorCatcher {
public:
    ErrorCatcher() : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &ErrorCatcher::Catch);
    }
    ~ErrorCatcher() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    ErrorCatcher(const ErrorCatcher&) = delete;
    ErrorCatcher& operator=(const ErrorCatcher&) = delete;
    const FirstError& Error() const { return m_error; }

private:
    static void Catch(void* self, xmlErrorPtr error)
    {
        auto* catcher = static_cast<ErrorCatcher*>(self);
        // Reports that a name is no URI fail nothing (see the validator).
        if (!error || catcher->m_error.caught || error->level < XML_ERR_ERROR || error->code == XML_WAR_NS_URI ||
            error->code == XML_WAR_NS_URI_RELATIVE || error->code == XML_ERR_INVALID_URI)
            return;
        FirstError& first = catcher->m_error;
        first.caught = true;
        first.line = error->line;
        first.linePos = error->int2;
        first.code = error->code != 0 ? error->code : 1;
        first.reason = error->message ? error->message : "";
        while (!first.reason.empty() && (first.reason.back() == '\n' || first.reason.back() == '\r'))
            first.reason.pop_back();
    }
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
    FirstError m_error;
};

inline Verdict RunCheck(const Request& request)
{
    Verdict verdict;
    XmlDocOwner doc(xmlReadMemory(request.documentBytes.data(), static_cast<int>(request.documentBytes.size()),
                                  request.documentUrl.c_str(), nullptr, XmlParseOptions()));
    if (!doc) {
        verdict.status = Status::Invalid;
        verdict.error.caught = true;
        verdict.error.code = 1;
        verdict.error.reason = "The file is not well-formed XML.";
        return verdict;
    }
    for (const Candidate& candidate : request.candidates) {
        Refusal refusal;
        ErrorCatcher errors;
        const auto main = candidate.resources.find(candidate.mainLocation);
        XmlDocOwner mainDoc = main == candidate.resources.end()
                                  ? nullptr
                                  : ReadXmlBytes(main->second, main->first, &refusal.readError);
        if (!mainDoc) {
            if (refusal.readError.empty())
                refusal.readError = "the schema holds no document";
            verdict.refused.push_back(refusal);
            continue;
        }
        std::unique_ptr<xmlSchemaParserCtxt, void (*)(xmlSchemaParserCtxtPtr)> parser(nullptr,
                                                                                    &xmlSchemaFreeParserCtxt);
        std::unique_ptr<xmlSchema, void (*)(xmlSchemaPtr)> schema(nullptr, &xmlSchemaFree);
        {
            XmlResourceGate gate(candidate.resources);
            parser.reset(xmlSchemaNewDocParserCtxt(mainDoc.get()));
            if (parser)
                schema.reset(xmlSchemaParse(parser.get()));
        }
        if (!schema || errors.Error().caught) {
            refusal.error = errors.Error();
            verdict.refused.push_back(refusal);
            continue;
        }
        if (request.compileOnly) {
            verdict.status = Status::Valid;
            return verdict;
        }
        ErrorCatcher fileErrors;
        std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> check(xmlSchemaNewValidCtxt(schema.get()),
                                                                                   &xmlSchemaFreeValidCtxt);
        const bool valid = check && xmlSchemaValidateDoc(check.get(), doc.get()) == 0 && !fileErrors.Error().caught;
        verdict.status = valid ? Status::Valid : Status::Invalid;
        verdict.error = fileErrors.Error();
        if (!valid && !verdict.error.caught)
            verdict.error.reason = check ? "The file does not match its schema." : "Out of memory.";
        return verdict;
    }
    verdict.status = Status::NoSchema;
    return verdict;
}

// Framing: numbers as 8 bytes, texts as their length and bytes.
class Writer {
public:
    void Number(std::uint64_t value) { m_out.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void Text(const std::string& text)
    {
        Number(text.size());
        m_out += text;
    }
    std::string& Bytes() { return m_out; }

private:
    std::string m_out;
};

class Reader {
public:
    explicit Reader(const std::string& in) : m_in(in) {}
    bool Number(std::uint64_t& value)
    {
        if (m_in.size() - m_at < sizeof value)
            return false;
        std::memcpy(&value, m_in.data() + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    }
    bool Text(std::string& text)
    {
        std::uint64_t size = 0;
        if (!Number(size) || m_in.size() - m_at < size)
            return false;
        text.assign(m_in, m_at, size);
        m_at += size;
        return true;
    }

private:
    const std::string& m_in;
    std::size_t m_at = 0;
};

inline std::string WriteRequest(const Request& request)
{
    Writer out;
    out.Number(request.cpuSeconds);
    out.Number(request.memoryBytes);
    out.Number(request.compileOnly ? 1 : 0);
    out.Text(request.documentUrl);
    out.Text(request.documentBytes);
    out.Number(request.candidates.size());
    for (const Candidate& candidate : request.candidates) {
        out.Text(candidate.mainLocation);
        out.Number(candidate.resources.size());
        for (const auto& [location, bytes] : candidate.resources) {
            out.Text(location);
            out.Text(bytes);
        }
    }
    // The whole length first, so that the reader knows when it has all.
    Writer framed;
    framed.Text(out.Bytes());
    return std::move(framed.Bytes());
}

inline bool ReadRequest(const std::string& body, Request& request)
{
    Reader in(body);
    std::uint64_t count = 0, compileOnly = 0;
    if (!in.Number(request.cpuSeconds) || !in.Number(request.memoryBytes) || !in.Number(compileOnly) ||
        !in.Text(request.documentUrl) || !in.Text(request.documentBytes) || !in.Number(count))
        return false;
    request.compileOnly = compileOnly != 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        Candidate candidate;
        std::uint64_t resources = 0;
        if (!in.Text(candidate.mainLocation) || !in.Number(resources))
            return false;
        for (std::uint64_t r = 0; r < resources; ++r) {
            std::string location, bytes;
            if (!in.Text(location) || !in.Text(bytes))
                return false;
            candidate.resources.emplace(std::move(location), std::move(bytes));
        }
        request.candidates.push_back(std::move(candidate));
    }
    return true;
}

inline void WriteError(Writer& out, const FirstError& error)
{
    out.Number(error.caught ? 1 : 0);
    out.Number(static_cast<std::uint64_t>(error.line));
    out.Number(static_cast<std::uint64_t>(error.linePos));
    out.Number(static_cast<std::uint64_t>(error.code));
    out.Text(error.reason);
}

inline bool ReadError(Reader& in, FirstError& error)
{
    std::uint64_t caught = 0, line = 0, pos = 0, code = 0;
    if (!in.Number(caught) || !in.Number(line) || !in.Number(pos) || !in.Number(code) || !in.Text(error.reason))
        return false;
    error.caught = caught != 0;
    error.line = static_cast<long>(line);
    error.linePos = static_cast<long>(pos);
    error.code = static_cast<int>(code);
    return true;
}

inline std::string WriteVerdict(const Verdict& verdict)
{
    Writer out;
    out.Number(static_cast<std::uint64_t>(verdict.status));
    out.Number(verdict.refused.size());
    for (const Refusal& refusal : verdict.refused) {
        out.Text(refusal.readError);
        WriteError(out, refusal.error);
    }
    WriteError(out, verdict.error);
    Writer framed;
    framed.Text(out.Bytes());
    return std::move(framed.Bytes());
}

inline bool ReadVerdict(const std::string& body, Verdict& verdict)
{
    Reader in(body);
    std::uint64_t status = 0, count = 0;
    if (!in.Number(status) || status > 2 || !in.Number(count))
        return false;
    verdict.status = static_cast<Status>(status);
    for (std::uint64_t i = 0; i < count; ++i) {
        Refusal refusal;
        if (!in.Text(refusal.readError) || !ReadError(in, refusal.error))
            return false;
        verdict.refused.push_back(std::move(refusal));
    }
    return ReadError(in, verdict.error);
}

} // namespace tarnwick::xmlcheck
