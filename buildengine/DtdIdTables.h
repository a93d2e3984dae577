#pragma once
// The IDs and IDREF values a check against a DTD keeps for its document, in
// tables of its own rather than libxml2's.
//
// libxml2's ID table puts every value into the parser's dictionary, which
// is bounded: past some millions of IDs it takes no more, and libxml2 then
// tells a value the file holds once as "already defined". Its hash also
// stops growing past a size, so that its chains lengthen with the file.
// libxml2 still validates each attribute and tells a duplicate where the
// whole-file check tells it, in that check's words: the document's tables
// are made without the dictionary and hold only what libxml2 put in them
// since the check last emptied them. A value the check holds already gets a
// stand-in there before libxml2 reads it; stand-ins are genuine entries of
// libxml2's kind, and leave with the tag (or the entity's text) that put
// them, whatever ends it.
//
// The document's own start tags are read by the check before libxml2 reads
// them, their values expanded by the check itself, silently, where they hold
// references. libxml2 checks the elements of an entity's text only once the
// whole text is read, and reads their values as written: the check reads
// nothing of them but their plain IDs, and takes what libxml2 kept of them
// once the document's parse goes on.
//
// libxml2 files an ID or IDREF value under a key of the parser's
// dictionary, which takes no key of kKeyBytes or more: such a value is
// refused where it comes, as "ID ... already defined" or as a reference list
// that could not be inserted. For a start tag with a value that may be one of
// those, libxml2 is handed tables whose keys pass such a dictionary of the
// tag's own, and tells the refusal itself, in its words and order.

#include "buildengine/DtdContentErrors.h"
#include "buildengine/IdValueSet.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

// The length from which libxml2's dictionary refuses a key (without
// XML_PARSE_HUGE, as the check parses).
inline constexpr std::size_t kKeyBytes = XML_MAX_DICTIONARY_LIMIT;

class IdTables {
public:
    explicit IdTables(std::uint64_t maxBytes) : m_maxBytes(maxBytes) {}
    ~IdTables() { m_entityStandIns.Clear(); }
    IdTables(const IdTables&) = delete;
    IdTables& operator=(const IdTables&) = delete;

    enum class After { Kept, OverBound, Duplicate };

    // Before the first element (the DTD read): the document's tables made
    // anew when the DTD declares attributes of those types. False when
    // they cannot be made; throws std::bad_alloc when the DTD's
    // declarations cannot be looked through.
    bool Prepare(xmlDoc* doc);
    bool Prepared() const { return m_prepared; }

    // The stand-ins put for one start tag of the document, and the tables
    // that refuse long keys, if it was given them: gone when this leaves its
    // scope, however the tag ended.
    class TagScope {
    public:
        explicit TagScope(IdTables& tables) : m_tables(tables) {}
        ~TagScope()
        {
            m_tables.m_tagStandIns.Clear();
            m_tables.m_boundedKeys.End();
        }
        TagScope(const TagScope&) = delete;
        TagScope& operator=(const TagScope&) = delete;

    private:
        IdTables& m_tables;
    };

    // Before libxml2 handles a start tag of the document (parsed with ctxt).
    // Throws std::bad_alloc when a stand-in cannot be made.
    void BeforeOwn(xmlParserCtxt* ctxt, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                   int attributeCount, int defaulted, const xmlChar** attributes);
    // After libxml2 handled it: what it put in the document's tables moved
    // into the check's. Duplicate: a value the check held already that
    // libxml2 was not shown (one whose references the check could not
    // expand), put in duplicate.
    After AfterOwn(xmlDoc* doc, std::string& duplicate);

    // A start tag of an entity's text, parsed with ctxt, which libxml2 checks
    // once the whole text is read. Throws std::bad_alloc as BeforeOwn.
    void BeforeEntity(xmlParserCtxt* ctxt, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                      int attributeCount, int defaulted, const xmlChar** attributes);
    // The document's parse goes on (or ends): an entity's text read since
    // is checked, its stand-ins go, and what libxml2 kept of it moves into
    // the check's tables.
    After InDocument(xmlDoc* doc, std::string& duplicate);
    // The stand-ins of an entity's text let go, where nothing more is told.
    void Release() noexcept { m_entityStandIns.Clear(); }

    // The first value an IDREF or IDREFS attribute of the document gave
    // that names no ID; empty when there is none.
    std::string UnknownRef() const;
    // The same among the elements of entities' texts, told as the
    // whole-file check tells them: one of the first text read that holds
    // one, with the document's start tags read before that text.
    std::optional<UnknownIdRef> UnknownEntityRef() const;
    const IdValueSet& Ids() const { return m_ids; }
    // The IDREF values that wait for their IDs.
    const IdValueSet& Waiting() const { return m_refs; }
    std::uint64_t MaxBytes() const { return m_maxBytes; }

private:
    // The document's ID and IDREF tables swapped, for one start tag, for
    // tables whose keys go through a dictionary of their own, bounded as the
    // parser's is; End puts the document's back and frees what the tag left.
    class BoundedKeys {
    public:
        BoundedKeys() = default;
        ~BoundedKeys() { End(); }
        BoundedKeys(const BoundedKeys&) = delete;
        BoundedKeys& operator=(const BoundedKeys&) = delete;
        // Throws std::bad_alloc when the tables cannot be made.
        void Begin(xmlDoc* doc);
        void End() noexcept;

    private:
        xmlDoc* m_doc = nullptr;
        void* m_ids = nullptr; // the document's own, set aside
        void* m_refs = nullptr;
    };
    // Entries of libxml2's ID table made by the check, each an xmlID as
    // libxml2 makes them (it could free one itself), taken out again by Clear.
    class StandIns {
    public:
        StandIns() = default;
        ~StandIns() { Clear(); }
        StandIns(const StandIns&) = delete;
        StandIns& operator=(const StandIns&) = delete;
        // Puts one for value unless the table has an entry for it.
        // Throws std::bad_alloc when it cannot be made.
        void Put(xmlDoc* doc, std::string_view value);
        void Clear() noexcept;

    private:
        xmlHashTable* m_table = nullptr;
        std::vector<std::pair<std::string, void*>> m_put;
    };
    struct EntityRef {
        std::string value;
        std::string attribute;
        long line = 0;
        bool several = false;
        std::uint64_t tagsBefore = 0; // the document's start tags read before the text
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

    // Calls visit(type, name, value) for each attribute the start tag gives
    // of type ID, IDREF or IDREFS.
    template <typename Visit>
    void ForEachIdAttribute(xmlParserCtxt* ctxt, const xmlChar* localname, const xmlChar* prefix,
                            const xmlChar* uri, int attributeCount, int defaulted, const xmlChar** attributes,
                            Visit&& visit);
    bool MayCarryIds(const xmlChar* localname, const xmlChar* prefix);
    xmlAttributeType TypeOf(xmlDoc* doc, const xmlChar* element, const xmlChar* elementPrefix,
                            const xmlChar* unbound, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri);
    std::uint64_t Room(const IdValueSet& other) const
    {
        return other.Bytes() < m_maxBytes ? m_maxBytes - other.Bytes() : 0;
    }
    // An ID libxml2 kept, into the check's table; a reference it names no
    // longer waits.
    After TakeId(std::string_view value, std::string& duplicate);
    After Wait(std::string_view value);

    std::uint64_t m_maxBytes;
    bool m_prepared = false;
    bool m_active = false;
    bool m_entityRead = false; // an element of an entity's text since the document's parse last went on
    IdValueSet m_ids;
    IdValueSet m_refs; // names of IDREF and IDREFS values not yet among the IDs
    std::vector<EntityRef> m_entityRefs;
    // By attribute name and value, in the order read: IDREFS (true) or
    // IDREF. One name may be either, on two elements.
    std::map<std::string, std::deque<bool>> m_entityRefKinds;
    std::uint64_t m_ownTags = 0; // the document's start tags read
    std::vector<std::pair<bool, std::string>> m_tagValues; // of the start tag: ID (true) or not, reused
    std::size_t m_tagValueCount = 0;
    BoundedKeys m_boundedKeys; // declared before the stand-ins that may be put in its tables
    StandIns m_tagStandIns;
    StandIns m_entityStandIns;
    std::vector<Remembered> m_remembered = std::vector<Remembered>(kRemembered);
    std::set<std::string> m_idElements; // the elements the DTD declares such attributes for
    std::vector<ElementSlot> m_elementSlots = std::vector<ElementSlot>(kRemembered);
};

// An attribute value written with references, expanded as libxml2 expands
// the value of a start tag of the document, its blanks collapsed as in any
// value that is not CDATA as it comes, into text; nothing is told and no
// state of libxml2's is touched.
enum class Expansion {
    Expanded,
    // Its collapsed text reached kKeyBytes: no key libxml2 keeps. The
    // expansion stops there (text holds what it reached).
    TooLong,
    // It cannot be so expanded (an entity undeclared or external, one that
    // holds "<", a reference to no character, references nested too deep,
    // more than work bytes expanded or references followed): libxml2 then
    // tells, or not, on its own.
    NotExpanded,
};
Expansion ExpandedQuietly(const xmlDoc* doc, std::string_view value, std::string& text, std::uint64_t work);

} // namespace tarnwick
