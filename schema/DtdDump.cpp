// The model dump: a readable listing of every declaration, sorted by name.

#include "schema/Dtd.h"

#include "core/XmlText.h"
#include "schema/PadRight.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace tarnwick {

namespace {

// Lists the stored objects in byte order of their map keys; the pointers stay owned by the map.
template <class T>
std::vector<const T*> SortedByName(const CDTD::Map<T>& map)
{
    std::vector<std::pair<std::string_view, const T*>> entries;
    entries.reserve(map.size());
    for (const auto& [name, object] : map)
        entries.emplace_back(name, object.get());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const T*> sorted;
    sorted.reserve(entries.size());
    for (const auto& entry : entries)
        sorted.push_back(entry.second);
    return sorted;
}

// Writes a title, then a heading with a 30-wide Name column and a 10-wide Type column, each
// followed by one blank, then the third column.
void WriteHeader(std::ostream& log, std::string_view title, std::string_view third, std::string_view thirdRule)
{
    log << '\n' << title << '\n';
    log << PadRight("Name", 30) << ' ' << PadRight("Type", 10) << ' ' << third << '\n';
    log << PadRight("----", 30) << ' ' << PadRight("----", 10) << ' ' << thirdRule << '\n';
}

// Both prefixes are eleven characters long, like 'internal   ' and the content labels, so the
// values line up; the public form shows the system literal only when it is not empty.
std::string ExternalId(bool isPublic, const std::string& publicId, const std::string& system)
{
    if (isPublic) {
        std::string text = "PUBLIC     " + QuoteValue(publicId);
        if (!system.empty())
            text += ' ' + QuoteValue(system);
        return text;
    }
    return "SYSTEM     " + QuoteValue(system);
}

// Writes nothing, not even a heading, for an empty map. An internal entity takes two lines: its
// literal, then its replacement text beneath it.
void WriteEntities(std::ostream& log, std::string_view title, const CDTD::Map<CEntity>& entities)
{
    if (entities.empty())
        return;
    WriteHeader(log, title, "Value", "-----");
    for (const CEntity* entity : SortedByName(entities)) {
        log << PadRight(entity->name, 30) << ' ';
        if (entity->external) {
            log << ExternalId(entity->isPublic, entity->publicId, entity->system);
            if (entity->unparsed && !entity->parameter)
                log << " (NDATA: " << entity->notation << ')';
            log << '\n';
        } else {
            log << "internal   " << QuoteValue(EscapeControlChars(entity->literal)) << '\n';
            // 30 columns for the name, 1 blank and 11 for the type put the value at column 42,
            // which the 41 padded blanks plus one reach.
            log << PadRight("", 41) << ' ' << QuoteValue(EscapeControlChars(entity->replacementText)) << '\n';
        }
    }
}

// Mixed content lists its declared child names in order between '(#PCDATA' and ')*'; a kind with
// no case gives empty text.
std::string ElementContents(const CElement& element)
{
    switch (element.GetKind()) {
    case kContentAny: return "ANY";
    case kContentEmpty: return "EMPTY";
    case kContentText: return "text       (#PCDATA)";
    case kContentElements: {
        std::string text = "elements   ";
        if (const CContentNode* model = element.GetContentModel())
            model->Write(text);
        return text;
    }
    case kContentMixed: {
        std::string text = "mixed      (#PCDATA";
        for (const std::string& child : element.GetDeclaredChildNames())
            text += '|' + child;
        return text + ")*";
    }
    default: return {};
    }
}

} // namespace

// Sections come in a fixed order: notations, general entities, parameter entities, elements, the
// document element and attribute lists. Only the document element line is written even when there
// is nothing to show; attribute list rows come from each list's own Dump.
void CDTD::Dump(std::ostream* log) const
{
    if (!log)
        return;
    std::ostream& out = *log;

    if (!m_notations.empty()) {
        WriteHeader(out, "NOTATIONS:", "Value", "-----");
        for (const CNotation* notation : SortedByName(m_notations))
            out << PadRight(notation->name, 30) << ' ' << ExternalId(notation->isPublic, notation->publicId, notation->system) << '\n';
    }
    WriteEntities(out, "GENERAL ENTITIES:", m_generalEntities);
    WriteEntities(out, "PARAMETER ENTITIES:", m_parameterEntities);

    if (!m_elements.empty()) {
        WriteHeader(out, "ELEMENTS:", "Contents", "--------");
        for (const CElement* element : SortedByName(m_elements))
            out << PadRight(element->GetName(), 30) << ' ' << ElementContents(*element) << '\n';
    }

    if (m_documentElement.empty())
        out << "\nNo document element.\n";
    else
        out << "\nDOCUMENT ELEMENT: " << m_documentElement << '\n';

    if (!m_attLists.empty()) {
        out << "\nATTRIBUTE LISTS:\n";
        out << PadRight("Element", 30) << ' ' << PadRight("Name", 30) << ' ' << PadRight("Type", 10) << " Default\n";
        out << PadRight("-------", 30) << ' ' << PadRight("----", 30) << ' ' << PadRight("----", 10) << " -------\n";
        for (const CAttList* list : SortedByName(m_attLists))
            list->Dump(&out);
    }
}

// Collects Dump's output in a string stream.
std::string CDTD::DumpText() const
{
    std::ostringstream text;
    Dump(&text);
    return text.str();
}

} // namespace tarnwick
