#pragma once
// A small typed vocabulary over one libxml2 document: create or load, walk
// children and attributes, find nodes by name, read a child's text as a
// string, an integer or a Boolean with range checks and defaults, add elements
// and attributes, save (optionally through an XSLT stylesheet) and compare two
// XSD complex types. Text crosses the boundary as Windows-1252; the document
// holds UTF-8. Nodes handed out are borrowed from the document; a node made
// but not yet placed in the tree is held by an XmlNodeOwner.

#include "core/XmlParse.h"

#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

struct XmlNodeFree {
    void operator()(xmlNode* node) const { xmlFreeNode(node); }
};
// A node that belongs to no tree yet.
using XmlNodeOwner = std::unique_ptr<xmlNode, XmlNodeFree>;

// No bound, or no default, for the typed readers.
inline constexpr int kNoLimit = INT_MAX;

class CXMLDocumentBase {
public:
    CXMLDocumentBase() = default;
    virtual ~CXMLDocumentBase() = default;
    CXMLDocumentBase(const CXMLDocumentBase&) = delete;
    CXMLDocumentBase& operator=(const CXMLDocumentBase&) = delete;

    // Replaces any document by a new empty one.
    bool CreateDocument();
    // Replaces any document by the file (a path); true only when it parsed.
    bool Load(const std::string& path);
    bool LoadFile(const std::string& path, xmlNode** documentNode);
    // Replaces any document by one parsed from bytes (UTF-8 or declared encoding).
    bool LoadBytes(std::string_view bytes, const std::string& location = {});

    xmlDoc* GetDocument() const { return m_doc.get(); }
    bool GetDocumentNode(xmlNode** out) const;
    bool GetDocumentElement(xmlNode** out) const;

    // Inserts <?target data?> before the document's first child.
    bool InsertProcessingInstruction(std::string_view target, std::string_view data);

    // Depth first, the node itself first, children in document order; names
    // compare exactly with their prefix.
    bool FindNode(xmlNode* node, std::string_view name, xmlNode** out) const;
    bool FindChild(xmlNode* parent, std::string_view name, xmlNode** out) const;

    bool GetNodeName(xmlNode* node, std::string& out) const;
    // The first child's value when it is text (LF written as CR LF); empty otherwise.
    bool GetNodeText(xmlNode* node, std::string& out) const;
    bool GetNodeNameAndText(xmlNode* node, std::string& name, std::string& text) const;

    bool GetChildText(xmlNode* node, std::string_view name, std::string& out, std::size_t minLength = 0,
                      std::size_t maxLength = kNoLimit) const;
    bool GetChildInt(xmlNode* node, std::string_view name, int* out, int minimum = kNoLimit, int maximum = kNoLimit,
                     int defaultValue = kNoLimit, bool isPosition = false) const;
    bool GetChildBool(xmlNode* node, std::string_view name, int* out, int defaultValue = 2) const;

    // A missing attribute gives true and empty text; false for a null node or
    // one that is not an element.
    bool GetAttribute(xmlNode* node, std::string_view name, std::string& out) const;
    bool GetAttributeInt(xmlNode* node, std::string_view name, int* out, int minimum = kNoLimit,
                         int maximum = kNoLimit, int defaultValue = kNoLimit, bool isPosition = false) const;
    bool SetAttribute(std::string_view name, std::string_view value, xmlNode* node);
    bool SetAttributeInt(std::string_view name, int value, xmlNode* node);
    bool AttributesEqual(std::string_view name, xmlNode* a, xmlNode* b) const;

    // A new element, in the namespace URI when the name starts with the
    // namespace prefix. Null when there is no document.
    XmlNodeOwner CreateElement(std::string_view name);
    // Appends the child as the parent's last child; returns it in the tree,
    // or null (the child freed) on failure.
    xmlNode* AppendChildTo(xmlNode* parent, XmlNodeOwner child);
    // A new element with the text, appended to the parent.
    bool AddChildText(std::string_view name, std::string_view text, xmlNode* parent, xmlNode** out = nullptr);
    bool AddChildInt(std::string_view name, int value, xmlNode* parent, xmlNode** out = nullptr,
                     bool isPosition = false);
    bool AddChildBool(std::string_view name, bool value, xmlNode* parent, xmlNode** out = nullptr);
    // A new element with the text that is not placed anywhere yet.
    XmlNodeOwner MakeTextElement(std::string_view name, std::string_view text);
    // With reuse, an existing node of that name below the parent; else a new
    // element appended to the parent.
    bool GetOrAddChild(std::string_view name, xmlNode* parent, xmlNode** out, bool reuse);
    // Takes the child out of the tree and frees it.
    bool RemoveChild(xmlNode* parent, xmlNode* child);

    struct NameTarget {
        const char* name;
        std::string* target; // may be null
    };
    // Assigns the value to the target of the first row with that name; true
    // when a row matched.
    static bool AssignByName(const char* name, std::string_view value, const NameTarget* table, std::size_t count);

    // Makes the root the document element when there is none (the root is
    // released in every case), then writes the document, or the result of the
    // stylesheet when one is given. The file is replaced only when the whole
    // write succeeded.
    bool SaveDocument(const std::string& path, XmlNodeOwner& root, const std::string& stylesheetPath = {});
    bool TransformToFile(const std::string& outputPath, const std::string& stylesheetPath);
    // The document as it would be saved (UTF-8, CR LF line ends).
    std::string ToText() const;

    // True when the two complex types have the same content (see the XSD generator).
    bool ComplexTypesEqual(xmlNode* a, xmlNode* b) const;

    // While the prefix (such as "xsd:") is not empty, elements named with it
    // are made in the URI's namespace.
    void SetNamespace(const char* prefix, const char* uri);
    const std::string& GetNamespacePrefix() const { return m_nsPrefix; }
    const std::string& GetNamespaceUri() const { return m_nsUri; }

protected:
    XmlDocOwner m_doc;
    // Positions are stored as held in memory, counting from 0.
    bool m_zeroBasedPositions = true;
    // Names compare with their prefix.
    bool m_useLocalNames = false;
    std::string m_nsPrefix;
    std::string m_nsUri;
};

// Steps through the children of a node (all kinds, in document order).
class CXmlChildIterator {
public:
    explicit CXmlChildIterator(xmlNode* parent = nullptr) : m_parent(parent) {}
    void Reset(xmlNode* parent = nullptr)
    {
        m_parent = parent;
        m_current = nullptr;
    }
    xmlNode* First()
    {
        m_current = m_parent ? m_parent->children : nullptr;
        return m_current;
    }
    xmlNode* Next()
    {
        m_current = m_current ? m_current->next : nullptr;
        return m_current;
    }

private:
    xmlNode* m_parent = nullptr;
    xmlNode* m_current = nullptr;
};

// Steps through the attributes of an element.
class CXmlAttributeIterator {
public:
    explicit CXmlAttributeIterator(xmlNode* node = nullptr) : m_node(node) {}
    xmlAttr* First()
    {
        m_current = (m_node && m_node->type == XML_ELEMENT_NODE) ? m_node->properties : nullptr;
        return m_current;
    }
    xmlAttr* Next()
    {
        m_current = m_current ? m_current->next : nullptr;
        return m_current;
    }

private:
    xmlNode* m_node = nullptr;
    xmlAttr* m_current = nullptr;
};

// The qualified name of a node or attribute ("prefix:local") in Windows-1252.
std::string XmlNodeName(const xmlNode* node);
std::string XmlAttrName(const xmlAttr* attr);
// The text value of an attribute in Windows-1252.
std::string XmlAttrValue(const xmlAttr* attr);

} // namespace tarnwick
