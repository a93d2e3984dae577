// Arbitrary bytes after "<!DOCTYPE " as an exported file checked against the
// DTD it declares, as Export XML checks it: the check ends with a verdict and
// never reads or writes out of bounds, whatever the file (errors are held
// until the parse reaches the place where the whole-file check tells them,
// and an IDREF naming no ID is placed by a second read of the file).

#include "buildengine/XmlValidation.h"
#include "core/XmlParse.h"

#include <libxml/hash.h>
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
    std::vector<std::pair<long, std::string>> unknownIds; // each IDREF naming no ID told, line and words
    // Of those, the first told for each key of libxml2's table of references.
    std::vector<std::pair<long, std::string>> firstOfKeys;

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

// libxml2 keeps its references by the attribute's whole value, each key's
// in the order read, and tells them at the document's end key by key, in
// the order of its hash table: of the errors told, the first of each key.
// How many each key gives is asked of libxml2's own final check, on a table
// that holds that key alone; its errors come in the order of the keys.
void FirstOfKeys(xmlDoc& doc, WholeFile& whole)
{
    if (!doc.refs || whole.unknownIds.empty())
        return;
    auto* refs = static_cast<xmlHashTablePtr>(doc.refs);
    std::vector<std::pair<std::string, void*>> keys;
    xmlHashScan(
        refs,
        [](void* payload, void* data, const xmlChar* name) {
            static_cast<std::vector<std::pair<std::string, void*>>*>(data)->emplace_back(
                reinterpret_cast<const char*>(name), payload);
        },
        &keys);
    xmlValidCtxtPtr vctxt = xmlNewValidCtxt();
    check(vctxt != nullptr);
    std::size_t told = 0;
    xmlStructuredErrorFunc previous = xmlStructuredError;
    void* previousContext = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(&told, [](void* count, xmlErrorPtr error) {
        if (error && error->code == XML_DTD_UNKNOWN_ID)
            ++*static_cast<std::size_t*>(count);
    });
    for (const auto& [key, list] : keys) {
        xmlHashTablePtr one = xmlHashCreate(1);
        check(one != nullptr && xmlHashAddEntry(one, reinterpret_cast<const xmlChar*>(key.c_str()), list) == 0);
        doc.refs = one;
        const std::size_t before = told;
        xmlValidateDocumentFinal(vctxt, &doc);
        doc.refs = refs;
        xmlHashFree(one, nullptr); // the list stays the document's
        if (told > before) {
            check(before < whole.unknownIds.size());
            whole.firstOfKeys.push_back(whole.unknownIds[before]);
        }
    }
    xmlSetStructuredErrorFunc(previousContext, previous);
    xmlFreeValidCtxt(vctxt);
    // The same errors as the document's parse told, key by key.
    check(told == whole.unknownIds.size());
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
        if (first.code == XML_DTD_UNKNOWN_ID)
            FirstOfKeys(*doc, first);
        xmlFreeDoc(doc);
    }
    xmlSetStructuredErrorFunc(previousContext, previous);
    return first;
}

// With TARNWICK_FUZZ_WHOLE_FILE set, the check's first error is compared
// with the whole-file check's, where that one is well defined: a file that
// names no other file, and whose DTD the program's own reader took. Where
// IDREFs name IDs that no element has, libxml2 tells them key by key in the
// order of its hash table of references (keyed by the whole value), each
// key's in the order read: the check may tell the first error of any key,
// with its line and words, and no other.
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
    if (whole.code == XML_DTD_UNKNOWN_ID)
        same = std::find(whole.firstOfKeys.begin(), whole.firstOfKeys.end(), std::pair(error.line, error.reason)) !=
               whole.firstOfKeys.end();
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
