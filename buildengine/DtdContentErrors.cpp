#include "buildengine/DtdContentErrors.h"

#include "core/XmlParse.h"
#include "xmlcheck/SchemaCheckRun.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace tarnwick {

namespace {

const char* Chars(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

} // namespace

void ChildList::Clear()
{
    m_text.assign(1, '(');
    m_any = m_cut = m_blankOwed = m_textListed = false;
    m_run = Run::None;
}

void ChildList::Cut()
{
    // As libxml2 does: " ..." where it still fits, unless the list ends in a dot.
    if (kBytes - m_text.size() > 4 && m_text.back() != '.')
        m_text += " ...";
    m_cut = true;
}

// A node of the element begins (or the next piece of a text or CDATA run it
// is in, which adds nothing): false when it is not listed.
bool ChildList::Begin(Run run)
{
    if (run != Run::None && run == m_run)
        return false;
    m_run = run;
    m_textListed = false;
    m_any = true;
    if (m_cut)
        return false;
    if (m_blankOwed) {
        m_text += ' ';
        m_blankOwed = false;
    }
    if (kBytes - m_text.size() < 50) {
        Cut();
        return false;
    }
    return true;
}

void ChildList::Element(const xmlNode& element)
{
    if (!Begin(Run::None))
        return;
    const xmlChar* prefix = element.ns ? element.ns->prefix : nullptr;
    std::size_t length = std::strlen(Chars(element.name));
    if (prefix)
        length += std::strlen(Chars(prefix)) + 1;
    if (kBytes - m_text.size() < length + 10) {
        Cut();
        return;
    }
    if (prefix) {
        m_text += Chars(prefix);
        m_text += ':';
    }
    m_text += Chars(element.name);
    m_blankOwed = true;
}

void ChildList::Text(const xmlChar* text, int length)
{
    if (m_run != Run::Text && !Begin(Run::Text))
        return;
    if (m_textListed || m_cut)
        return;
    for (int i = 0; i < length; ++i) {
        if (!IS_BLANK_CH(text[i])) {
            m_text += "CDATA";
            m_blankOwed = true;
            m_textListed = true;
            return;
        }
    }
}

void ChildList::CData()
{
    if (!Begin(Run::CData))
        return;
    m_text += "CDATA";
    m_blankOwed = true;
}

void ChildList::EntityReference()
{
    if (!Begin(Run::None))
        return;
    m_text += "CDATA";
    m_blankOwed = true;
}

void ChildList::Other() { Begin(Run::None); }

std::string AsLibxml2Tells(std::string message)
{
    // libxml2 formats into 150 bytes, then once more into room for the
    // whole text, unless that room passes 64,000 bytes.
    constexpr std::size_t kFirst = 150, kMost = 64000;
    if (kFirst + 1 + message.size() + 1 >= kMost)
        message.resize(kFirst - 1);
    return message;
}

xmlElement* DeclarationOf(xmlDoc* doc, const xmlNode& element)
{
    if (!doc || !element.name)
        return nullptr;
    xmlElement* declaration = nullptr;
    if (element.ns && element.ns->prefix) {
        if (doc->intSubset)
            declaration = xmlGetDtdQElementDesc(doc->intSubset, element.name, element.ns->prefix);
        if (!declaration && doc->extSubset)
            declaration = xmlGetDtdQElementDesc(doc->extSubset, element.name, element.ns->prefix);
    }
    if (!declaration && doc->intSubset)
        declaration = xmlGetDtdElementDesc(doc->intSubset, element.name);
    if (!declaration && doc->extSubset)
        declaration = xmlGetDtdElementDesc(doc->extSubset, element.name);
    return declaration;
}

bool DeclaredInExternalSubset(xmlDoc* doc, const xmlNode& element)
{
    if (!doc || !element.name || !doc->extSubset)
        return false;
    const xmlChar* prefix = element.ns ? element.ns->prefix : nullptr;
    if (prefix) {
        if (doc->intSubset && xmlGetDtdQElementDesc(doc->intSubset, element.name, prefix))
            return false;
        if (xmlGetDtdQElementDesc(doc->extSubset, element.name, prefix))
            return true;
    }
    if (doc->intSubset && xmlGetDtdElementDesc(doc->intSubset, element.name))
        return false;
    return xmlGetDtdElementDesc(doc->extSubset, element.name) != nullptr;
}

std::string ContentModelWords(const xmlElement& declaration, const std::string& children)
{
    char model[5000] = "";
    xmlSnprintfElementContent(model, sizeof model, declaration.content, 1);
    return std::string("Element ") + Chars(declaration.name) + " content does not follow the DTD, expecting " + model +
           ", got " + children;
}

xmlAttribute* AttributeDeclarationOf(xmlDoc* doc, const xmlChar* elementPrefix, const xmlChar* element,
                                     const xmlChar* prefix, const xmlChar* name)
{
    xmlAttribute* found = nullptr;
    auto look = [&](const xmlChar* elementName) {
        for (xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
            if (found || !dtd)
                continue;
            found = prefix ? xmlGetDtdQAttrDesc(dtd, elementName, name, prefix)
                           : xmlGetDtdAttrDesc(dtd, elementName, name);
        }
    };
    if (elementPrefix) {
        xmlChar buffer[50];
        xmlChar* full = xmlBuildQName(element, elementPrefix, buffer, sizeof buffer);
        if (full) {
            look(full);
            if (full != buffer && full != element)
                xmlFree(full);
        }
    }
    if (!found)
        look(element);
    return found;
}

namespace {

struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

} // namespace

bool Expanded(xmlParserCtxt* ctxt, const xmlChar* value, int length, std::string& text)
{
    if (!std::memchr(value, '&', static_cast<std::size_t>(length)))
        return false;
    ++ctxt->depth;
    std::unique_ptr<xmlChar, XmlCharFree> expanded(
        xmlStringLenDecodeEntities(ctxt, value, length, XML_SUBSTITUTE_REF, 0, 0, 0));
    --ctxt->depth;
    if (!expanded)
        return false;
    CollapseBlanks(Chars(expanded.get()), text);
    return true;
}

void CollapseBlanks(std::string_view value, std::string& text)
{
    text.clear();
    for (std::size_t at = 0; at < value.size();) {
        if (value[at] != 0x20) {
            text += value[at++];
            continue;
        }
        while (at < value.size() && value[at] == 0x20)
            ++at;
        if (at < value.size() && !text.empty())
            text += ' ';
    }
}

namespace {

bool IsIdRefDeclaration(const xmlAttribute* declaration)
{
    return declaration && (declaration->atype == XML_ATTRIBUTE_IDREF || declaration->atype == XML_ATTRIBUTE_IDREFS);
}

// A read of the file, without a tree, to the first element that carries an
// IDREF naming no ID of the checked document.
struct RefScan {
    xmlParserCtxt* main = nullptr;
    xmlDoc* checked = nullptr;
    const IdValueSet* ids = nullptr;
    bool defaultsGiven = false; // the parse makes attributes of the DTD's defaults
    const std::function<bool()>* cancelProbe = nullptr;
    RefSearchWork work;
    std::uint64_t nextProbe = RefSearchWork::kProbeSteps;
    bool cancelled = false;
    bool outOfMemory = false;
    bool found = false;
    std::uint64_t ownTags = 0; // the document's start tags read
    UnknownIdRef result;

    void Stop(xmlParserCtxt* ctxt)
    {
        xmlStopParser(ctxt);
        if (ctxt != main)
            xmlStopParser(main);
    }

    // Looks at the cancel probe by work done: an entity's text or a value
    // may expand to far more than the file's reads.
    bool Worked(xmlParserCtxt* ctxt, std::uint64_t steps)
    {
        work.steps += steps;
        if (!cancelled && work.steps >= nextProbe) {
            nextProbe = work.steps + RefSearchWork::kProbeSteps;
            cancelled = *cancelProbe && (*cancelProbe)();
        }
        if (cancelled)
            Stop(ctxt);
        return !cancelled;
    }

    // The checked document's entity of that name, whose text that read kept
    // as nodes. libxml2 parses an entity's text again at every reference
    // when the entity holds no nodes, as this read's own entities would (it
    // makes none); given one that holds them, it reads none of its text, and
    // this read looks at no element of an entity's text.
    static xmlEntity* GetEntity(void* ctx, const xmlChar* name)
    {
        auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
        xmlEntity* own = xmlSAX2GetEntity(ctx, name);
        auto* scan = static_cast<RefScan*>(ctxt->_private);
        if (!own || !scan || ctxt->inSubset != 0 ||
            (own->etype != XML_INTERNAL_GENERAL_ENTITY && own->etype != XML_EXTERNAL_GENERAL_PARSED_ENTITY))
            return own;
        xmlEntity* read = xmlGetDocEntity(scan->checked, name);
        if (read && read != own && read->etype == own->etype && read->children && read->checked != 0 &&
            xmlStrEqual(read->content, own->content))
            return read;
        return own;
    }

    // libxml2 calls it from its C frames, which no exception may cross:
    // memory that runs out ends the search as out of memory.
    static void Start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
                      const xmlChar**, int attributeCount, int defaulted, const xmlChar** attributes)
    {
        auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
        auto* scan = static_cast<RefScan*>(ctxt->_private);
        if (!scan || scan->found || scan->outOfMemory)
            return;
        try {
            scan->Started(ctxt, localname, prefix, attributeCount, defaulted, attributes);
        } catch (const std::bad_alloc&) {
            scan->outOfMemory = true;
            scan->Stop(ctxt);
        }
    }
    void Started(xmlParserCtxt* ctxt, const xmlChar* localname, const xmlChar* prefix, int attributeCount,
                 int defaulted, const xmlChar** attributes)
    {
        if (!Worked(ctxt, 1))
            return;
        // Elements of an entity's text are not the document's own.
        if (ctxt != main)
            return;
        const std::uint64_t tagsBefore = ownTags++;
        if (!ctxt->myDoc)
            return;
        // A default the parse makes no attribute of is no reference.
        const int given = defaultsGiven ? attributeCount : attributeCount - defaulted;
        for (int i = 0; i < given; ++i) {
            const xmlChar** attribute = attributes + 5 * i;
            xmlAttribute* declaration =
                AttributeDeclarationOf(ctxt->myDoc, prefix, localname, attribute[1], attribute[0]);
            // libxml2 drops a declaration it could not allocate room to file,
            // warning only that it was defined already: the checked
            // document, read from the same DTD, holds it then.
            if (!declaration && IsIdRefDeclaration(AttributeDeclarationOf(checked, prefix, localname, attribute[1],
                                                                          attribute[0]))) {
                outOfMemory = true;
                Stop(ctxt);
                return;
            }
            if (!IsIdRefDeclaration(declaration))
                continue;
            const int length = static_cast<int>(attribute[4] - attribute[3]);
            std::string value;
            if (Expanded(ctxt, attribute[3], length, value)) {
                if (!Worked(ctxt, value.size() / 64))
                    return;
            } else {
                value.assign(reinterpret_cast<const char*>(attribute[3]), static_cast<std::size_t>(length));
            }
            const bool several = declaration->atype == XML_ATTRIBUTE_IDREFS;
            std::size_t at = 0;
            while (at < value.size()) {
                while (at < value.size() && IS_BLANK_CH(value[at]))
                    ++at;
                std::size_t end = several ? at : value.size();
                while (several && end < value.size() && !IS_BLANK_CH(value[end]))
                    ++end;
                if (end == at)
                    break;
                std::string_view id = std::string_view(value).substr(at, end - at);
                if (!several)
                    while (!id.empty() && IS_BLANK_CH(id.back()))
                        id.remove_suffix(1);
                if (!ids->Contains(id)) {
                    result.reason = AsLibxml2Tells(std::string(several ? "IDREFS" : "IDREF") + " attribute " +
                                                   Chars(attribute[0]) + " references an unknown ID \"" +
                                                   std::string(id) + "\"");
                    result.line = ctxt->input ? ctxt->input->line : 0;
                    result.tagsBefore = tagsBefore;
                    found = true;
                    xmlStopParser(ctxt);
                    return;
                }
                at = end;
            }
        }
    }
};

} // namespace

RefSearch FindUnknownIdRef(int fd, const std::string& url, int options, xmlDoc* checked, const IdValueSet& ids,
                           const std::function<bool()>& cancelProbe, UnknownIdRef& found, RefSearchWork* work)
{
    if (!checked || ::lseek(fd, 0, SEEK_SET) != 0)
        return RefSearch::NotFound;
    xmlcheck::DocumentStream stream(fd, cancelProbe);
    xmlcheck::ErrorCatcher errors; // the read is no check: its errors are not told
    std::unique_ptr<xmlParserCtxt, ParserCtxtFree> ctxt(xmlNewParserCtxt());
    // Without its own parse nothing is known of the file: as any shortage.
    if (!ctxt || !ctxt->sax)
        return RefSearch::OutOfMemory;
    xmlCtxtUseOptions(ctxt.get(), (XmlParseOptions() | options) & ~(XML_PARSE_DTDVALID | XML_PARSE_DTDATTR));
    // libxml2's own handlers read the DTD; the document's content makes no nodes.
    xmlSAXHandler* sax = ctxt->sax;
    sax->startElementNs = &RefScan::Start;
    sax->getEntity = &RefScan::GetEntity;
    sax->endElementNs = nullptr;
    sax->characters = nullptr;
    sax->ignorableWhitespace = nullptr;
    sax->cdataBlock = nullptr;
    sax->comment = nullptr;
    sax->processingInstruction = nullptr;
    sax->reference = nullptr;
    RefScan scan;
    scan.main = ctxt.get();
    scan.checked = checked;
    scan.ids = &ids;
    scan.defaultsGiven = (options & XML_PARSE_DTDATTR) != 0;
    scan.cancelProbe = &cancelProbe;
    ctxt->_private = &scan;
    xmlParserInputBuffer* buffer = stream.Input(errors);
    if (!buffer)
        return RefSearch::OutOfMemory;
    xmlParserInput* input = xmlNewIOInputStream(ctxt.get(), buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buffer);
        return RefSearch::OutOfMemory;
    }
    input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url.c_str())));
    if (inputPush(ctxt.get(), input) < 0) {
        xmlFreeInputStream(input);
        return RefSearch::OutOfMemory;
    }
    xmlParseDocument(ctxt.get());
    if (work)
        *work = scan.work;
    if (stream.Cancelled() || scan.cancelled)
        return RefSearch::Cancelled;
    // libxml2's own shortage too (the DTD's load, an entity's text).
    if (scan.outOfMemory || errors.OutOfMemory())
        return RefSearch::OutOfMemory;
    // The check read the file through: a read of it that fails now failed
    // where libxml2 could not fill a table of its own (an entity it could
    // not keep is then told as not defined), not at a fault of the file.
    if (!scan.found && !ctxt->wellFormed && stream.ReadErrno() == 0)
        return RefSearch::OutOfMemory;
    if (!scan.found)
        return RefSearch::NotFound;
    found = scan.result;
    return RefSearch::Found;
}

} // namespace tarnwick
