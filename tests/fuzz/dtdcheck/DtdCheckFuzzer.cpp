// Arbitrary bytes after "<!DOCTYPE " as an exported file checked against the
// DTD it declares, as Export XML checks it: the check ends with a verdict and
// never reads or writes out of bounds, whatever the file (errors are held
// until the parse reaches the place where the whole-file check tells them,
// and an IDREF naming no ID is placed by a second read of the file).

#include "buildengine/XmlValidation.h"
#include "core/XmlParse.h"

#include <libxml/hash.h>
#include <libxml/list.h>
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// This process's file, in a folder of its own under TMPDIR (else /tmp),
// both removed when the process ends: a long run leaves nothing behind.
class WorkFile {
public:
    WorkFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-dtd-check-XXXXXX";
        check(::mkdtemp(pattern.data()) != nullptr);
        m_folder = pattern;
        m_path = m_folder + "/doc.xml";
    }
    ~WorkFile()
    {
        ::unlink(m_path.c_str());
        ::rmdir(m_folder.c_str());
    }
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

// The first error of libxml2's whole-file validating parse of the file.
struct WholeFile {
    bool failed = false;
    long line = 0;
    int code = 0;
    int domain = 0;
    bool inBody = false; // told once the root element was read
    std::string reason;
    std::size_t unknownNames = 0; // names of IDREF and IDREFS values no ID of the file has
    std::vector<std::pair<long, std::string>> unknownIds; // each IDREF naming no ID told, line and words

    static void Catch(void* self, xmlErrorPtr error)
    {
        auto* first = static_cast<WholeFile*>(self);
        if (!error || error->level < XML_ERR_ERROR || error->code == XML_WAR_NS_URI ||
            error->code == XML_WAR_NS_URI_RELATIVE || error->code == XML_ERR_INVALID_URI)
            return;
        if (error->code == XML_DTD_UNKNOWN_ID)
            first->unknownIds.emplace_back(error->line, XmlErrorReason(*error));
        if (first->failed)
            return;
        first->failed = true;
        first->line = error->line;
        first->code = error->code;
        first->domain = error->domain;
        const auto* ctxt = static_cast<const xmlParserCtxt*>(error->ctxt);
        first->inBody = ctxt && ctxt->myDoc && xmlDocGetRootElement(ctxt->myDoc);
        first->reason = XmlErrorReason(*error);
    }
};

// The distinct names IDREF and IDREFS values give (as libxml2 keeps them,
// one entry a name) that no ID of the file has.
std::size_t UnknownIdNames(const xmlDoc& doc)
{
    if (!doc.refs)
        return 0;
    struct Scan {
        const xmlDoc* doc;
        std::size_t count = 0;
    } scan{&doc};
    xmlHashScan(
        static_cast<xmlHashTablePtr>(doc.refs),
        [](void* payload, void* data, const xmlChar* name) {
            auto* scan = static_cast<Scan*>(data);
            const bool known = scan->doc->ids && xmlHashLookup(static_cast<xmlHashTablePtr>(scan->doc->ids), name);
            if (!known && payload && !xmlListEmpty(static_cast<xmlListPtr>(payload)))
                ++scan->count;
        },
        &scan);
    return scan.count;
}

WholeFile WholeFileCheck(const std::string& path)
{
    WholeFile first;
    xmlStructuredErrorFunc previous = xmlStructuredError;
    void* previousContext = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(&first, &WholeFile::Catch);
    xmlDoc* doc = xmlReadFile(path.c_str(), nullptr,
                              XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID | XML_PARSE_NONET | XML_PARSE_NOERROR |
                                  XML_PARSE_NOWARNING);
    if (doc) {
        first.unknownNames = UnknownIdNames(*doc);
        xmlFreeDoc(doc);
    }
    xmlSetStructuredErrorFunc(previousContext, previous);
    return first;
}

// With TARNWICK_FUZZ_WHOLE_FILE set, the check's first error is compared
// with the whole-file check's, where that one is well defined: a file that
// names no other file, and whose DTD the program's own reader took. Where
// IDREFs give several names that no ID has, libxml2 tells them in the order
// of its hash table of names: the check may tell any one of those errors,
// with its line and words. With one such name, however many references give
// it, the order of that name's own list decides, the order libxml2 read them
// in, and the first error is compared.
// Where the whole-file check first tells a fault of the markup, or one of
// the file's start or its DTD, only the verdicts are compared: the program
// reads a file's start and its DTD on its own, with words of its own.
void CompareWithWholeFile(const std::string& path, std::string_view input, const CXmlValidator& validator,
                          bool valid)
{
    static const bool wanted = std::getenv("TARNWICK_FUZZ_WHOLE_FILE") != nullptr;
    if (!wanted || input.find("SYSTEM") != std::string_view::npos || input.find("PUBLIC") != std::string_view::npos)
        return;
    const XmlParseError& error = validator.GetParseError();
    if (!valid && (error.reason.rfind("Cannot read the DTD", 0) == 0 || error.reason.rfind("The file holds", 0) == 0))
        return;
    const WholeFile whole = WholeFileCheck(path);
    // An IDREF naming no ID is told once the whole file is read, in its body
    // (libxml2 gives that error no parse whose document could show it).
    const bool markup = whole.code != XML_DTD_UNKNOWN_ID && (whole.domain != XML_FROM_VALID || !whole.inBody);
    bool same = error.line == whole.line && error.reason == whole.reason;
    if (whole.code == XML_DTD_UNKNOWN_ID && whole.unknownNames > 1)
        same = std::find(whole.unknownIds.begin(), whole.unknownIds.end(), std::pair(error.line, error.reason)) !=
               whole.unknownIds.end();
    if (valid == !whole.failed && (valid || markup || same))
        return;
    std::fprintf(stderr, "whole-file: %s line %ld \"%s\"\nstreamed:   %s line %ld \"%s\"\n",
                 whole.failed ? "failed" : "valid", whole.line, whole.reason.c_str(), valid ? "valid" : "failed",
                 error.line, error.reason.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const WorkFile file;
    const std::string& path = file.Path();
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
    const bool valid = validator.ValidateFile(path);
    if (!valid)
        check(validator.LastOutcome() != CXmlValidator::Outcome::Valid && validator.GetParseError().line >= 0);
    if (validator.LastOutcome() != CXmlValidator::Outcome::Cancelled)
        CompareWithWholeFile(path, {reinterpret_cast<const char*>(data), size}, validator, valid);
    return 0;
}
