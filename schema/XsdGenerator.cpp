#include "schema/XsdGenerator.h"

#include "core/XmlDocument.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementPaths.h"
#include "schema/ElementTree.h"
#include "schema/XsdTypes.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr const char* kProgressText = "Generating schema";

// Names in the schema cannot hold a namespace prefix of the output's own.
std::string WrittenName(std::string_view name)
{
    std::string written(name);
    std::replace(written.begin(), written.end(), ':', '_');
    return written;
}

int CountItems(const CElementTreeItem& root)
{
    int count = 0;
    std::vector<const CElementTreeItem*> pending{&root};
    while (!pending.empty()) {
        const CElementTreeItem* item = pending.back();
        pending.pop_back();
        ++count;
        for (const auto& child : item->GetChildren())
            pending.push_back(child.get());
    }
    return count;
}

// The writer leaves out an element's tags when its text is empty and
// suppressed and every attribute is suppressed too; its children are then
// written into its parent.
bool MayLoseTags(const CElementTreeItem& item)
{
    const CElementNode& node = item.GetNode();
    const CDatum* text = node.FindTextDatum();
    if (!text || !text->GetSuppressIfEmpty() || item.GetChildCount() == 0)
        return false;
    return std::all_of(node.GetDatums().begin(), node.GetDatums().end(),
                       [](const auto& datum) { return !datum->IsAttribute() || datum->GetSuppressIfEmpty(); });
}

// The elements that can stand directly in the item's element, in tree order:
// its children and, for a child that may lose its tags, that child's own.
void CollectContent(const CElementTreeItem& item, std::vector<const CElementTreeItem*>& out)
{
    std::vector<std::pair<const CElementTreeItem*, int>> pending{{&item, 0}};
    while (!pending.empty()) {
        auto& [parent, next] = pending.back();
        if (next >= parent->GetChildCount()) {
            pending.pop_back();
            continue;
        }
        const CElementTreeItem* child = parent->GetChild(next++);
        out.push_back(child);
        if (MayLoseTags(*child))
            pending.emplace_back(child, 0);
    }
}

// A sequence of the children in tree order takes the writer's output unless a
// written name repeats or a child may leave its own children here.
bool IsIrregular(const CElementTreeItem& item, const std::vector<const CElementTreeItem*>& content)
{
    if (content.size() != static_cast<size_t>(item.GetChildCount()))
        return true;
    std::vector<std::string> names;
    for (const CElementTreeItem* entry : content)
        names.push_back(WrittenName(entry->GetNode().GetName()));
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// Ends the status bar's progress mode however the run ends.
class ProgressScope {
public:
    ProgressScope(const CXsdProgress& progress, int range) : m_progress(progress)
    {
        if (m_progress.begin)
            m_progress.begin(range, kProgressText);
    }
    ~ProgressScope()
    {
        if (m_progress.end)
            m_progress.end();
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    const CXsdProgress& m_progress;
};

} // namespace

CXsdGenerator::CXsdGenerator(const CElementTree& tree, const CReportDB* fields, CXsdProgress progress)
    : m_tree(tree), m_fields(fields), m_progress(std::move(progress))
{
}

bool CXsdGenerator::GenerateSchema(const std::string& path)
{
    CXMLDocumentBase document;
    if (!Build(document))
        return false;
    XmlNodeOwner none;
    return document.SaveDocument(path, none);
}

bool CXsdGenerator::Build(CXMLDocumentBase& document)
{
    m_root = m_tree.GetRootItem();
    if (!m_root || !document.CreateDocument())
        return false;
    m_document = &document;
    // No processing instruction "xml": the serializer writes the declaration,
    // and such an instruction would give the file a second one. The schema
    // element, made in its namespace, carries the namespace's declaration.
    document.SetNamespace("xsd:", kXsdNamespace);
    Node* schema = nullptr;
    if (!document.GetOrAddChild("xsd:schema", nullptr, &schema, true))
        return false;
    m_schema = schema;
    m_typeNames.clear();
    m_anyContentType.clear();
    m_elementCount = 0;
    m_itemCount = CountItems(*m_root);
    const ProgressScope progress(m_progress, m_itemCount);
    const bool built = WriteSchemaElement(*m_root, schema, false);
    m_document = nullptr;
    m_schema = nullptr;
    return built;
}

CXsdGenerator::Node* CXsdGenerator::AddElement(Node* parent, const char* name)
{
    return m_document->AppendChildTo(parent, m_document->CreateElement(name));
}

std::string CXsdGenerator::MakeTypeName(const std::string& writtenName)
{
    std::string name = writtenName + "Type";
    MakeUniqueName(name, m_typeNames, false);
    return name;
}

void CXsdGenerator::GiveBackTypeName(const std::string& name)
{
    const auto it = std::find(m_typeNames.begin(), m_typeNames.end(), name);
    if (it != m_typeNames.end())
        m_typeNames.erase(it);
}

bool CXsdGenerator::WriteSchemaElement(const CElementTreeItem& item, Node* parent, bool inChoice)
{
    CXMLDocumentBase& doc = *m_document;
    const CElementNode& node = item.GetNode();
    const bool isRoot = &item == m_root;
    Node* element = AddElement(parent, "xsd:element");
    if (!element)
        return false;
    ++m_elementCount;
    const std::string written = WrittenName(node.GetName());
    if (!doc.SetAttribute("name", written, element))
        return false;

    // In a repeating choice the choice gives the bounds.
    if (!isRoot && !inChoice && node.GetTriggerMode() != kTriggerOnce) {
        if (!doc.SetAttribute("minOccurs", "0", element) || !doc.SetAttribute("maxOccurs", "unbounded", element))
            return false;
    }

    bool done = false;
    if (node.GetDatumCount() == 0 && item.GetChildCount() == 0) {
        if (!doc.SetAttribute("type", "xsd:anyType", element))
            return false;
        done = true;
    }
    if (!done && !isRoot && node.GetDatumCount() > 0) {
        const CDatum* text = node.FindTextDatum();
        if (text && text->GetSuppressIfEmpty() && !inChoice && !doc.SetAttribute("minOccurs", "0", element))
            return false;
        if (text && node.GetDatumCount() == 1 && item.GetChildCount() == 0) {
            if (!doc.SetAttribute("type", GetXsdTypeName(text), element))
                return false;
            done = true;
        }
    }
    if (!done) {
        const std::string typeName = MakeTypeName(written);
        if (!doc.SetAttribute("type", typeName, element))
            return false;
        Node* complexType = AddElement(m_schema, "xsd:complexType");
        if (!complexType || !doc.SetAttribute("name", typeName, complexType))
            return false;
        if (!WriteComplexType(item, complexType))
            return false;
        std::string found;
        if (FindEqualComplexType(complexType, typeName, found)) {
            GiveBackTypeName(typeName);
            if (!doc.SetAttribute("type", found, element) || !doc.RemoveChild(m_schema, complexType))
                return false;
        }
    }

    if (isRoot)
        return true;
    // Children an element may leave in its parent are declared twice: the
    // position stays within the range.
    if (m_progress.position)
        m_progress.position(std::min(m_elementCount, m_itemCount));
    return true;
}

bool CXsdGenerator::WriteComplexType(const CElementTreeItem& item, Node* complexType)
{
    bool wroteChildren = false;
    if (!WriteChildren(item, complexType, wroteChildren))
        return false;
    if (item.GetNode().GetDatumCount() == 0)
        return true;
    if (wroteChildren)
        return WriteAttributes(item, complexType);
    Node* simpleContent = AddElement(complexType, "xsd:simpleContent");
    Node* extension = simpleContent ? AddElement(simpleContent, "xsd:extension") : nullptr;
    if (!extension || !m_document->SetAttribute("base", GetXsdTypeName(item.GetNode().FindTextDatum()), extension))
        return false;
    return WriteAttributes(item, extension);
}

bool CXsdGenerator::WriteChildren(const CElementTreeItem& item, Node* complexType, bool& wroteChildren)
{
    wroteChildren = item.GetChildCount() > 0;
    if (!wroteChildren)
        return true;
    std::vector<const CElementTreeItem*> content;
    CollectContent(item, content);
    if (!IsIrregular(item, content)) {
        Node* sequence = AddElement(complexType, "xsd:sequence");
        if (!sequence)
            return false;
        for (const auto& child : item.GetChildren()) {
            if (!WriteSchemaElement(*child, sequence, false))
                return false;
        }
        return true;
    }

    // Names repeat, or an element may leave its children here: the writer
    // puts them in tree order, which one repeating choice of the names takes.
    Node* choice = AddElement(complexType, "xsd:choice");
    if (!choice || !m_document->SetAttribute("minOccurs", "0", choice) ||
        !m_document->SetAttribute("maxOccurs", "unbounded", choice))
        return false;
    std::vector<std::string> names;
    for (const CElementTreeItem* entry : content) {
        const std::string name = WrittenName(entry->GetNode().GetName());
        if (std::find(names.begin(), names.end(), name) != names.end())
            continue;
        names.push_back(name);
        std::vector<const CElementTreeItem*> members;
        for (const CElementTreeItem* other : content) {
            if (WrittenName(other->GetNode().GetName()) == name)
                members.push_back(other);
        }
        if (!WriteChoiceGroup(members, choice))
            return false;
    }
    return true;
}

bool CXsdGenerator::WriteChoiceGroup(const std::vector<const CElementTreeItem*>& members, Node* choice)
{
    CXMLDocumentBase& doc = *m_document;
    std::vector<Node*> declarations;
    for (const CElementTreeItem* member : members) {
        if (!WriteSchemaElement(*member, choice, true))
            return false;
        declarations.push_back(choice->last);
    }
    if (declarations.size() < 2)
        return true;
    // One declaration per name: same-named siblings of one content model must
    // share a type. Alike ones keep theirs; texts of differing simple types
    // are strings; anything else takes any content.
    std::vector<std::string> types;
    for (Node* declaration : declarations) {
        std::string type;
        if (!doc.GetAttribute(declaration, "type", type))
            return false;
        types.push_back(type);
    }
    std::string shared = types.front();
    const bool alike = std::all_of(types.begin(), types.end(), [&](const std::string& t) { return t == shared; });
    if (!alike) {
        const bool simple = std::all_of(types.begin(), types.end(), [](const std::string& t) {
            return t.rfind("xsd:", 0) == 0;
        });
        if (simple)
            shared = "xsd:string";
        else if (!AnyContentType(shared))
            return false;
        if (!doc.SetAttribute("type", shared, declarations.front()))
            return false;
    }
    for (size_t i = 1; i < declarations.size(); ++i) {
        if (!doc.RemoveChild(choice, declarations[i]))
            return false;
    }
    return true;
}

bool CXsdGenerator::AnyContentType(std::string& name)
{
    if (m_anyContentType.empty()) {
        // Mixed content, any elements and any attributes, none of them checked.
        const std::string typeName = MakeTypeName("anyContent");
        CXMLDocumentBase& doc = *m_document;
        Node* type = AddElement(m_schema, "xsd:complexType");
        Node* sequence = type ? AddElement(type, "xsd:sequence") : nullptr;
        Node* any = sequence ? AddElement(sequence, "xsd:any") : nullptr;
        Node* anyAttribute = any ? AddElement(type, "xsd:anyAttribute") : nullptr;
        if (!anyAttribute || !doc.SetAttribute("name", typeName, type) || !doc.SetAttribute("mixed", "true", type) ||
            !doc.SetAttribute("processContents", "skip", any) || !doc.SetAttribute("minOccurs", "0", any) ||
            !doc.SetAttribute("maxOccurs", "unbounded", any) ||
            !doc.SetAttribute("processContents", "skip", anyAttribute))
            return false;
        m_anyContentType = typeName;
    }
    name = m_anyContentType;
    return true;
}

bool CXsdGenerator::WriteAttributes(const CElementTreeItem& item, Node* container)
{
    CXMLDocumentBase& doc = *m_document;
    // An attribute is declared once per written name; names that meet with
    // differing types take any text.
    std::vector<std::pair<std::string, Node*>> declared;
    for (const auto& datum : item.GetNode().GetDatums()) {
        if (!datum->IsAttribute())
            continue;
        const std::string name = WrittenName(datum->GetName());
        const std::string type = GetXsdTypeName(datum.get());
        const auto earlier = std::find_if(declared.begin(), declared.end(),
                                          [&](const auto& entry) { return entry.first == name; });
        if (earlier != declared.end()) {
            std::string held;
            if (!doc.GetAttribute(earlier->second, "type", held))
                return false;
            if (held != type && !doc.SetAttribute("type", "xsd:string", earlier->second))
                return false;
            continue;
        }
        Node* attribute = AddElement(container, "xsd:attribute");
        if (!attribute || !doc.SetAttribute("name", name, attribute) || !doc.SetAttribute("type", type, attribute))
            return false;
        declared.emplace_back(name, attribute);
    }
    return true;
}

bool CXsdGenerator::FindEqualComplexType(Node* complexType, const std::string& ownName, std::string& found)
{
    found.clear();
    for (Node* child = m_schema->children; child; child = child->next) {
        if (child == complexType || child->type != XML_ELEMENT_NODE || XmlNodeName(child) != "xsd:complexType")
            continue;
        std::string name;
        if (!m_document->GetAttribute(child, "name", name))
            return false;
        if (name != ownName && m_document->ComplexTypesEqual(child, complexType)) {
            found = name;
            return true;
        }
    }
    return false;
}

std::string CXsdGenerator::GetXsdTypeName(const CDatum* datum) const
{
    if (!datum)
        return "xsd:string";
    if (IsXsdTypeName(datum->GetDatatype()))
        return "xsd:" + datum->GetDatatype();
    const CTableField* field = (m_fields && !datum->IsFixed()) ? m_fields->FindField(datum->GetFieldName()) : nullptr;
    if (field && field->GetType() == kFieldNumeric)
        return field->GetDecimals() > 0 ? "xsd:double" : "xsd:integer";
    if (field && field->GetType() == kFieldDate)
        return "xsd:date";
    return "xsd:string";
}

bool GenerateSchema(const CElementTree& tree, const CReportDB* fields, const std::string& path, CXsdProgress progress)
{
    CXsdGenerator generator(tree, fields, std::move(progress));
    return generator.GenerateSchema(path);
}

} // namespace tarnwick
