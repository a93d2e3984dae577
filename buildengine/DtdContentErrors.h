#pragma once
// The words and places of the DTD check's errors as libxml2's whole-file
// check gives them: what an element held, listed as that check lists it in a
// content error, and the element that carries an IDREF naming no ID.

#include "buildengine/IdValueSet.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnwick {

// Frees a parse context with the document its parse left, if any.
struct ParserCtxtFree {
    void operator()(xmlParserCtxt* ctxt) const
    {
        if (ctxt->myDoc)
            xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt);
    }
};

// The children of one element as libxml2's whole-file check lists them after
// "got": each element by its qualified name, each text that is not blank,
// each CDATA section and each entity reference as "CDATA", a blank after
// each of those that any node follows; within libxml2's 5,000 bytes, past
// which the list ends with " ..." and no closing bracket. Built as the
// children come, so no child is kept.
class ChildList {
public:
    static constexpr std::size_t kBytes = 5000; // libxml2's buffer for the list

    ChildList() { Clear(); }
    void Clear();
    void Element(const xmlNode& element);
    void Text(const xmlChar* text, int length);
    void CData();
    void EntityReference();
    void Other(); // a comment or an instruction: listed as nothing
    // Nothing at all for an element without children.
    std::string Words() const { return !m_any ? std::string() : m_cut ? m_text : m_text + ")"; }

private:
    enum class Run { None, Text, CData };
    bool Begin(Run run);
    void Cut();

    std::string m_text;
    bool m_any = false; // a child came
    bool m_cut = false;
    bool m_blankOwed = false; // after the last child listed, once another node follows
    Run m_run = Run::None;
    bool m_textListed = false;
};

// The declaration libxml2's validation finds for an element: by its
// qualified name, then its local name; the internal subset first.
xmlElement* DeclarationOf(xmlDoc* doc, const xmlNode& element);

// Whether that declaration is the external subset's (the internal subset
// holds none for the element).
bool DeclaredInExternalSubset(xmlDoc* doc, const xmlNode& element);

// "Element e content does not follow the DTD, expecting (model), got (children)".
std::string ContentModelWords(const xmlElement& declaration, const std::string& children);

// A message of the check's own, given as libxml2 gives one it formats: one
// whose text with its line end takes 63,849 bytes or more (a long value in
// it) is cut to the first 149 bytes, where libxml2's formatting stops.
std::string AsLibxml2Tells(std::string message);

// An IDREF or IDREFS attribute naming no ID, as the whole-file check tells
// it: at the line of the element that carries it.
struct UnknownIdRef {
    long line = 0;
    std::string reason;
    // The document's own start tags read before that element, or before the
    // reference that read the entity's text it is in: the reference read
    // first is its value's first, whichever element carries it.
    std::uint64_t tagsBefore = 0;
};

// An attribute value that holds a reference, as libxml2's validation takes
// it when the parse keeps references: expanded as libxml2 expands it, its
// spaces then collapsed as in any value that is not CDATA. False for a value
// without one, taken as written, and for one that cannot be expanded.
bool Expanded(xmlParserCtxt* ctxt, const xmlChar* value, int length, std::string& text);

// value's spaces collapsed as libxml2 collapses them in a value that is not
// CDATA: none first or last, one for each run of them; into text.
void CollapseBlanks(std::string_view value, std::string& text);

// OutOfMemory: the search ran out of memory, which says nothing of the file.
enum class RefSearch { Found, NotFound, Cancelled, OutOfMemory };

// The work of a search, in steps: a start tag read (the document's or one
// in an entity's text) or 64 bytes of a value its references expand to.
// The cancel probe is looked at every kProbeSteps steps, as well as at the
// file's reads.
struct RefSearchWork {
    static constexpr std::uint64_t kProbeSteps = 1u << 16;
    std::uint64_t steps = 0;
};

// Reads the file from fd's start (parsed with options, without validation)
// to the first element, in document order, with an IDREF or IDREFS
// attribute naming an ID that ids (the IDs of the checked document, whose
// entities that check read) does not hold. Each value is the one the
// whole-file check takes: as written, its references expanded; a default
// from the DTD is none. OutOfMemory also when the read itself cannot be set up.
RefSearch FindUnknownIdRef(int fd, const std::string& url, int options, xmlDoc* checked, const IdValueSet& ids,
                           const std::function<bool()>& cancelProbe, UnknownIdRef& found,
                           RefSearchWork* work = nullptr);

// The declaration libxml2's validation finds for an attribute of an element
// (each name with its prefix, if any).
xmlAttribute* AttributeDeclarationOf(xmlDoc* doc, const xmlChar* elementPrefix, const xmlChar* element,
                                     const xmlChar* prefix, const xmlChar* name);

} // namespace tarnwick
