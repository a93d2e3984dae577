#include "buildengine/DtdStreamCheck.h"

#include "buildengine/DtdContentErrors.h"
#include "core/XmlParse.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>

#include <unistd.h>

#include <libxml/list.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <set>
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

// The IDs and IDREF values of the checked document, kept in tables of the
// check's own. libxml2's ID table puts every value into the parser's
// dictionary, which is bounded: past some millions of IDs it takes no more,
// and libxml2 then tells a value the file holds once as "already defined".
// Its hash also stops growing past a size, so that its chains lengthen with
// the file. libxml2 still validates each attribute and tells a duplicate
// where the whole-file check tells it, in that check's words: the
// document's tables are made without the dictionary and hold a start tag's
// entries only while the tag is handled; a value the check holds already is
// put in them before the tag, so that libxml2 finds it there. The IDREF
// values that name no ID yet wait in a table of their own for the end.
class IdTables {
public:
    explicit IdTables(std::uint64_t maxBytes) : m_maxBytes(maxBytes) {}
    IdTables(const IdTables&) = delete;
    IdTables& operator=(const IdTables&) = delete;

    enum class After { Kept, OverBound, Duplicate };

    // Before the first element (the DTD read): the document's tables made
    // anew when the DTD declares attributes of those types. False when
    // they cannot be made.
    bool Prepare(xmlDoc* doc)
    {
        m_prepared = true;
        m_active = doc && DeclaresIds(doc, m_idElements);
        if (!m_active)
            return true;
        if (doc->ids)
            xmlFreeIDTable(static_cast<xmlIDTable*>(doc->ids));
        if (doc->refs)
            xmlFreeRefTable(static_cast<xmlRefTable*>(doc->refs));
        doc->ids = xmlHashCreate(0);
        doc->refs = xmlHashCreate(0);
        return doc->ids && doc->refs;
    }
    bool Prepared() const { return m_prepared; }

    // Before libxml2 handles a start tag (of the document, own, or of an
    // entity's text, parsed with ctxt). False when its IDs would take the
    // tables past their bound.
    bool Before(bool own, xmlParserCtxt* ctxt, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                int attributeCount, int defaulted, const xmlChar** attributes)
    {
        m_pending.clear();
        xmlDoc* doc = ctxt->myDoc;
        if (!m_active || !doc || !doc->ids)
            return true;
        if (!MayCarryIds(localname, prefix))
            return true;
        const int given = (ctxt->loadsubset & XML_COMPLETE_ATTRS) ? attributeCount : attributeCount - defaulted;
        for (int i = 0; i < given; ++i) {
            const xmlChar** attribute = attributes + 5 * i;
            const xmlAttributeType type = TypeOf(doc, localname, uri ? prefix : nullptr, !uri && prefix ? prefix : nullptr,
                                                 attribute[0], attribute[1], attribute[2]);
            if (type != XML_ATTRIBUTE_ID && type != XML_ATTRIBUTE_IDREF && type != XML_ATTRIBUTE_IDREFS)
                continue;
            const auto length = static_cast<std::size_t>(attribute[4] - attribute[3]);
            if (length == 0)
                continue;
            // A value written with references is taken as libxml2 expands
            // it: a duplicate is then told in the same place as any other.
            // One that cannot be expanded is found in libxml2's tables
            // after the tag.
            std::string value;
            if (std::memchr(attribute[3], '&', length)) {
                if (!Expanded(ctxt, attribute[3], static_cast<int>(length), value) || value.empty())
                    continue;
            } else {
                value.assign(reinterpret_cast<const char*>(attribute[3]), length);
            }
            m_pending.push_back({type == XML_ATTRIBUTE_ID, false, false, std::move(value)});
        }
        // The document's IDs are kept here, before libxml2 sees them (those
        // of an entity's text once libxml2 kept them: it may read the text
        // more than once, and keep none): one taken already is put in the
        // document's table, so that libxml2 tells it there. Where the tag
        // goes no further, no stand-in is left behind.
        try {
            for (Pending& value : m_pending) {
                if (!value.id)
                    continue;
                if (!own) {
                    // libxml2 keeps the IDs of an entity's text once the
                    // whole text is read, before the document's parse goes
                    // on: the stand-in stays until then.
                    if (m_ids.Contains(value.text) &&
                        xmlHashAddEntry(static_cast<xmlHashTable*>(doc->ids), Xml(value.text),
                                        EntityPlaceholder()) == 0)
                        m_entityStandIns.push_back(value.text);
                    continue;
                }
                switch (m_ids.Add(value.text, Room(m_refs))) {
                case IdValueSet::Added::New:
                    value.kept = true;
                    break;
                case IdValueSet::Added::Present:
                    value.placed =
                        xmlHashAddEntry(static_cast<xmlHashTable*>(doc->ids), Xml(value.text), Placeholder()) == 0;
                    break;
                case IdValueSet::Added::OverBound:
                    RemoveStandIns(static_cast<xmlHashTable*>(doc->ids));
                    return false;
                }
            }
        } catch (...) {
            RemoveStandIns(static_cast<xmlHashTable*>(doc->ids));
            throw;
        }
        return true;
    }

    // After libxml2 handled the start tag: what it put in the document's
    // tables moved into the check's. Duplicate: a value the check held
    // already that libxml2 could not be shown before the tag (one written
    // with references), put in duplicate.
    After Take(xmlParserCtxt* ctxt, std::string& duplicate)
    {
        xmlDoc* doc = ctxt->myDoc;
        if (!m_active || !doc || !doc->ids || !doc->refs)
            return After::Kept;
        auto* ids = static_cast<xmlHashTable*>(doc->ids);
        auto* refs = static_cast<xmlHashTable*>(doc->refs);
        // The stand-ins go first: the document's table must never free one.
        RemoveStandIns(ids);
        After result = After::Kept;
        for (const Pending& value : m_pending) {
            if (result != After::Kept)
                break;
            result = value.id ? TakeId(ids, value.text, duplicate, value.kept) : TakeRefs(refs, value.text);
        }
        // What the values seen before the tag did not foretell.
        if (result == After::Kept && (xmlHashSize(ids) > 0 || xmlHashSize(refs) > 0))
            for (const auto& [id, text] : Left(ids, refs)) {
                if (result != After::Kept)
                    break;
                result = id ? TakeId(ids, text, duplicate, false) : TakeRefs(refs, text);
            }
        return result;
    }

    // At the document's end, before libxml2 checks the references its
    // tables still hold (an entity's text read last left them there): its
    // IDs move to the check's, and a reference whose names the check holds
    // is settled. One naming an ID of no table libxml2 tells in its words.
    After Settle(xmlDoc* doc, std::string& duplicate)
    {
        if (!m_active || !doc || !doc->ids || !doc->refs)
            return After::Kept;
        auto* ids = static_cast<xmlHashTable*>(doc->ids);
        auto* refs = static_cast<xmlHashTable*>(doc->refs);
        After result = After::Kept;
        for (const auto& [id, text] : Left(ids, refs)) {
            if (id) {
                if (result == After::Kept)
                    result = TakeId(ids, text, duplicate, false);
                continue;
            }
            bool known = true;
            for (const std::string& name : Names(text))
                known = known && m_ids.Contains(name);
            if (known)
                xmlHashRemoveEntry(refs, Xml(text), &IdTables::FreeRefs);
        }
        return result;
    }

    // The first value an IDREF or IDREFS attribute gave that names no ID of
    // the document; empty when there is none.
    std::string UnknownRef() const
    {
        std::string unknown;
        m_refs.ForEach([&](std::string_view value) {
            if (unknown.empty() && !m_ids.Contains(value))
                unknown = value;
        });
        return unknown;
    }
    // The same among the elements of entities' texts, told as the whole-file check tells them.
    std::optional<UnknownIdRef> UnknownEntityRef() const
    {
        for (const EntityRef& ref : m_entityRefs)
            for (const std::string& name : Names(ref.value))
                if (!m_ids.Contains(name))
                    return UnknownIdRef{ref.line, std::string(ref.several ? "IDREFS" : "IDREF") + " attribute " +
                                                      ref.attribute + " references an unknown ID \"" + name + "\""};
        return std::nullopt;
    }
    const IdValueSet& Ids() const { return m_ids; }
    std::uint64_t MaxBytes() const { return m_maxBytes; }

private:
    struct Pending {
        bool id = false;     // else IDREF or IDREFS
        bool placed = false; // a stand-in put in the document's table
        bool kept = false;   // the ID added to the check's table
        std::string text;
    };
    struct EntityRef {
        std::string value;
        std::string attribute;
        long line = 0;
        bool several = false;
    };
    struct Remembered {
        const xmlChar* element = nullptr;
        const xmlChar* elementPrefix = nullptr;
        const xmlChar* name = nullptr;
        const xmlChar* prefix = nullptr;
        xmlAttributeType type = XML_ATTRIBUTE_CDATA;
        bool known = false;
    };
    struct ElementSlot {
        const xmlChar* localname = nullptr;
        const xmlChar* prefix = nullptr;
        bool may = false;
        bool known = false;
    };
    static constexpr std::size_t kRemembered = 1024;
    using Collected = std::vector<std::pair<bool, std::string>>;

    static const xmlChar* Xml(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }
    // Stand-ins are IDs of no attribute, which libxml2 may read as such:
    // when an attribute is freed, it compares the attribute of its value's
    // entry with its own.
    static void* Placeholder()
    {
        static xmlID mark{};
        return &mark;
    }
    static void* EntityPlaceholder()
    {
        static xmlID mark{};
        return &mark;
    }
public:
    // The document's parse goes on: the stand-ins put for an entity's text are gone.
    void InDocument(xmlDoc* doc) noexcept
    {
        if (m_entityStandIns.empty() || !doc || !doc->ids)
            return;
        auto* ids = static_cast<xmlHashTable*>(doc->ids);
        for (const std::string& value : m_entityStandIns)
            if (xmlHashLookup(ids, Xml(value)) == EntityPlaceholder())
                xmlHashRemoveEntry(ids, Xml(value), nullptr);
        m_entityStandIns.clear();
    }

private:
    void RemoveStandIns(xmlHashTable* ids) noexcept
    {
        for (Pending& value : m_pending)
            if (value.placed && xmlHashLookup(ids, Xml(value.text)) == Placeholder()) {
                xmlHashRemoveEntry(ids, Xml(value.text), nullptr);
                value.placed = false;
            }
    }
    // Whether the DTD declares attributes of those types, and the names of
    // the elements it declares them for.
    static bool DeclaresIds(const xmlDoc* doc, std::set<std::string>& elements)
    {
        elements.clear();
        for (const xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
            if (!dtd || !dtd->attributes)
                continue;
            xmlHashScan(
                static_cast<xmlHashTable*>(dtd->attributes),
                [](void* payload, void* data, const xmlChar*) {
                    const auto* declaration = static_cast<const xmlAttribute*>(payload);
                    const xmlAttributeType type = declaration->atype;
                    if (type == XML_ATTRIBUTE_ID || type == XML_ATTRIBUTE_IDREF || type == XML_ATTRIBUTE_IDREFS)
                        static_cast<std::set<std::string>*>(data)->insert(Text(declaration->elem));
                },
                &elements);
        }
        return !elements.empty();
    }
    // Whether the element may carry one: most elements of a file carry
    // none, and cost no look at their attributes. Remembered by the
    // parser's name pointers.
    bool MayCarryIds(const xmlChar* localname, const xmlChar* prefix)
    {
        const std::size_t hash = (std::hash<const void*>()(localname) * 31 + std::hash<const void*>()(prefix)) >> 4;
        ElementSlot& slot = m_elementSlots[hash % kRemembered];
        if (!slot.known || slot.localname != localname || slot.prefix != prefix) {
            const std::string name = prefix ? std::string(Text(prefix)) + ":" + Text(localname) : Text(localname);
            // Declared for the qualified name, or for the local one (libxml2 looks at both).
            slot = {localname, prefix, m_idElements.count(name) > 0 || m_idElements.count(Text(localname)) > 0, true};
        }
        return slot.may;
    }
    // The declared type of an attribute as libxml2's validation finds it.
    // The parser's names come from its dictionary, one pointer per name: a
    // type is remembered by them. An element whose prefix is bound to no
    // namespace is named with it (unbound).
    xmlAttributeType TypeOf(xmlDoc* doc, const xmlChar* element, const xmlChar* elementPrefix,
                            const xmlChar* unbound, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri)
    {
        if (unbound || (prefix && !uri)) {
            std::string elementName = unbound ? std::string(Text(unbound)) + ":" + Text(element) : Text(element);
            std::string attributeName = prefix && !uri ? std::string(Text(prefix)) + ":" + Text(name) : Text(name);
            const xmlAttribute* declaration =
                AttributeDeclarationOf(doc, elementPrefix, Xml(elementName), prefix && !uri ? nullptr : prefix,
                                       Xml(attributeName));
            return declaration ? declaration->atype : XML_ATTRIBUTE_CDATA;
        }
        std::size_t hash = std::hash<const void*>()(element) * 31 + std::hash<const void*>()(elementPrefix);
        hash = (hash * 31 + std::hash<const void*>()(name)) * 31 + std::hash<const void*>()(prefix);
        hash ^= hash >> 17;
        Remembered& slot = m_remembered[hash % kRemembered];
        if (!slot.known || slot.element != element || slot.elementPrefix != elementPrefix || slot.name != name ||
            slot.prefix != prefix) {
            const xmlAttribute* declaration = AttributeDeclarationOf(doc, elementPrefix, element, prefix, name);
            slot = {element, elementPrefix, name, prefix, declaration ? declaration->atype : XML_ATTRIBUTE_CDATA,
                    true};
        }
        return slot.type;
    }
    static std::vector<std::string> Names(std::string_view value)
    {
        std::vector<std::string> names;
        std::size_t at = 0;
        while (at < value.size()) {
            while (at < value.size() && IS_BLANK_CH(value[at]))
                ++at;
            std::size_t end = at;
            while (end < value.size() && !IS_BLANK_CH(value[end]))
                ++end;
            if (end > at)
                names.emplace_back(value.substr(at, end - at));
            at = end;
        }
        return names;
    }
    std::uint64_t Room(const IdValueSet& other) const
    {
        return other.Bytes() < m_maxBytes ? m_maxBytes - other.Bytes() : 0;
    }
    static void FreeId(void* payload, const xmlChar*)
    {
        if (!payload || payload == Placeholder() || payload == EntityPlaceholder())
            return;
        auto* id = static_cast<xmlID*>(payload);
        xmlDict* dict = id->doc ? id->doc->dict : nullptr;
        for (const xmlChar* text : {id->value, id->name})
            if (text && !(dict && xmlDictOwns(dict, text)))
                xmlFree(const_cast<xmlChar*>(text));
        xmlFree(id);
    }
    static void FreeRefs(void* payload, const xmlChar*)
    {
        if (payload)
            xmlListDelete(static_cast<xmlList*>(payload));
    }
    // kept: the value is in the check's table already.
    After TakeId(xmlHashTable* ids, const std::string& value, std::string& duplicate, bool kept)
    {
        if (kept) { // no stand-in is put for a value added before the tag
            xmlHashRemoveEntry(ids, Xml(value), &IdTables::FreeId);
            return After::Kept;
        }
        void* entry = xmlHashLookup(ids, Xml(value));
        if (!entry)
            return After::Kept;
        if (entry == Placeholder()) {
            xmlHashRemoveEntry(ids, Xml(value), nullptr);
            return After::Kept;
        }
        if (entry == EntityPlaceholder())
            return After::Kept; // until the entity's text is read
        xmlHashRemoveEntry(ids, Xml(value), &IdTables::FreeId);
        switch (m_ids.Add(value, Room(m_refs))) {
        case IdValueSet::Added::New:
            return After::Kept;
        case IdValueSet::Added::Present:
            duplicate = value;
            return After::Duplicate;
        case IdValueSet::Added::OverBound:
            break;
        }
        return After::OverBound;
    }
    After TakeRefs(xmlHashTable* refs, const std::string& value)
    {
        auto* list = static_cast<xmlList*>(xmlHashLookup(refs, Xml(value)));
        if (!list)
            return After::Kept;
        // A reference of an entity's text keeps its attribute (it is not
        // read as a stream); the document's own keep their values only.
        std::vector<EntityRef> kept;
        xmlListWalk(
            list,
            [](const void* data, void* user) {
                const auto* ref = static_cast<const xmlRef*>(data);
                if (ref && ref->attr)
                    static_cast<std::vector<EntityRef>*>(user)->push_back(
                        {Text(ref->value), Text(ref->attr->name), ref->lineno,
                         ref->attr->atype == XML_ATTRIBUTE_IDREFS});
                return 1;
            },
            &kept);
        xmlHashRemoveEntry(refs, Xml(value), &IdTables::FreeRefs);
        for (EntityRef& ref : kept)
            m_entityRefs.push_back(std::move(ref));
        // libxml2 splits a value it keeps by name at blanks, IDREF or IDREFS.
        for (const std::string& name : Names(value)) {
            if (m_ids.Contains(name))
                continue;
            if (m_refs.Add(name, Room(m_ids)) == IdValueSet::Added::OverBound)
                return After::OverBound;
        }
        return After::Kept;
    }
    // The entries of the document's tables, ID (true) or IDREF values.
    static Collected Left(xmlHashTable* ids, xmlHashTable* refs)
    {
        Collected left;
        struct Scan {
            Collected* out;
            bool id;
        };
        for (Scan scan : {Scan{&left, true}, Scan{&left, false}}) {
            xmlHashScan(
                scan.id ? ids : refs,
                [](void*, void* data, const xmlChar* name) {
                    auto* into = static_cast<Scan*>(data);
                    into->out->push_back({into->id, Text(name)});
                },
                &scan);
        }
        return left;
    }

    std::uint64_t m_maxBytes;
    bool m_prepared = false;
    bool m_active = false;
    IdValueSet m_ids;
    IdValueSet m_refs; // values of IDREF and IDREFS attributes not yet among the IDs
    std::vector<EntityRef> m_entityRefs;
    std::vector<Pending> m_pending; // the ID, IDREF and IDREFS values of the start tag
    std::vector<std::string> m_entityStandIns; // of IDs in the entity's text being read
    std::vector<Remembered> m_remembered = std::vector<Remembered>(kRemembered);
    std::set<std::string> m_idElements; // the elements the DTD declares such attributes for
    std::vector<ElementSlot> m_elementSlots = std::vector<ElementSlot>(kRemembered);
};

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
        m_ids.InDocument(m_ctxt->myDoc);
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
        if (IsXmlMemoryError(error))
            m_outOfMemory = true;
        // Reports that a name is no URI fail nothing (see the validator).
        if (m_done || error.level < XML_ERR_ERROR || error.code == XML_WAR_NS_URI ||
            error.code == XML_WAR_NS_URI_RELATIVE || error.code == XML_ERR_INVALID_URI)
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
                 std::string("IDREF attribute ") + (error.str1 ? error.str1 : "") + " references an unknown ID \"" +
                     (error.str2 ? error.str2 : "") + "\"");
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
            if (outer)
                outer->Guarded([&] { outer->BeforeTag(ctxt, localname, prefix, uri, attributeCount, defaulted, attributes); });
            xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount, defaulted,
                                  attributes);
            if (outer)
                outer->Guarded([&] { outer->AfterTag(ctxt); });
            return;
        }
        if (check->Stopped())
            return;
        xmlParserCtxt* ctxt = check->m_ctxt;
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
        if (!m_ids.Before(ctxt == m_ctxt, ctxt, localname, prefix, uri, attributeCount, defaulted, attributes) &&
            !m_done) {
            const xmlcheck::FirstError error =
                xmlcheck::IdsOverBound(m_ids.MaxBytes(), ctxt->input ? ctxt->input->line : 0);
            Tell(error.line, 0, error.code, error.reason);
        }
    }
    void Settled()
    {
        std::string duplicate;
        const long line = m_ctxt->input ? m_ctxt->input->line : 0;
        const IdTables::After after = m_ids.Settle(m_ctxt->myDoc, duplicate);
        if (after == IdTables::After::Duplicate)
            Tell(line, 0, XML_DTD_ID_REDEFINED, "ID " + duplicate + " already defined");
        else if (after == IdTables::After::OverBound) {
            const xmlcheck::FirstError error = xmlcheck::IdsOverBound(m_ids.MaxBytes(), line);
            Tell(error.line, 0, error.code, error.reason);
        }
    }
    void AfterTag(xmlParserCtxt* ctxt)
    {
        std::string duplicate;
        const IdTables::After after = m_ids.Take(ctxt, duplicate);
        // The element's ID attributes are no longer in the document's table:
        // freed at the end tag, they need not be looked for there.
        if (ctxt == m_ctxt && ctxt->node)
            for (xmlAttr* attribute = ctxt->node->properties; attribute; attribute = attribute->next)
                if (attribute->atype == XML_ATTRIBUTE_ID)
                    attribute->atype = static_cast<xmlAttributeType>(0);
        if (after == IdTables::After::Kept || m_done)
            return;
        const long line = ctxt->input ? ctxt->input->line : 0;
        if (after == IdTables::After::OverBound) {
            const xmlcheck::FirstError error = xmlcheck::IdsOverBound(m_ids.MaxBytes(), line);
            Tell(error.line, 0, error.code, error.reason);
            return;
        }
        Tell(line, ctxt->input ? ctxt->input->col : 0, XML_DTD_ID_REDEFINED, "ID " + duplicate + " already defined");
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
        if (StreamCheck* check = Own(ctx)) {
            check->InDocument();
            if (!check->m_done)
                check->Guarded([check] { check->Settled(); });
        }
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
                                    : "An IDREF attribute references an unknown ID \"" + unknown + "\"";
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
