#include "schema/XsdGenerator.h"

#include "core/XmlDocument.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementTree.h"
#include "schema/XsdTypes.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <charconv>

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

// The built-in types whose values include the empty string: a blank value
// of these needs no union.
bool TakesEmptyText(std::string_view type)
{
    static constexpr std::string_view kTypes[] = {"xsd:string", "xsd:normalizedString", "xsd:token",
                                                  "xsd:anyURI", "xsd:hexBinary",        "xsd:base64Binary",
                                                  "xsd:anySimpleType"};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// Whether the writer can write the data item's value as empty text: a field's
// value can always be blank (and a template without records leaves it so); a
// fixed text only when it is empty. A suppressed blank attribute is left out;
// a suppressed blank text keeps its element's tags when an attribute is
// written (or the element is the root), and then stands empty between them.
bool MayBeWrittenBlank(const CDatum& datum, const CElementNode& node, bool isRoot)
{
    if (datum.IsFixed() && !datum.GetStaticValue().empty())
        return false;
    if (!datum.GetSuppressIfEmpty())
        return true;
    if (datum.IsAttribute())
        return false;
    return isRoot || std::any_of(node.GetDatums().begin(), node.GetDatums().end(),
                                 [](const auto& other) { return other->IsAttribute(); });
}

// What CXMLDocumentBase::ComplexTypesEqual compares of a complex type, as one
// text: types with the same text are alike. Empty for a type it never finds
// alike (neither a sequence nor simple content).
std::string ContentKey(const CXMLDocumentBase& doc, _xmlNode* complexType)
{
    constexpr char kField = '\x1f';
    constexpr char kEntry = '\x1e';
    auto childNamed = [](_xmlNode* parent, std::string_view name) -> _xmlNode* {
        for (_xmlNode* child = parent ? parent->children : nullptr; child; child = child->next)
            if (XmlNodeName(child) == name)
                return child;
        return nullptr;
    };
    auto appendChildren = [&](std::string& key, _xmlNode* parent, std::initializer_list<std::string_view> names) {
        for (_xmlNode* child = parent->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            for (std::string_view name : names) {
                std::string value;
                doc.GetAttribute(child, name, value);
                key.append(value) += kField;
            }
            key += kEntry;
        }
    };
    std::string key;
    if (_xmlNode* sequence = childNamed(complexType, "xsd:sequence")) {
        key = "S";
        appendChildren(key, sequence, {"name", "minOccurs", "maxOccurs", "type"});
        key += kEntry;
        appendChildren(key, complexType, {"name", "type"});
        return key;
    }
    _xmlNode* simpleContent = childNamed(complexType, "xsd:simpleContent");
    _xmlNode* extension = childNamed(simpleContent, "xsd:extension");
    if (!extension)
        return {};
    std::string base;
    doc.GetAttribute(extension, "base", base);
    key = "C" + base + kEntry;
    appendChildren(key, extension, {"name", "type"});
    return key;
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
    m_saveError.clear();
    CXMLDocumentBase document;
    if (!Build(document))
        return false;
    // Written here rather than by the document, so that a failed write keeps
    // the system's reason for the message.
    const std::string text = document.ToText();
    QSaveFile file(QString::fromStdString(path));
    if (file.open(QIODevice::WriteOnly) &&
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
        file.commit())
        return true;
    m_saveError = file.errorString().toStdString();
    file.cancelWriting();
    return false;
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
    m_nextNumber.clear();
    m_typesByContent.clear();
    m_blankableTypes.clear();
    m_anyContentType.clear();
    m_cancelled = false;
    m_elementCount = 0;
    m_itemCount = CountItems(*m_root);
    const ProgressScope progress(m_progress, m_itemCount);
    const bool built = WriteSchemaElement(*m_root, schema, false) && DropUnusedUnions();
    m_document = nullptr;
    m_schema = nullptr;
    return built;
}

CXsdGenerator::Node* CXsdGenerator::AddElement(Node* parent, const char* name)
{
    return m_document->AppendChildTo(parent, m_document->CreateElement(name));
}

// The base name when free, else the base followed by the first free number
// from 2 on. The search starts at the lowest number that may be free, so
// thousands of elements of one name do not each count up from 2.
std::string CXsdGenerator::MakeTypeName(const std::string& writtenName)
{
    const std::string base = writtenName + "Type";
    if (m_typeNames.insert(base).second)
        return base;
    int& next = m_nextNumber.try_emplace(base, 2).first->second;
    std::string name;
    for (;; ++next) {
        name = base + std::to_string(next);
        if (m_typeNames.insert(name).second)
            break;
    }
    ++next;
    return name;
}

void CXsdGenerator::GiveBackTypeName(const std::string& name, const std::string& writtenName)
{
    if (m_typeNames.erase(name) == 0)
        return;
    const std::string base = writtenName + "Type";
    if (name.size() <= base.size())
        return;
    int number = 0;
    const char* first = name.data() + base.size();
    if (std::from_chars(first, name.data() + name.size(), number).ec != std::errc())
        return;
    const auto next = m_nextNumber.find(base);
    if (next != m_nextNumber.end() && number < next->second)
        next->second = number;
}

bool CXsdGenerator::WriteSchemaElement(const CElementTreeItem& item, Node* parent, bool inChoice)
{
    if (m_progress.cancelled && m_progress.cancelled()) {
        m_cancelled = true;
        return false;
    }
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
            std::string type;
            if (!WrittenType(text, item, type) || !doc.SetAttribute("type", type, element))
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
            GiveBackTypeName(typeName, written);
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
    std::string base;
    if (!extension || !WrittenType(item.GetNode().FindTextDatum(), item, base) ||
        !m_document->SetAttribute("base", base, extension))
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
    // The names in the order they first stand, each with its elements.
    std::vector<std::vector<const CElementTreeItem*>> groups;
    std::unordered_map<std::string, size_t> groupOf;
    for (const CElementTreeItem* entry : content) {
        const auto [at, added] = groupOf.try_emplace(WrittenName(entry->GetNode().GetName()), groups.size());
        if (added)
            groups.emplace_back();
        groups[at->second].push_back(entry);
    }
    for (const auto& members : groups) {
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
        const bool simple = std::all_of(types.begin(), types.end(),
                                        [this](const std::string& t) { return IsSimpleTypeName(t); });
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
        std::string type;
        if (!WrittenType(datum.get(), item, type))
            return false;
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

// A complex type that is not found alike stays in the schema: it is kept by
// its content for the types that follow.
bool CXsdGenerator::FindEqualComplexType(Node* complexType, const std::string& ownName, std::string& found)
{
    found.clear();
    std::string key = ContentKey(*m_document, complexType);
    if (key.empty())
        return false;
    const auto [kept, added] = m_typesByContent.try_emplace(std::move(key), ownName);
    if (added || kept->second == ownName)
        return false;
    found = kept->second;
    return true;
}

// A declaration merged into a shared one may leave its union unused: such
// unions go, so the schema holds only the types it uses.
bool CXsdGenerator::DropUnusedUnions()
{
    if (m_blankableTypes.empty())
        return true;
    std::unordered_set<std::string> used;
    std::vector<Node*> pending{m_schema};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        for (Node* child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            for (const char* name : {"type", "base"}) {
                std::string value;
                if (m_document->GetAttribute(child, name, value) && !value.empty())
                    used.insert(std::move(value));
            }
            pending.push_back(child);
        }
    }
    for (Node* child = m_schema->children; child;) {
        Node* next = child->next;
        std::string name;
        if (child->type == XML_ELEMENT_NODE && XmlNodeName(child) == "xsd:simpleType" &&
            m_document->GetAttribute(child, "name", name) && !used.count(name) &&
            !m_document->RemoveChild(m_schema, child))
            return false;
        child = next;
    }
    return true;
}

bool CXsdGenerator::IsSimpleTypeName(const std::string& type) const
{
    if (type.rfind("xsd:", 0) == 0)
        return true;
    return std::any_of(m_blankableTypes.begin(), m_blankableTypes.end(),
                       [&](const auto& entry) { return entry.second == type; });
}

bool CXsdGenerator::WrittenType(const CDatum* datum, const CElementTreeItem& item, std::string& type)
{
    type = GetXsdTypeName(datum);
    if (!datum || TakesEmptyText(type) || !MayBeWrittenBlank(*datum, item.GetNode(), &item == m_root))
        return true;
    const auto known = m_blankableTypes.find(type);
    if (known != m_blankableTypes.end()) {
        type = known->second;
        return true;
    }
    // <simpleType name="integerOrEmpty"><union memberTypes="xsd:integer"><simpleType>
    // <restriction base="xsd:string"><length value="0"/></restriction></simpleType></union></simpleType>.
    // Complex type names end in "Type" or a number: this name is never one of them.
    const std::string name = type.substr(4) + "OrEmpty";
    CXMLDocumentBase& doc = *m_document;
    Node* simpleType = AddElement(m_schema, "xsd:simpleType");
    Node* unionNode = simpleType ? AddElement(simpleType, "xsd:union") : nullptr;
    Node* empty = unionNode ? AddElement(unionNode, "xsd:simpleType") : nullptr;
    Node* restriction = empty ? AddElement(empty, "xsd:restriction") : nullptr;
    Node* length = restriction ? AddElement(restriction, "xsd:length") : nullptr;
    if (!length || !doc.SetAttribute("name", name, simpleType) || !doc.SetAttribute("memberTypes", type, unionNode) ||
        !doc.SetAttribute("base", "xsd:string", restriction) || !doc.SetAttribute("value", "0", length))
        return false;
    m_blankableTypes.emplace(type, name);
    type = name;
    return true;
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

CXsdWriteResult WriteSchemaFile(const CElementTree& tree, const CReportDB* fields, const std::string& path,
                                CXsdProgress progress)
{
    CXsdGenerator generator(tree, fields, std::move(progress));
    CXsdWriteResult result;
    result.written = generator.GenerateSchema(path);
    result.cancelled = generator.WasCancelled();
    result.saveError = generator.SaveError();
    return result;
}

bool GenerateSchema(const CElementTree& tree, const CReportDB* fields, const std::string& path, CXsdProgress progress,
                    bool* cancelled)
{
    const CXsdWriteResult result = WriteSchemaFile(tree, fields, path, std::move(progress));
    if (cancelled)
        *cancelled = result.cancelled;
    return result.written;
}

} // namespace tarnwick
