#pragma once
// Reading XML documents with libxml2 the one safe way: no network access, no
// entity substitution, no external DTD loading and no huge-document option,
// errors kept instead of printed. External parts that libxml2 itself would
// load (schema includes and imports, DTD parts, stylesheet imports) come only
// through the program's loader: from the resources the thread's
// XmlResourceGate holds, or without a gate from local regular files.

#include "core/SharedDocuments.h"
#include "core/XmlDoctypeSpan.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocOwner = std::unique_ptr<xmlDoc, XmlDocFree>;

// The options of every parse.
int XmlParseOptions();

// The reason of one of libxml2's errors as the program tells it: libxml2's
// own message, but in the program's words where that message names the
// parser's internals (its bound on nesting) or a want of memory, which is no
// fault of the document.
std::string XmlErrorReason(const xmlError& error);
// Whether the error is a want of memory rather than a fault of what was read.
bool IsXmlMemoryError(const xmlError& error);
// Whether the error only says that a namespace name or a system identifier
// is no URI: libxml2 tells it at the error level, yet the document stays
// well-formed and nothing fails by it (the name is still read as a path).
bool IsXmlUriReport(const xmlError& error);

// Reports of one read held back from the thread's error handler, to be told
// there later, in their order, or dropped: a document the reader refuses in
// its own words need not be told in libxml2's first.
class XmlReportsHeld {
public:
    XmlReportsHeld() = default;
    ~XmlReportsHeld();
    XmlReportsHeld(const XmlReportsHeld&) = delete;
    XmlReportsHeld& operator=(const XmlReportsHeld&) = delete;

    void Keep(const xmlError& error);
    // The first report held, null for none.
    const xmlError* First() const { return m_reports.empty() ? nullptr : &m_reports.front().error; }
    // Holds other's reports instead of its own.
    void Take(XmlReportsHeld& other);
    // Tells them to the thread's handler, once.
    void Tell();
    void Drop();

private:
    // A report copied without libxml2's allocator, whose failure libxml2
    // would tell, resetting the very report being copied: its texts are
    // kept here, and error points into them.
    struct Report {
        xmlError error{};
        std::string message, file, str1, str2, str3;
    };
    std::deque<Report> m_reports; // whose elements stay where they are made
    bool m_lostForMemory = false;
};

// Parses bytes; location (a path or a URL) becomes the document's URL, the
// base of the references libxml2 resolves itself. Null with the parser's
// first message in error on failure. Bytes that do not decode in the
// document's encoding end its text as libxml2 reads it; that report is
// told with the line where they stand. With held, the read's reports wait
// there instead of reaching the thread's handler.
XmlDocOwner ReadXmlBytes(std::string_view bytes, const std::string& location, std::string* error = nullptr,
                         XmlReportsHeld* held = nullptr);

// What libxml2 is handed of a document it parses itself (a schema's include
// or import, which it reads with entity substitution).
struct XmlWithoutDtd {
    enum class Kind {
        AsWritten, // no document type declaration: the bytes as they are
        Rewritten, // bytes holds the document with the declaration's entities blanked
        Refused,   // the declaration cannot be read apart: error says why
    };
    Kind kind = Kind::AsWritten;
    std::string bytes;
    // Rewritten, the bytes stop where the document's stop decoding: libxml2
    // reads no more of the file. Where that text does not read, the file's
    // own bytes tell where they stop.
    bool undecodedTail = false;
    std::string error;
    long line = 0; // where the declaration that cannot be read apart begins, 0 if unknown
    // The defaults the declaration's attribute lists give (namespace
    // declarations aside): the reader has to see what they reach, as they
    // are not handed on where libxml2 would keep them only for look-ups.
    std::vector<DoctypeAttributeDefault> attributeDefaults;
};

// The declaration's entities and external identifier are blanked where they
// stand, so that libxml2 declares, loads and substitutes nothing, while
// what its ATTLIST declarations give the document's tree stays (namespace
// declarations they default, the types that normalize values and make IDs);
// what they give only to look-ups through the declaration goes (see
// KeepAttributesTheTreeSees), and every line stays where it was. A document
// read through a decoder is handed on in UTF-8, as far as libxml2 decodes it. A use of an entity the declaration
// declared is left in place, for libxml2 to refuse where it stands. A
// document with a declaration is never handed on without it.
XmlWithoutDtd XmlBytesWithoutDtd(std::string_view bytes);

// The value of an attribute as libxml2 reads it (references expanded), in
// UTF-8; a DTD's default for the attribute, when attr is its declaration (as
// libxml2's lookups by name return one); empty for null. Readers that keep
// the value in Windows-1252 convert this one.
std::string XmlAttrValueUtf8(const xmlAttr* attr);
// The same for the attribute of that name without a namespace on node.
std::string XmlAttrValueUtf8(const xmlNode* node, const char* name);

// Resolves name against base and reads the document through the resource
// loader (local file, or http/https within limits). location receives where it
// was read from (a path or a URL).
XmlDocOwner LoadXmlDocument(std::string_view base, std::string_view name, std::string* location = nullptr,
                            std::string* error = nullptr);

// libxml2 reaches external resources (schema includes and imports, DTD
// subsets and entities, stylesheet imports) only through one loader of the
// program's, installed once for the process. While a gate lives, that loader
// serves the calling thread from the gate's map (location -> bytes) and
// refuses everything else; other threads are not affected. A thread without a
// gate gets local regular files only, read by the resource loader, and nothing
// from the network.
class XmlResourceGate {
public:
    // The locations of one document share its bytes: none is copied.
    explicit XmlResourceGate(SharedDocuments resources);
    explicit XmlResourceGate(std::map<std::string, std::string> resources);
    ~XmlResourceGate();
    XmlResourceGate(const XmlResourceGate&) = delete;
    XmlResourceGate& operator=(const XmlResourceGate&) = delete;

    // The bytes for a location libxml2 asks for, or null. A file: URL is found
    // as libxml2's own file reader finds it: its path as it stands, then
    // decoded, then with its "." and empty segments folded (".." is never
    // folded by text). The load counts each spelling libxml2 builds; the
    // gate still serves any it asks for.
    const std::string* Find(std::string_view location) const;
    // The same, and the address libxml2 is to take the document's own
    // references against: the URL of the file held, so that a document whose
    // name holds "#" or "?" names further ones in its own folder.
    const std::string* Find(std::string_view location, std::string& address) const;

    // The reason of the first refused part (see RefusedPartKey) asked for
    // through the gate, which serves none; empty while none was.
    const std::string& RefusedPartReached() const { return m_refusalReached; }

private:
    SharedDocuments m_resources;
    std::map<std::string, std::string> m_refused; // location -> why it was not read
    mutable std::string m_refusalReached;
    const XmlResourceGate* m_outer = nullptr; // the gate this one stands in for on its thread
};

// Installs the program's loader for libxml2 (once; every parse here does it).
void InstallXmlResourceLoader();

// The URL libxml2 is given for a document read from location: a URL as it
// is, a path as its file: URL, so that "#", "?", "%" and blanks in folder
// names stay parts of the path when libxml2 resolves a reference against it.
std::string XmlDocumentUrl(std::string_view location);

// The key a location is filed under in a gate.
std::string NormalizeXmlLocation(std::string_view location);

} // namespace tarnwick
