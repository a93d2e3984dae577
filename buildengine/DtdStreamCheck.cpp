#include "buildengine/DtdStreamCheck.h"

#include "buildengine/DtdContentErrors.h"
#include "buildengine/DtdDeclarationDropped.h"
#include "buildengine/DtdIdTables.h"
#include "core/XmlParse.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

const char* Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

bool IsContentError(int code)
{
    return code == XML_DTD_CONTENT_MODEL || code == XML_DTD_NOT_EMPTY || code == XML_DTD_INVALID_CHILD ||
           code == XML_DTD_NOT_PCDATA;
}

// The name libxml2's continuous validation is given for an element.
class QualifiedName {
public:
    explicit QualifiedName(const xmlNode& element)
    {
        if (element.ns && element.ns->prefix)
            m_prefixed = std::string(Text(element.ns->prefix)) + ":" + Text(element.name);
        else
            m_name = element.name;
    }
    const xmlChar* get() const
    {
        return m_name ? m_name : reinterpret_cast<const xmlChar*>(m_prefixed.c_str());
    }

private:
    const xmlChar* m_name = nullptr;
    std::string m_prefixed;
};

// Whether the DTD names an element in an attribute list only: the
// continuous validation passes such an element's children without a word,
// the whole-file check tells it has no declaration.
bool HasUndefinedElements(const xmlDoc* doc)
{
    bool found = false;
    for (const xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
        if (!dtd || !dtd->elements)
            continue;
        xmlHashScan(
            static_cast<xmlHashTable*>(dtd->elements),
            [](void* payload, void* data, const xmlChar*) {
                if (static_cast<const xmlElement*>(payload)->etype == XML_ELEMENT_TYPE_UNDEFINED)
                    *static_cast<bool*>(data) = true;
            },
            &found);
    }
    return found;
}

// Nested entity references are followed no deeper than this.
constexpr int kMaxEntityDepth = 40;

class StreamCheck {
public:
    StreamCheck(xmlParserCtxt* ctxt, IdTables& ids) : m_ctxt(ctxt), m_ids(ids)
    {
        xmlSAXHandler* sax = ctxt->sax;
        sax->startElementNs = &StreamCheck::Start;
        sax->endElementNs = &StreamCheck::End;
        sax->characters = &StreamCheck::Characters;
        sax->ignorableWhitespace = &StreamCheck::Characters;
        sax->cdataBlock = &StreamCheck::CData;
        sax->comment = &StreamCheck::Comment;
        sax->processingInstruction = &StreamCheck::Instruction;
        sax->reference = &StreamCheck::Reference;
        sax->endDocument = &StreamCheck::EndDocument;
        ctxt->_private = this;
        // IDs and IDREFs kept by name, not by the attributes freed with their elements.
        ctxt->parseMode = XML_PARSE_READER;
        m_previous = xmlStructuredError;
        m_previousContext = xmlStructuredErrorContext;
        xmlSetStructuredErrorFunc(this, &StreamCheck::OnError);
    }
    ~StreamCheck() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    StreamCheck(const StreamCheck&) = delete;
    StreamCheck& operator=(const StreamCheck&) = delete;

    const xmlcheck::FirstError& First() const { return m_first; }
    bool OutOfMemory() const { return m_outOfMemory; }
    // The first error is an IDREF naming no ID, told by libxml2 without its element.
    bool UnknownId() const { return m_unknownId; }
    // The continuous validation's states let go (libxml2 frees them with no context).
    void Finish()
    {
        m_done = true;
        InDocument();
        xmlValidCtxt& states = m_ctxt->vctxt;
        while (states.vstateNr > 0)
            xmlValidatePopElement(&states, nullptr, nullptr, nullptr);
        xmlFree(states.vstateTab);
        states.vstateTab = nullptr;
        states.vstateMax = 0;
    }

private:
    // An element open in the parse: what it held so far and the first
    // fault libxml2's continuous validation found in it.
    struct Open {
        xmlNode* node = nullptr;
        ChildList children;
        bool faulty = false;
        int code = 0;
        std::string reason;
        xmlElement* declaration = nullptr;
        bool declarationKnown = false;
        // Of a standalone document: whether a text of blanks only came.
        bool inText = false;
        bool textBlank = false;
        bool blankText = false;
    };
    enum class Phase { Parse, Continuous, EntityText };

    class During {
    public:
        During(StreamCheck& check, Phase phase) : m_check(check), m_was(check.m_phase) { check.m_phase = phase; }
        ~During() { m_check.m_phase = m_was; }
        During(const During&) = delete;
        During& operator=(const During&) = delete;

    private:
        StreamCheck& m_check;
        Phase m_was;
    };

    static StreamCheck* Of(void* ctx)
    {
        return static_cast<StreamCheck*>(static_cast<xmlParserCtxt*>(ctx)->_private);
    }
    // The document's own parse, not that of an entity's text within it.
    static StreamCheck* Own(void* ctx)
    {
        StreamCheck* check = Of(ctx);
        return check && ctx == check->m_ctxt ? check : nullptr;
    }

    // libxml2 checks the elements of an entity's text, once read at its
    // first reference, with the document's validation context, in full only
    // where that context holds no continuous state (as in the whole-file
    // check): its states are set aside until the document's parse goes on.
    void InEntityText()
    {
        if (m_setAside == 0 && m_ctxt->vctxt.vstateNr > 0) {
            m_setAside = m_ctxt->vctxt.vstateNr;
            m_ctxt->vctxt.vstateNr = 0;
        }
    }
    void InDocument()
    {
        if (m_done) {
            m_ids.Release();
        } else {
            Guarded([this] {
                std::string duplicate;
                TellTaken(m_ids.InDocument(m_ctxt->myDoc, duplicate), duplicate, m_ctxt);
            });
        }
        if (m_setAside > 0) {
            m_ctxt->vctxt.vstateNr = m_setAside;
            m_setAside = 0;
        }
    }
    static StreamCheck* Entering(void* ctx)
    {
        StreamCheck* check = Own(ctx);
        if (check)
            check->InDocument();
        else if (StreamCheck* outer = Of(ctx))
            outer->InEntityText();
        return check;
    }

    Open* Top() { return m_depth > 0 ? &m_open[m_depth - 1] : nullptr; }
    Open* Find(const void* node)
    {
        for (std::size_t i = m_depth; i > 0; --i)
            if (m_open[i - 1].node == node)
                return &m_open[i - 1];
        return nullptr;
    }
    xmlElement* DeclarationFor(Open& open)
    {
        if (!open.declarationKnown) {
            open.declaration = DeclarationOf(m_ctxt->myDoc, *open.node);
            open.declarationKnown = true;
        }
        return open.declaration;
    }
    // The first fault of the element's content, held until its end tag.
    void Fault(Open& open, int code, std::string reason)
    {
        if (open.faulty)
            return;
        open.faulty = true;
        open.code = code;
        open.reason = std::move(reason);
    }
    void Tell(long line, long column, int code, std::string reason)
    {
        m_first.caught = true;
        m_first.line = line;
        m_first.linePos = column;
        m_first.code = code != 0 ? code : 1;
        m_first.reason = std::move(reason);
        m_done = true;
    }
    // Runs a step of the check from libxml2's handlers, which no exception
    // may cross: memory that runs out ends the check as libxml2's own
    // shortage does, and the handlers' next call stops the parse (the
    // parse's nodes and the validation's states are freed as at any end).
    template <typename Step>
    void Guarded(Step&& step)
    {
        try {
            step();
        } catch (const std::bad_alloc&) {
            m_outOfMemory = true;
            m_done = true;
        }
    }
    // Once the first error is told, the parse goes no further.
    bool Stopped()
    {
        if (m_done)
            xmlStopParser(m_ctxt);
        return m_done;
    }

    static void OnError(void* self, xmlErrorPtr error)
    {
        if (!error)
            return;
        auto* check = static_cast<StreamCheck*>(self);
        check->Guarded([&] { check->Noted(*error); });
    }
    void Noted(const xmlError& error)
    {
        if (IsXmlMemoryError(error) || DeclarationDroppedForWantOfMemory(error))
            m_outOfMemory = true;
        // Reports that a name is no URI fail nothing.
        if (m_done || error.level < XML_ERR_ERROR || IsXmlUriReport(error))
            return;
        if (error.domain == XML_FROM_VALID && m_phase != Phase::Parse) {
            // Found by the continuous validation ahead of where the whole-file check tells it.
            if (error.code == XML_DTD_UNKNOWN_ELEM)
                return; // told again at the element's end tag
            if (error.code == XML_DTD_CONTENT_NOT_DETERMINIST) {
                m_notDeterministic.push_back({static_cast<const xmlElement*>(error.node), XmlErrorReason(error),
                                              error.code});
                return;
            }
            if (IsContentError(error.code)) {
                if (Open* open = Find(error.node))
                    Fault(*open, error.code, XmlErrorReason(error));
                return;
            }
            if (m_phase == Phase::EntityText)
                return; // told, if at all, where the entity's text was read
        }
        if (error.domain == XML_FROM_VALID && error.code == XML_DTD_UNKNOWN_ID && !error.node) {
            // Read as a stream, libxml2 tells no element: it is found by a second read.
            m_unknownId = true;
            Tell(error.int1, 0, error.code,
                 AsLibxml2Tells(std::string("IDREF attribute ") + (error.str1 ? error.str1 : "") +
                                " references an unknown ID \"" + (error.str2 ? error.str2 : "") + "\""));
            return;
        }
        Tell(error.line, error.int2, error.code, XmlErrorReason(error));
    }

    static void Start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                      int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                      const xmlChar** attributes)
    {
        StreamCheck* check = Entering(ctx);
        if (!check) {
            // An element of an entity's text: its IDs are the document's too.
            StreamCheck* outer = Of(ctx);
            auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
            if (outer && outer->m_ids.Prepared())
                outer->Guarded([&] {
                    outer->m_ids.BeforeEntity(ctxt, localname, prefix, uri, attributeCount, defaulted, attributes);
                });
            xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount, defaulted,
                                  attributes);
            return;
        }
        if (check->Stopped())
            return;
        xmlParserCtxt* ctxt = check->m_ctxt;
        // Whatever ends the tag, its stand-ins leave libxml2's table with it.
        const IdTables::TagScope standIns(check->m_ids);
        check->Guarded([&] { check->BeforeTag(ctxt, localname, prefix, uri, attributeCount, defaulted, attributes); });
        if (check->Stopped())
            return;
        xmlNode* parent = ctxt->node;
        // Its attributes are checked here, where the whole-file check checks them.
        xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount, defaulted,
                              attributes);
        check->Guarded([&] { check->AfterTag(ctxt); });
        xmlNode* element = ctxt->node;
        if (!element || element == parent)
            return;
        check->Guarded([&] { check->Opened(*element); });
    }
    void BeforeTag(xmlParserCtxt* ctxt, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                   int attributeCount, int defaulted, const xmlChar** attributes)
    {
        if (!m_ids.Prepared() && !m_ids.Prepare(m_ctxt->myDoc)) {
            m_outOfMemory = true;
            m_done = true;
            return;
        }
        m_ids.BeforeOwn(ctxt, localname, prefix, uri, attributeCount, defaulted, attributes);
    }
    // What the check's tables could not take, told at the line reached.
    void TellTaken(IdTables::After after, const std::string& duplicate, xmlParserCtxt* ctxt)
    {
        if (after == IdTables::After::Kept || m_done)
            return;
        const long line = ctxt->input ? ctxt->input->line : 0;
        if (after == IdTables::After::OverBound) {
            const xmlcheck::FirstError error = xmlcheck::IdsOverBound(m_ids.MaxBytes(), line);
            Tell(error.line, 0, error.code, error.reason);
            return;
        }
        Tell(line, ctxt->input ? ctxt->input->col : 0, XML_DTD_ID_REDEFINED,
             AsLibxml2Tells("ID " + duplicate + " already defined"));
    }
    void AfterTag(xmlParserCtxt* ctxt)
    {
        std::string duplicate;
        const IdTables::After after = m_ids.AfterOwn(ctxt->myDoc, duplicate);
        // The element's ID attributes are no longer in the document's table:
        // freed at the end tag, they need not be looked for there.
        if (ctxt == m_ctxt && ctxt->node)
            for (xmlAttr* attribute = ctxt->node->properties; attribute; attribute = attribute->next)
                if (attribute->atype == XML_ATTRIBUTE_ID)
                    attribute->atype = static_cast<xmlAttributeType>(0);
        TellTaken(after, duplicate, ctxt);
    }

    // A text run ends where any other node of the element begins.
    void EndOfText(Open& open)
    {
        if (open.inText && open.textBlank)
            open.blankText = true;
        open.inText = false;
    }
    void Opened(xmlNode& element)
    {
        if (Open* parent = Top()) {
            parent->children.Element(element);
            EndOfText(*parent);
        }
        if (m_depth == m_open.size())
            m_open.emplace_back();
        Open& open = m_open[m_depth++];
        open.node = &element;
        open.children.Clear();
        open.faulty = false;
        open.reason.clear();
        open.declaration = nullptr;
        open.declarationKnown = false;
        open.inText = open.textBlank = open.blankText = false;
        if (m_done)
            return;
        During continuous(*this, Phase::Continuous);
        if (m_depth == 1) {
            m_undefinedElements = HasUndefinedElements(m_ctxt->myDoc);
            m_standalone = m_ctxt->myDoc && m_ctxt->myDoc->standalone == 1;
            // A state of no declaration under the root's: libxml2's end tag
            // check of the root then leaves its content to the continuous
            // validation, as it does for every other element (the root's
            // children are freed by then).
            m_bottom.type = XML_ELEMENT_NODE;
            m_bottom.name = reinterpret_cast<const xmlChar*>("");
            xmlValidatePushElement(&m_ctxt->vctxt, m_ctxt->myDoc, &m_bottom, m_bottom.name);
        }
        xmlValidatePushElement(&m_ctxt->vctxt, m_ctxt->myDoc, &element, QualifiedName(element).get());
    }

    static void End(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
    {
        auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
        StreamCheck* check = Entering(ctx);
        if (!check) {
            xmlNode* element = ctxt->node;
            xmlSAX2EndElementNs(ctx, localname, prefix, uri);
            if (StreamCheck* outer = Of(ctx); outer && element)
                outer->Guarded([&] { outer->EndOfModel(*element, ctxt); });
            return;
        }
        xmlNode* element = ctxt->node;
        Open* open = check->Top();
        if (!open || open->node != element) {
            xmlSAX2EndElementNs(ctx, localname, prefix, uri);
            return;
        }
        if (!check->m_done)
            check->Guarded([&] { check->Closing(*open); });
        // Its declaration and required attributes are checked here, as in the whole-file check.
        xmlSAX2EndElementNs(ctx, localname, prefix, uri);
        --check->m_depth;
        xmlUnlinkNode(element);
        xmlFreeNode(element);
        check->Stopped();
    }
    void Closing(Open& open)
    {
        {
            During continuous(*this, Phase::Continuous);
            xmlValidatePopElement(&m_ctxt->vctxt, m_ctxt->myDoc, open.node, QualifiedName(*open.node).get());
        }
        const long line = m_ctxt->input ? m_ctxt->input->line : 0;
        const long column = m_ctxt->input ? m_ctxt->input->col : 0;
        if (m_undefinedElements) {
            const xmlElement* declaration = DeclarationFor(open);
            if (declaration && declaration->etype == XML_ELEMENT_TYPE_UNDEFINED) {
                Tell(line, column, XML_DTD_UNKNOWN_ELEM,
                     std::string("No declaration for element ") + Text(open.node->name));
                return;
            }
        }
        xmlElement* declaration = nullptr;
        if (m_standalone) {
            // The whole-file check's first check of content, in a standalone document.
            EndOfText(open);
            declaration = DeclarationFor(open);
            if (open.blankText && declaration && declaration->etype == XML_ELEMENT_TYPE_ELEMENT &&
                DeclaredInExternalSubset(m_ctxt->myDoc, *open.node)) {
                Tell(line, column, XML_DTD_STANDALONE_WHITE_SPACE,
                     std::string("standalone: ") + Text(open.node->name) +
                         " declared in the external subset contains white spaces nodes");
                return;
            }
        }
        if (EndOfModel(*open.node, m_ctxt))
            return;
        if (!open.faulty)
            return;
        declaration = DeclarationFor(open);
        if (declaration && declaration->etype == XML_ELEMENT_TYPE_ELEMENT && open.code == XML_DTD_CONTENT_MODEL)
            Tell(line, column, open.code, ContentModelWords(*declaration, open.children.Words()));
        else
            Tell(line, column, open.code, open.reason);
    }
    // The whole-file check builds an element's content model at the end
    // tag of the first element it declares, and tells there that it is not
    // deterministic; it checks no content against such a model. True when
    // the element's model is one of those.
    bool EndOfModel(const xmlNode& element, xmlParserCtxt* ctxt)
    {
        if (m_notDeterministic.empty() || m_done)
            return false;
        const xmlElement* declaration = DeclarationOf(m_ctxt->myDoc, element);
        for (const NotDeterministic& model : m_notDeterministic) {
            if (model.declaration != declaration)
                continue;
            Tell(ctxt->input ? ctxt->input->line : 0, ctxt->input ? ctxt->input->col : 0, model.code, model.reason);
            return true;
        }
        return false;
    }

    // libxml2 checks the references it holds at the document's end. An
    // entity's text read last left its IDs and references in the document's
    // tables, which no later start tag took: they go to the check's first.
    static void EndDocument(void* ctx)
    {
        if (StreamCheck* check = Own(ctx))
            check->InDocument();
        xmlSAX2EndDocument(ctx);
    }

    static void Characters(void* ctx, const xmlChar* text, int length)
    {
        StreamCheck* check = Entering(ctx);
        if (!check) {
            xmlSAX2Characters(ctx, text, length);
            return;
        }
        Open* open = check->Top();
        if (check->Stopped() || !open)
            return;
        check->Guarded([&] { check->TextRun(*open, text, length); });
    }
    void TextRun(Open& open, const xmlChar* text, int length)
    {
        open.children.Text(text, length);
        if (m_standalone) {
            if (!open.inText) {
                open.inText = true;
                open.textBlank = true;
            }
            for (int i = 0; open.textBlank && i < length; ++i)
                open.textBlank = IS_BLANK_CH(text[i]);
        }
        During continuous(*this, Phase::Continuous);
        xmlValidatePushCData(&m_ctxt->vctxt, text, length);
    }

    static void CData(void* ctx, const xmlChar* text, int length)
    {
        StreamCheck* check = Entering(ctx);
        if (!check) {
            xmlSAX2CDataBlock(ctx, text, length);
            return;
        }
        Open* open = check->Top();
        if (check->Stopped() || !open)
            return;
        check->Guarded([&] { check->CDataSection(*open, text, length); });
    }
    void CDataSection(Open& open, const xmlChar* text, int length)
    {
        open.children.CData();
        EndOfText(open);
        // The whole-file check takes no CDATA section, blank or not, where
        // only elements may be; the continuous validation takes a blank one.
        if (xmlElement* declaration = DeclarationFor(open);
            declaration && declaration->etype == XML_ELEMENT_TYPE_ELEMENT)
            Fault(open, XML_DTD_CONTENT_MODEL, {});
        NotEmpty(open);
        During continuous(*this, Phase::Continuous);
        xmlValidatePushCData(&m_ctxt->vctxt, text, length);
    }

    // Any node at all is content to the whole-file check of an element declared EMPTY.
    void NotEmpty(Open& open)
    {
        xmlElement* declaration = DeclarationFor(open);
        if (declaration && declaration->etype == XML_ELEMENT_TYPE_EMPTY)
            Fault(open, XML_DTD_NOT_EMPTY,
                  std::string("Element ") + Text(open.node->name) + " was declared EMPTY this one has content");
    }

    void OtherNode()
    {
        Open* open = Top();
        if (Stopped() || !open)
            return;
        open->children.Other();
        EndOfText(*open);
        NotEmpty(*open);
    }
    static void Comment(void* ctx, const xmlChar* text)
    {
        if (StreamCheck* check = Entering(ctx))
            check->Guarded([check] { check->OtherNode(); });
        else
            xmlSAX2Comment(ctx, text);
    }
    static void Instruction(void* ctx, const xmlChar* target, const xmlChar* data)
    {
        if (StreamCheck* check = Entering(ctx))
            check->Guarded([check] { check->OtherNode(); });
        else
            xmlSAX2ProcessingInstruction(ctx, target, data);
    }

    static void Reference(void* ctx, const xmlChar* name)
    {
        StreamCheck* check = Entering(ctx);
        if (!check) {
            xmlSAX2Reference(ctx, name);
            return;
        }
        Open* open = check->Top();
        if (check->Stopped() || !open)
            return;
        check->Guarded([&] { check->EntityReference(*open, name); });
    }
    void EntityReference(Open& open, const xmlChar* name)
    {
        open.children.EntityReference();
        EndOfText(open);
        NotEmpty(open);
        // The whole-file check takes an entity's text into the model of an
        // element that holds elements only, or text only.
        xmlElement* declaration = DeclarationFor(open);
        if (!declaration)
            return;
        const bool elements = declaration->etype == XML_ELEMENT_TYPE_ELEMENT;
        const bool textOnly = declaration->etype == XML_ELEMENT_TYPE_MIXED && declaration->content &&
                              declaration->content->type == XML_ELEMENT_CONTENT_PCDATA;
        if (!elements && !textOnly)
            return;
        xmlEntity* entity = xmlGetDocEntity(m_ctxt->myDoc, name);
        During inEntity(*this, Phase::EntityText);
        EntityText(open, entity, elements, 0);
    }
    // The top nodes of an entity's text as children of the open element
    // (the elements within them were checked where the text was read).
    void EntityText(Open& open, const xmlEntity* entity, bool elements, int depth)
    {
        if (!entity || depth > kMaxEntityDepth)
            return;
        for (xmlNode* node = entity->children; node; node = node->next) {
            if (node->type == XML_ELEMENT_NODE) {
                const QualifiedName name(*node);
                xmlValidatePushElement(&m_ctxt->vctxt, m_ctxt->myDoc, node, name.get());
                xmlValidatePopElement(&m_ctxt->vctxt, m_ctxt->myDoc, node, name.get());
            } else if (node->type == XML_TEXT_NODE && node->content) {
                xmlValidatePushCData(&m_ctxt->vctxt, node->content, xmlStrlen(node->content));
            } else if (node->type == XML_CDATA_SECTION_NODE && elements) {
                Fault(open, XML_DTD_CONTENT_MODEL, {});
            } else if (node->type == XML_ENTITY_REF_NODE && node->children &&
                       node->children->type == XML_ENTITY_DECL) {
                EntityText(open, reinterpret_cast<const xmlEntity*>(node->children), elements, depth + 1);
            }
            if (node == entity->last)
                break;
        }
    }

    struct NotDeterministic {
        const xmlElement* declaration;
        std::string reason;
        int code;
    };

    xmlParserCtxt* m_ctxt;
    IdTables& m_ids;
    std::vector<Open> m_open; // reused: no deeper than the parser nests
    std::size_t m_depth = 0;
    std::vector<NotDeterministic> m_notDeterministic;
    Phase m_phase = Phase::Parse;
    xmlcheck::FirstError m_first;
    bool m_done = false;
    bool m_outOfMemory = false;
    bool m_unknownId = false;
    bool m_undefinedElements = false;
    bool m_standalone = false;
    int m_setAside = 0; // the validation states set aside while an entity's text is read
    xmlNode m_bottom{};
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
};

} // namespace

xmlcheck::Verdict CheckAgainstDtd(int fd, const std::string& url, int options,
                                  const std::function<bool()>& cancelProbe, const char* notMatched,
                                  std::uint64_t idBytes)
{
    xmlcheck::Verdict verdict;
    ::lseek(fd, 0, SEEK_SET);
    xmlcheck::DocumentStream stream(fd, cancelProbe);
    // The stream reads on past errors: which is told first is known later.
    const xmlcheck::ErrorCatcher never;
    std::unique_ptr<xmlParserCtxt, ParserCtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt || !ctxt->sax)
        return xmlcheck::NoMemoryVerdict();
    xmlCtxtUseOptions(ctxt.get(), XmlParseOptions() | options);
    bool read = false;
    xmlcheck::FirstError first;
    bool outOfMemory = false;
    bool unknownId = false;
    IdTables ids(idBytes);
    {
        StreamCheck check(ctxt.get(), ids);
        xmlParserInputBuffer* buffer = stream.Input(never);
        xmlParserInput* input = buffer ? xmlNewIOInputStream(ctxt.get(), buffer, XML_CHAR_ENCODING_NONE) : nullptr;
        if (!input) {
            if (buffer)
                xmlFreeParserInputBuffer(buffer);
            return xmlcheck::NoMemoryVerdict();
        }
        // Relative names (the DTD's) resolve against the file.
        input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url.c_str())));
        if (inputPush(ctxt.get(), input) < 0) {
            xmlFreeInputStream(input);
            return xmlcheck::NoMemoryVerdict();
        }
        read = xmlParseDocument(ctxt.get()) == 0 && ctxt->wellFormed;
        check.Finish();
        first = check.First();
        outOfMemory = check.OutOfMemory();
        unknownId = check.UnknownId();
    }
    // libxml2's check of the references at the document's end, on the check's tables.
    std::optional<UnknownIdRef> inEntity;
    if (read && !first.caught && !outOfMemory && !stream.Cancelled()) {
        const std::string unknown = ids.UnknownRef();
        inEntity = ids.UnknownEntityRef();
        if (!unknown.empty() || inEntity) {
            unknownId = true;
            first.caught = true;
            first.code = XML_DTD_UNKNOWN_ID;
            first.line = ctxt->input ? ctxt->input->line : 0;
            first.linePos = 0;
            first.reason = inEntity ? inEntity->reason
                                    : AsLibxml2Tells("An IDREF attribute references an unknown ID \"" + unknown + "\"");
            if (inEntity)
                first.line = inEntity->line;
        }
    }
    if (stream.Cancelled()) {
        verdict.status = xmlcheck::Status::Cancelled;
        return verdict;
    }
    if (outOfMemory)
        return xmlcheck::NoMemoryVerdict();
    if (unknownId) {
        // The document's IDs, kept by the check, tell which reference names none.
        UnknownIdRef found;
        switch (FindUnknownIdRef(fd, url, options, ctxt->myDoc, ids.Ids(), cancelProbe, found)) {
        case RefSearch::Found:
            // libxml2 tells a value's references in the order read: an
            // entity's text read before the tag found tells it first.
            if (inEntity && inEntity->tagsBefore <= found.tagsBefore)
                break;
            first.line = found.line;
            first.linePos = 0;
            first.reason = found.reason;
            break;
        case RefSearch::Cancelled:
            verdict.status = xmlcheck::Status::Cancelled;
            return verdict;
        case RefSearch::OutOfMemory:
            return xmlcheck::NoMemoryVerdict();
        case RefSearch::NotFound:
            break;
        }
    }
    verdict.error = first;
    if (read && !first.caught && ctxt->valid) {
        verdict.status = xmlcheck::Status::Valid;
        return verdict;
    }
    xmlcheck::MarkInvalid(verdict, stream, first.caught || read ? notMatched : "The file is not well-formed XML.");
    return verdict;
}

} // namespace tarnwick
