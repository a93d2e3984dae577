#include "buildengine/DtdIdTables.h"

#include "schema/DtdEncoding.h"
#include "schema/MarkupToken.h"

#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/list.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>
#include <libxml/xmlmemory.h>

#include <cstring>
#include <functional>
#include <new>

namespace tarnwick {

namespace {

const char* Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }
const xmlChar* Xml(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

std::vector<std::string> Names(std::string_view value)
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

// An entry libxml2 put in its ID table, freed as libxml2 frees it.
void FreeId(void* payload, const xmlChar*)
{
    if (!payload)
        return;
    auto* id = static_cast<xmlID*>(payload);
    xmlDict* dict = id->doc ? id->doc->dict : nullptr;
    for (const xmlChar* text : {id->value, id->name})
        if (text && !(dict && xmlDictOwns(dict, text)))
            xmlFree(const_cast<xmlChar*>(text));
    xmlFree(id);
}
void FreeRefs(void* payload, const xmlChar*)
{
    if (payload)
        xmlListDelete(static_cast<xmlList*>(payload));
}

// What a callback handed to libxml2 puts into a container of ours.
// libxml2 calls it from its C frames, which no exception may cross: a
// shortage there is noted, the rest is skipped, and Done throws it once
// libxml2 has returned.
template <typename Container>
struct Gathering {
    Container& into;
    bool outOfMemory = false;

    template <typename Step>
    void Add(Step&& step) noexcept
    {
        if (outOfMemory)
            return;
        try {
            step(into);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    }
    void Done() const
    {
        if (outOfMemory)
            throw std::bad_alloc();
    }
};

// The keys of a table. Throws std::bad_alloc when they cannot be kept.
std::vector<std::string> Keys(xmlHashTable* table)
{
    std::vector<std::string> keys;
    if (!table || xmlHashSize(table) <= 0)
        return keys;
    Gathering<std::vector<std::string>> gathering{keys};
    xmlHashScan(
        table,
        [](void*, void* data, const xmlChar* name) {
            static_cast<Gathering<std::vector<std::string>>*>(data)->Add(
                [name](std::vector<std::string>& keys) { keys.push_back(Text(name)); });
        },
        &gathering);
    gathering.Done();
    return keys;
}

// Whether the DTD declares attributes of those types, and the names of the
// elements it declares them for. Throws std::bad_alloc when they cannot be
// kept.
bool DeclaresIds(const xmlDoc* doc, std::set<std::string>& elements)
{
    elements.clear();
    Gathering<std::set<std::string>> gathering{elements};
    for (const xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
        if (!dtd || !dtd->attributes)
            continue;
        xmlHashScan(
            static_cast<xmlHashTable*>(dtd->attributes),
            [](void* payload, void* data, const xmlChar*) {
                const auto* declaration = static_cast<const xmlAttribute*>(payload);
                const xmlAttributeType type = declaration->atype;
                if (type == XML_ATTRIBUTE_ID || type == XML_ATTRIBUTE_IDREF || type == XML_ATTRIBUTE_IDREFS)
                    static_cast<Gathering<std::set<std::string>>*>(data)->Add(
                        [declaration](std::set<std::string>& elements) { elements.insert(Text(declaration->elem)); });
            },
            &gathering);
        gathering.Done();
    }
    return !elements.empty();
}

// libxml2 lets a value's references nest 40 deep, and tells a loop past a
// ratio of expansion to the text read: the check follows them as deep, and
// as far as the work it is given.
constexpr int kMaxDepth = 40;

struct Expanding {
    const xmlDoc* doc;
    std::string& out;
    std::uint64_t work; // bytes expanded and references followed, before their blanks collapse
    bool blankOwed = false;
    bool tooLong = false;

    // One byte of the expansion, its blanks collapsed as it comes: a run of
    // them is one blank, and only once a byte follows it.
    bool Put(char c)
    {
        if (work == 0)
            return false;
        --work;
        if (c == 0x20) {
            blankOwed = !out.empty();
            return true;
        }
        if (blankOwed) {
            out += ' ';
            blankOwed = false;
        }
        out += c;
        tooLong = out.size() >= kKeyBytes;
        return !tooLong;
    }
    bool Put(std::string_view text)
    {
        for (const char c : text)
            if (!Put(c))
                return false;
        return true;
    }

    bool Expand(std::string_view text, int depth)
    {
        for (std::size_t at = 0; at < text.size();) {
            const char c = text[at];
            if (c == '<')
                return false;
            if (c != '&') {
                if (!Put(c))
                    return false;
                ++at;
                continue;
            }
            const std::size_t end = text.find(';', at);
            if (end == std::string_view::npos || end == at + 1)
                return false;
            const std::string_view name = text.substr(at + 1, end - at - 1);
            at = end + 1;
            if (name[0] == '#') {
                // Any number of digits, as libxml2 reads them; a character as
                // libxml2 keeps text, in UTF-8.
                char32_t code = 0;
                if (!DecodeCharacterReference(name, code) || !IS_CHAR(code))
                    return false;
                std::string character;
                AppendUtf8(character, code);
                if (!Put(character))
                    return false;
                continue;
            }
            if (work == 0 || depth >= kMaxDepth)
                return false;
            --work;
            const std::string entityName(name);
            const xmlEntity* entity = xmlGetDocEntity(doc, Xml(entityName));
            if (!entity || !entity->content)
                return false;
            if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
                if (!Put(Text(entity->content)))
                    return false;
            } else if (entity->etype != XML_INTERNAL_GENERAL_ENTITY || !Expand(Text(entity->content), depth + 1)) {
                return false;
            }
        }
        return true;
    }
};

// The work the check's expansion of a value may take: libxml2 stops its own
// past ten times the bytes it has read (the file's and its entities'),
// looked at where its buffer doubles, so that it never expands twice that;
// the check counts its references as bytes too, and takes twice as much.
std::uint64_t ExpansionWork(const xmlParserCtxt* ctxt)
{
    std::uint64_t read = ctxt->sizeentities;
    if (ctxt->input) {
        read += ctxt->input->consumed;
        if (ctxt->input->cur && ctxt->input->base)
            read += static_cast<std::uint64_t>(ctxt->input->cur - ctxt->input->base);
    }
    return 40 * read + 64 * 1024;
}

} // namespace

Expansion ExpandedQuietly(const xmlDoc* doc, std::string_view value, std::string& text, std::uint64_t work)
{
    text.clear();
    Expanding expanding{doc, text, work};
    if (!doc)
        return Expansion::NotExpanded;
    if (expanding.Expand(value, 0))
        return Expansion::Expanded;
    return expanding.tooLong ? Expansion::TooLong : Expansion::NotExpanded;
}

void IdTables::BoundedKeys::Begin(xmlDoc* doc)
{
    if (m_doc)
        return;
    xmlDict* dict = xmlDictCreate();
    if (!dict)
        throw std::bad_alloc();
    xmlDictSetLimit(dict, kKeyBytes);
    xmlHashTable* ids = xmlHashCreateDict(0, dict);
    xmlHashTable* refs = xmlHashCreateDict(0, dict);
    xmlDictFree(dict); // each table holds it
    if (!ids || !refs) {
        xmlHashFree(ids, nullptr);
        xmlHashFree(refs, nullptr);
        throw std::bad_alloc();
    }
    m_doc = doc;
    m_ids = doc->ids;
    m_refs = doc->refs;
    doc->ids = ids;
    doc->refs = refs;
}

void IdTables::BoundedKeys::End() noexcept
{
    if (!m_doc)
        return;
    xmlHashFree(static_cast<xmlHashTable*>(m_doc->ids), &FreeId);
    xmlHashFree(static_cast<xmlHashTable*>(m_doc->refs), &FreeRefs);
    m_doc->ids = m_ids;
    m_doc->refs = m_refs;
    m_doc = nullptr;
    m_ids = m_refs = nullptr;
}

void IdTables::StandIns::Put(xmlDoc* doc, std::string_view value)
{
    auto* table = static_cast<xmlHashTable*>(doc->ids);
    std::string key(value);
    if (!table || xmlHashLookup(table, Xml(key)))
        return; // libxml2 finds the entry there already
    if (m_table && m_table != table)
        Clear();
    m_table = table;
    m_put.reserve(m_put.size() + 1);
    auto* id = static_cast<xmlID*>(xmlMalloc(sizeof(xmlID)));
    if (!id)
        throw std::bad_alloc();
    std::memset(id, 0, sizeof(xmlID));
    id->doc = doc;
    id->value = xmlStrdup(Xml(key));
    if (!id->value || xmlHashAddEntry(table, Xml(key), id) != 0) {
        FreeId(id, nullptr);
        throw std::bad_alloc();
    }
    m_put.emplace_back(std::move(key), id); // reserved: cannot throw
}

void IdTables::StandIns::Clear() noexcept
{
    for (const auto& [key, id] : m_put)
        if (m_table && xmlHashLookup(m_table, Xml(key)) == id)
            xmlHashRemoveEntry(m_table, Xml(key), &FreeId);
    m_put.clear();
}

bool IdTables::Prepare(xmlDoc* doc)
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

template <typename Visit>
void IdTables::ForEachIdAttribute(xmlParserCtxt* ctxt, const xmlChar* localname, const xmlChar* prefix,
                                  const xmlChar* uri, int attributeCount, int defaulted, const xmlChar** attributes,
                                  Visit&& visit)
{
    xmlDoc* doc = ctxt->myDoc;
    if (!m_active || !doc || !doc->ids || !MayCarryIds(localname, prefix))
        return;
    const int given = (ctxt->loadsubset & XML_COMPLETE_ATTRS) ? attributeCount : attributeCount - defaulted;
    for (int i = 0; i < given; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        const xmlAttributeType type = TypeOf(doc, localname, uri ? prefix : nullptr, !uri && prefix ? prefix : nullptr,
                                             attribute[0], attribute[1], attribute[2]);
        if (type != XML_ATTRIBUTE_ID && type != XML_ATTRIBUTE_IDREF && type != XML_ATTRIBUTE_IDREFS)
            continue;
        const auto length = static_cast<std::size_t>(attribute[4] - attribute[3]);
        visit(type, attribute[0], std::string_view(reinterpret_cast<const char*>(attribute[3]), length));
    }
}

void IdTables::BeforeOwn(xmlParserCtxt* ctxt, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                         int attributeCount, int defaulted, const xmlChar** attributes)
{
    m_tagValueCount = 0;
    ++m_ownTags;
    bool longKeys = false;
    const std::uint64_t work = ExpansionWork(ctxt);
    ForEachIdAttribute(ctxt, localname, prefix, uri, attributeCount, defaulted, attributes,
                       [&](xmlAttributeType type, const xmlChar*, std::string_view value) {
                           if (value.empty())
                               return;
                           // The keys libxml2 will file the tag's values by,
                           // each copied once. A value written with
                           // references is looked up as libxml2 will expand
                           // it; one the check cannot expand is found after
                           // the tag.
                           if (m_tagValueCount == m_tagValues.size())
                               m_tagValues.emplace_back();
                           std::string& key = m_tagValues[m_tagValueCount].second;
                           if (value.find('&') == std::string_view::npos) {
                               if (value.size() >= kKeyBytes) {
                                   longKeys = true;
                                   return;
                               }
                               key.assign(value);
                           } else if (ExpandedQuietly(ctxt->myDoc, value, key, work) != Expansion::Expanded) {
                               // It may be too long a key for libxml2, expanded.
                               longKeys = true;
                               key.clear();
                               return;
                           } else if (key.empty()) {
                               return;
                           }
                           m_tagValues[m_tagValueCount++].first = type == XML_ATTRIBUTE_ID;
                       });
    if (longKeys)
        m_boundedKeys.Begin(ctxt->myDoc);
    for (std::size_t i = 0; i < m_tagValueCount; ++i) {
        const auto& [id, key] = m_tagValues[i];
        if (id && m_ids.Contains(key))
            m_tagStandIns.Put(ctxt->myDoc, key);
    }
}

void IdTables::BeforeEntity(xmlParserCtxt* ctxt, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                            int attributeCount, int defaulted, const xmlChar** attributes)
{
    ForEachIdAttribute(ctxt, localname, prefix, uri, attributeCount, defaulted, attributes,
                       [&](xmlAttributeType type, const xmlChar* name, std::string_view value) {
                           m_entityRead = true;
                           if (type != XML_ATTRIBUTE_ID) {
                               // Kept by libxml2 without its attribute: what it was.
                               m_entityRefKinds[std::string(Text(name)) + '\0' + std::string(value)].push_back(
                                   type == XML_ATTRIBUTE_IDREFS);
                               return;
                           }
                           // libxml2 reads a value with references as written: no ID the check holds.
                           if (!value.empty() && value.find('&') == std::string_view::npos && m_ids.Contains(value))
                               m_entityStandIns.Put(ctxt->myDoc, value);
                       });
}

IdTables::After IdTables::TakeId(std::string_view value, std::string& duplicate)
{
    switch (m_ids.Add(value, Room(m_refs))) {
    case IdValueSet::Added::New:
        m_refs.Remove(value);
        return After::Kept;
    case IdValueSet::Added::Present:
        duplicate = value;
        return After::Duplicate;
    case IdValueSet::Added::OverBound:
        break;
    }
    return After::OverBound;
}

IdTables::After IdTables::Wait(std::string_view value)
{
    // libxml2 splits a value it keeps by name at blanks, IDREF or IDREFS.
    for (const std::string& name : Names(value))
        if (!m_ids.Contains(name) && m_refs.Add(name, Room(m_ids)) == IdValueSet::Added::OverBound)
            return After::OverBound;
    return After::Kept;
}

IdTables::After IdTables::AfterOwn(xmlDoc* doc, std::string& duplicate)
{
    m_tagStandIns.Clear(); // the document's table must never free one
    // The document's tables back once the tag's entries moved out of the
    // ones that bound their keys.
    struct Back {
        BoundedKeys& keys;
        ~Back() { keys.End(); }
    } back{m_boundedKeys};
    if (!m_active || !doc || !doc->ids || !doc->refs)
        return After::Kept;
    auto* ids = static_cast<xmlHashTable*>(doc->ids);
    auto* refs = static_cast<xmlHashTable*>(doc->refs);
    After result = After::Kept;
    // Looked up by the values seen before the tag; between tags the tables
    // are empty, so that any other entry is the tag's too.
    for (std::size_t i = 0; i < m_tagValueCount; ++i) {
        const auto& [id, value] = m_tagValues[i];
        xmlHashTable* table = id ? ids : refs;
        if (!xmlHashLookup(table, Xml(value)))
            continue;
        xmlHashRemoveEntry(table, Xml(value), id ? &FreeId : &FreeRefs);
        if (result == After::Kept)
            result = id ? TakeId(value, duplicate) : Wait(value);
    }
    m_tagValueCount = 0;
    if (xmlHashSize(ids) <= 0 && xmlHashSize(refs) <= 0)
        return result;
    for (const std::string& value : Keys(ids)) {
        xmlHashRemoveEntry(ids, Xml(value), &FreeId);
        if (result == After::Kept)
            result = TakeId(value, duplicate);
    }
    for (const std::string& value : Keys(refs)) {
        xmlHashRemoveEntry(refs, Xml(value), &FreeRefs);
        if (result == After::Kept)
            result = Wait(value);
    }
    return result;
}

IdTables::After IdTables::InDocument(xmlDoc* doc, std::string& duplicate)
{
    if (!m_entityRead)
        return After::Kept;
    m_entityRead = false;
    m_entityStandIns.Clear();
    if (!m_active || !doc || !doc->ids || !doc->refs)
        return After::Kept;
    auto* ids = static_cast<xmlHashTable*>(doc->ids);
    auto* refs = static_cast<xmlHashTable*>(doc->refs);
    After result = After::Kept;
    for (const std::string& value : Keys(ids)) {
        xmlHashRemoveEntry(ids, Xml(value), &FreeId);
        if (result == After::Kept)
            result = TakeId(value, duplicate);
    }
    // Its references keep their names and lines, not their attributes: the
    // kind is the one the text's tag gave, each list in the order read.
    for (const std::string& value : Keys(refs)) {
        std::vector<EntityRef> kept;
        Gathering<std::vector<EntityRef>> walk{kept};
        auto* list = static_cast<xmlList*>(xmlHashLookup(refs, Xml(value)));
        xmlListWalk(
            list,
            [](const void* data, void* user) {
                const auto* ref = static_cast<const xmlRef*>(data);
                auto* walk = static_cast<Gathering<std::vector<EntityRef>>*>(user);
                if (ref)
                    walk->Add([ref](std::vector<EntityRef>& kept) {
                        kept.push_back({Text(ref->value), ref->attr ? Text(ref->attr->name) : Text(ref->name),
                                        ref->lineno, ref->attr && ref->attr->atype == XML_ATTRIBUTE_IDREFS});
                    });
                return walk->outOfMemory ? 0 : 1;
            },
            &walk);
        walk.Done();
        xmlHashRemoveEntry(refs, Xml(value), &FreeRefs);
        for (EntityRef& ref : kept) {
            const auto kind = m_entityRefKinds.find(ref.attribute + '\0' + ref.value);
            if (kind != m_entityRefKinds.end() && !kind->second.empty()) {
                ref.several = kind->second.front();
                kind->second.pop_front();
            }
            ref.tagsBefore = m_ownTags;
            bool known = true;
            for (const std::string& name : Names(ref.value))
                known = known && m_ids.Contains(name);
            if (!known)
                m_entityRefs.push_back(std::move(ref));
        }
    }
    m_entityRefKinds.clear();
    return result;
}

std::string IdTables::UnknownRef() const
{
    std::string unknown;
    m_refs.ForEach([&](std::string_view value) {
        if (unknown.empty() && !m_ids.Contains(value))
            unknown = value;
    });
    return unknown;
}

std::optional<UnknownIdRef> IdTables::UnknownEntityRef() const
{
    for (const EntityRef& ref : m_entityRefs)
        for (const std::string& name : Names(ref.value))
            if (!m_ids.Contains(name))
                return UnknownIdRef{ref.line,
                                    AsLibxml2Tells(std::string(ref.several ? "IDREFS" : "IDREF") + " attribute " +
                                                   ref.attribute + " references an unknown ID \"" + name + "\""),
                                    ref.tagsBefore};
    return std::nullopt;
}

// Whether the element may carry one: most elements of a file carry none,
// and cost no look at their attributes. Remembered by the parser's name
// pointers.
bool IdTables::MayCarryIds(const xmlChar* localname, const xmlChar* prefix)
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

// The declared type of an attribute as libxml2's validation finds it. The
// parser's names come from its dictionary, one pointer per name: a type is
// remembered by them. An element whose prefix is bound to no namespace is
// named with it (unbound).
xmlAttributeType IdTables::TypeOf(xmlDoc* doc, const xmlChar* element, const xmlChar* elementPrefix,
                                  const xmlChar* unbound, const xmlChar* name, const xmlChar* prefix,
                                  const xmlChar* uri)
{
    if (unbound || (prefix && !uri)) {
        std::string elementName = unbound ? std::string(Text(unbound)) + ":" + Text(element) : Text(element);
        std::string attributeName = prefix && !uri ? std::string(Text(prefix)) + ":" + Text(name) : Text(name);
        const xmlAttribute* declaration = AttributeDeclarationOf(doc, elementPrefix, Xml(elementName),
                                                                 prefix && !uri ? nullptr : prefix, Xml(attributeName));
        return declaration ? declaration->atype : XML_ATTRIBUTE_CDATA;
    }
    std::size_t hash = std::hash<const void*>()(element) * 31 + std::hash<const void*>()(elementPrefix);
    hash = (hash * 31 + std::hash<const void*>()(name)) * 31 + std::hash<const void*>()(prefix);
    hash ^= hash >> 17;
    Remembered& slot = m_remembered[hash % kRemembered];
    if (!slot.known || slot.element != element || slot.elementPrefix != elementPrefix || slot.name != name ||
        slot.prefix != prefix) {
        const xmlAttribute* declaration = AttributeDeclarationOf(doc, elementPrefix, element, prefix, name);
        slot = {element, elementPrefix, name, prefix, declaration ? declaration->atype : XML_ATTRIBUTE_CDATA, true};
    }
    return slot.type;
}

} // namespace tarnwick
