#include "schema/XdrSchema.h"

#include "core/ResourceLoader.h"
#include "core/Win1252.h"
#include "core/XmlDocument.h"
#include "core/XmlParse.h"
#include "schema/Dtd.h"
#include "schema/XmlTreeWalk.h"

namespace tarnwick {

namespace {

// The first entity an attribute value names, or null. libxml2 expands such a
// reference each time the value is read, without bound: a few thousand
// references to one large entity swell a single value to gigabytes. Only the
// top of each value is looked at, since a nested reference is reached
// through one there.
const xmlNode* EntityInAttribute(xmlDoc* doc)
{
    const xmlNode* found = nullptr;
    ForEachElementBelow(reinterpret_cast<xmlNode*>(doc), [&](xmlNode* node) {
        for (const xmlAttr* attr = node->properties; attr && !found; attr = attr->next)
            for (const xmlNode* part = attr->children; part && !found; part = part->next)
                if (part->type == XML_ENTITY_REF_NODE)
                    found = part;
        return !found;
    });
    return found;
}

} // namespace

bool CBaseSchema::Read(std::string_view pathOrUrl)
{
    m_insideSchema = false;
    m_schemaFound = false;
    m_textOutside1252.reset();
    if (!Load(pathOrUrl))
        return false;
    return ReadLoaded();
}

std::string CBaseSchema::TooLargeReason() const
{
    return "the schema is larger than " + std::to_string(m_maxBytes) + " bytes";
}

bool CBaseSchema::ReadText(std::string_view bytes, const std::string& location)
{
    m_insideSchema = false;
    m_schemaFound = false;
    m_textOutside1252.reset();
    m_loadError.clear();
    m_doc.reset();
    if (bytes.size() > m_maxBytes) {
        m_loadError = TooLargeReason();
        return false;
    }
    m_doc = ReadXmlBytes(bytes, location, &m_loadError);
    if (!RefuseEntitiesInAttributes())
        return false;
    return ReadLoaded();
}

bool CBaseSchema::RefuseEntitiesInAttributes()
{
    if (!m_doc)
        return false;
    if (const xmlNode* entity = EntityInAttribute(m_doc.get())) {
        // The reference's parent is its attribute, whose parent is the element.
        const xmlNode* element = entity->parent ? entity->parent->parent : nullptr;
        // UTF-8, as libxml2's own reasons are.
        const std::string name = entity->name ? reinterpret_cast<const char*>(entity->name) : "";
        m_loadError = "An attribute value names the entity '" + name + "': entities are not read in attribute values";
        if (element && element->line > 0)
            m_loadError += " (line " + std::to_string(element->line) + ")";
        m_doc.reset();
        return false;
    }
    return true;
}

bool CBaseSchema::ReadLoaded()
{
    if (Walk(reinterpret_cast<xmlNode*>(m_doc.get()), nullptr) != kSchemaOk)
        return false;
    return Finish() == kSchemaOk;
}

bool CBaseSchema::Load(std::string_view pathOrUrl)
{
    m_loadError.clear();
    m_doc.reset();
    // The size is known before anything is parsed or modelled.
    ResolvedResource resource;
    std::string bytes;
    FetchLimits limits;
    limits.maxBytes = m_maxBytes;
    if (!ResolveResource("", pathOrUrl, resource, m_loadError))
        return false;
    if (!ReadResource(resource, bytes, m_loadError, limits))
        return false;
    m_doc = ReadXmlBytes(bytes, resource.location, &m_loadError);
    return RefuseEntitiesInAttributes();
}

bool CBaseSchema::SetAttribute(const std::string& name, const std::string& value, AttributeTable& table)
{
    for (AttributeSlot& slot : table) {
        if (name == slot.name) {
            slot.value = value;
            return true;
        }
    }
    return false;
}

void CBaseSchema::SetDocumentElement(const std::string& name)
{
    if (m_model && !name.empty())
        m_model->SetRootElementName(name);
}

int CBaseSchema::GetNodeName(xmlNode* node, std::string& out)
{
    if (node == nullptr)
        return kSchemaFail;
    out = ConvertName(XmlNodeName(node));
    return kSchemaOk;
}

int CBaseSchema::Walk(xmlNode* node, CElement* current)
{
    std::string name;
    if (const int result = GetNodeName(node, name); result != kSchemaOk)
        return result;
    const bool isRoot = IsSchemaRoot(name);
    if (isRoot) {
        m_insideSchema = true;
        m_schemaFound = true;
    }
    if (AttributeTable* table = GetAttributeTable(name); table && m_insideSchema) {
        Reset();
        for (xmlAttr* attr = node->type == XML_ELEMENT_NODE ? node->properties : nullptr; attr; attr = attr->next) {
            const std::string attrName = XmlAttrName(attr);
            std::string value = XmlAttrValueUtf8(attr);
            // A name the model keeps is held in Windows-1252: the first that
            // has a character without a byte there is noted for the caller.
            if (!m_textOutside1252 && !cp1252::holdsUtf8(value)) {
                for (const AttributeSlot& slot : *table) {
                    if (slot.kept && attrName == slot.name) {
                        m_textOutside1252 = TextOutside1252{value, static_cast<int>(xmlGetLineNo(node)), {}};
                        break;
                    }
                }
            }
            SetAttribute(attrName, cp1252::fromUtf8(value), *table);
        }
        if (const int result = ProcessElement(node, current); result != kSchemaOk)
            return result;
    }
    // Entity references are not walked: their children belong to the declaration.
    if (node->type != XML_ENTITY_REF_NODE) {
        for (xmlNode* child = node->children; child; child = child->next)
            if (const int result = Walk(child, current); result != kSchemaOk)
                return result;
    }
    if (isRoot)
        m_insideSchema = false;
    return kSchemaOk;
}

CXdrSchema::CXdrSchema(CDTD* model)
    : CBaseSchema(model),
      m_elementType{{"name", {}, true}, {"model", {}}, {"content", {}}, {"order", {}}, {"dt:type", {}}},
      m_attributeType{{"name", {}}, {"dt:type", {}}, {"required", {}}},
      m_element{{"type", {}, true}, {"minOccurs", {}}, {"maxOccurs", {}}},
      m_attribute{{"type", {}, true}}
{
}

CBaseSchema::AttributeTable* CXdrSchema::GetAttributeTable(const std::string& nodeName)
{
    if (nodeName == "ElementType")
        return &m_elementType;
    if (nodeName == "AttributeType")
        return &m_attributeType;
    if (nodeName == "element")
        return &m_element;
    if (nodeName == "attribute")
        return &m_attribute;
    return nullptr;
}

void CXdrSchema::Reset()
{
    for (AttributeTable* table : {&m_elementType, &m_attributeType, &m_element, &m_attribute})
        for (AttributeSlot& slot : *table)
            slot.value.clear();
}

int CXdrSchema::GetContentKind(const std::string& contentValue) const
{
    if (contentValue == "empty")
        return kContentEmpty;
    if (contentValue == "textOnly")
        return kContentText;
    if (contentValue == "eltOnly")
        return kContentElements;
    return kContentMixed;
}

const std::string& CXdrSchema::Value(const AttributeTable& table, std::string_view name) const
{
    for (const AttributeSlot& slot : table)
        if (name == slot.name)
            return slot.value;
    static const std::string kEmpty;
    return kEmpty;
}

int CXdrSchema::ProcessElement(xmlNode* node, CElement*& current)
{
    if (m_model == nullptr)
        return kSchemaFail;
    const std::string name = XmlNodeName(node);
    if (name == "ElementType") {
        auto element = std::make_unique<CElement>(Value(m_elementType, "name"),
                                                  GetContentKind(Value(m_elementType, "content")));
        if (Value(m_elementType, "order") == "one")
            element->SetContentModel(CContentNode::MakeGroup(kGroupChoice));
        CElement* added = element.get();
        if (!m_model->AddElement(element))
            return kSchemaFail;
        current = added;
        return kSchemaOk;
    }
    // "element" and "attribute" outside an ElementType have no element to go to.
    if (current == nullptr)
        return kSchemaOk;
    if (name == "element") {
        const std::string& type = Value(m_element, "type");
        if (current->GetKind() == kContentElements) {
            const std::string& minOccurs = Value(m_element, "minOccurs");
            const std::string& maxOccurs = Value(m_element, "maxOccurs");
            int occurrence = kOccursOnce;
            if (minOccurs == "0")
                occurrence = maxOccurs == "1" ? kOccursOptional : kOccursAny;
            else if (maxOccurs == "*")
                occurrence = kOccursOneOrMore;
            if (current->GetContentModel() == nullptr)
                current->SetContentModel(CContentNode::MakeGroup(kGroupSequence));
            current->GetContentModel()->AddChild(CContentNode(type, occurrence));
        } else if (current->GetKind() == kContentMixed) {
            current->AddChildName(type);
        }
        return kSchemaOk;
    }
    if (name == "attribute") {
        // The list of the element whose attributes came last is kept: looking
        // a long name up again for each attribute would read it each time.
        CAttList* list = current == m_listOwner ? m_list : m_model->FindAttList(current->GetName());
        if (list == nullptr) {
            auto made = std::make_unique<CAttList>(current->GetName());
            list = made.get();
            if (!m_model->AddAttList(made))
                return kSchemaFail;
        }
        // The list names the element once for all its attributes; a copy of
        // the name in each (the element's own) would multiply a long name.
        CAttribute attribute;
        attribute.name = Value(m_attribute, "type");
        m_listOwner = current;
        m_list = list;
        if (!list->AddAttribute(std::move(attribute)))
            return kSchemaFail;
    }
    return kSchemaOk;
}

} // namespace tarnwick
