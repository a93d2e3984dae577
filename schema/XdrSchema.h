#pragma once
// Reading an XDR schema (a "Schema" element holding "ElementType",
// "AttributeType", "element" and "attribute" elements) into the same schema
// model as a DTD. CBaseSchema walks the libxml2 DOM depth first, collects the
// attributes of the node kinds a reader knows into named slots and hands each
// such node to the reader; CXdrSchema supplies the XDR vocabulary.

#include "core/XmlParse.h"
#include "schema/TextOutside1252.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CDTD;
class CElement;
class CAttList;

// Result codes of the walk.
inline constexpr int kSchemaOk = 0;
inline constexpr int kSchemaFail = -1;

class CBaseSchema {
public:
    explicit CBaseSchema(CDTD* model) : m_model(model) {}
    virtual ~CBaseSchema() = default;
    CBaseSchema(const CBaseSchema&) = delete;
    CBaseSchema& operator=(const CBaseSchema&) = delete;

    // Loads, walks the whole document and finishes; true when all three succeeded.
    bool Read(std::string_view pathOrUrl);
    // The same for a document held in memory.
    bool ReadText(std::string_view bytes, const std::string& location);
    // Whether a schema root was met by the last read.
    bool SchemaFound() const { return m_schemaFound; }
    xmlDoc* GetDocument() const { return m_doc.get(); }
    // Why the last document could not be read (libxml2's reason and line).
    const std::string& GetLoadError() const { return m_loadError; }
    // The first name of the last read that the model keeps and that holds a
    // character Windows-1252 lacks, with its line (the location is left to
    // the caller, which knows the file); nothing when none was met.
    const std::optional<TextOutside1252>& GetTextOutside1252() const { return m_textOutside1252; }
    // A larger schema is refused before it is parsed: the reader's model and
    // the checks built on it grow with it, at a cost far beyond its bytes.
    static constexpr std::size_t kDefaultMaxBytes = 4u * 1024 * 1024;
    void SetMaxBytes(std::size_t bytes) { m_maxBytes = bytes; }

protected:
    struct AttributeSlot {
        const char* name;
        std::string value;
        bool kept = false; // the model keeps the value as a name
    };
    using AttributeTable = std::vector<AttributeSlot>;

    virtual bool Load(std::string_view pathOrUrl);
    virtual bool IsSchemaRoot(const std::string& /*nodeName*/) const { return false; }
    virtual AttributeTable* GetAttributeTable(const std::string& /*nodeName*/) { return nullptr; }
    // The first slot of the table with that name gets the value; false when none.
    virtual bool SetAttribute(const std::string& name, const std::string& value, AttributeTable& table);
    // Empties every slot of every table.
    virtual void Reset() {}
    virtual int GetContentKind(const std::string& contentValue) const = 0;
    virtual int ProcessElement(xmlNode* /*node*/, CElement*& /*current*/) { return kSchemaFail; }
    virtual int Finish() { return kSchemaOk; }
    // Stores a non-empty name as the model's document element.
    virtual void SetDocumentElement(const std::string& name);
    virtual std::string ConvertName(const std::string& name) const { return name; }
    // The node's name with its prefix, in Windows-1252, through ConvertName.
    virtual int GetNodeName(xmlNode* node, std::string& out);

    // False, with the reason, when no document was read or when one of its
    // attribute values names an entity (the document is then dropped).
    bool RefuseEntitiesInAttributes();
    std::string TooLargeReason() const;

    CDTD* m_model = nullptr;
    XmlDocOwner m_doc;
    std::string m_loadError;

private:
    int Walk(xmlNode* node, CElement* current);
    bool ReadLoaded();

    bool m_insideSchema = false;
    bool m_schemaFound = false;
    std::optional<TextOutside1252> m_textOutside1252;
    std::size_t m_maxBytes = kDefaultMaxBytes;
};

class CXdrSchema : public CBaseSchema {
public:
    explicit CXdrSchema(CDTD* model);

protected:
    bool IsSchemaRoot(const std::string& nodeName) const override { return nodeName == "Schema"; }
    AttributeTable* GetAttributeTable(const std::string& nodeName) override;
    void Reset() override;
    int GetContentKind(const std::string& contentValue) const override;
    int ProcessElement(xmlNode* node, CElement*& current) override;

private:
    const std::string& Value(const AttributeTable& table, std::string_view name) const;

    AttributeTable m_elementType;
    AttributeTable m_attributeType;
    AttributeTable m_element;
    AttributeTable m_attribute;
    const CElement* m_listOwner = nullptr;
    CAttList* m_list = nullptr;
};

} // namespace tarnwick
