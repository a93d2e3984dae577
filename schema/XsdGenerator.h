#pragma once
// An XML Schema (XSD) that describes the XML the output element tree
// produces: one global declaration for the root, a named complex type for
// every element with attributes, text with attributes, or child elements
// (alike types written once and shared), built-in simple types for leaves,
// and occurrence bounds from each element's repetition. The document is
// built with libxml2 and saved whole or not at all.
//
// Children are told apart by their written names (":" becomes "_"). A parent
// whose children repeat a written name, or hold an element whose suppressed
// tags leave its own children in the parent, gets a repeating choice of the
// names it can hold, each declared once: the writer puts same-named siblings
// where the tree has them, which a sequence naming one of them twice could not
// take deterministically.
//
// A value the writer can leave blank (a mapped field, an empty fixed text)
// is written as an empty element or attribute: where its built-in type does
// not take the empty string, it is declared with a union of that type and
// the empty string, so the schema accepts the program's own export.
//
// The work grows with the tree, not with its square: type names and alike
// complex types are found by look-up. A run can be cancelled between
// elements; it then writes nothing.

#include "schema/XsdNamespace.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct _xmlNode;

namespace tarnwick {

class CDatum;
class CElementTree;
class CElementTreeItem;
class CReportDB;
class CXMLDocumentBase;

// What became of writing a schema file: written, cancelled by the user, or
// failed; saveError says why the file could not be written (UTF-8), empty
// when the schema could not be built.
struct CXsdWriteResult {
    bool written = false;
    bool cancelled = false;
    std::string saveError;
};

// The progress while a schema is written (each may be empty). cancelled is
// asked before every element; true ends the run with nothing written.
struct CXsdProgress {
    std::function<void(int range, const std::string& text)> begin;
    std::function<void(int position)> position;
    std::function<void()> end;
    std::function<bool()> cancelled;
};


class CXsdGenerator {
public:
    // fields: the field table that gives mapped data items their types (none: every one is a string).
    CXsdGenerator(const CElementTree& tree, const CReportDB* fields, CXsdProgress progress = {});

    // Replaces what the document held by the schema of the tree's first root;
    // false when the tree is empty or a step fails.
    bool Build(CXMLDocumentBase& document);
    // Builds the schema and saves it to path; false, nothing written, on failure.
    bool GenerateSchema(const std::string& path);
    // The last run ended because the user cancelled it.
    bool WasCancelled() const { return m_cancelled; }
    // Why the last run could not save its file (UTF-8); empty when it saved
    // or never came to it.
    const std::string& SaveError() const { return m_saveError; }

    // The simple type of a data item: its datatype when that is a built-in
    // type name, else by its field's type; "xsd:string" for none.
    std::string GetXsdTypeName(const CDatum* datum) const;

private:
    using Node = _xmlNode;

    bool WriteSchemaElement(const CElementTreeItem& item, Node* parent, bool inChoice);
    bool WriteComplexType(const CElementTreeItem& item, Node* complexType);
    bool WriteChildren(const CElementTreeItem& item, Node* complexType, bool& wroteChildren);
    bool WriteChoiceGroup(const std::vector<const CElementTreeItem*>& members, Node* choice);
    bool WriteAttributes(const CElementTreeItem& item, Node* container);
    bool FindEqualComplexType(Node* complexType, const std::string& ownName, std::string& found);
    bool AnyContentType(std::string& name);
    // The type of a data item as written: its simple type, or that type's
    // union with the empty string when the value can be written blank.
    bool WrittenType(const CDatum* datum, const CElementTreeItem& item, std::string& type);
    bool IsSimpleTypeName(const std::string& type) const;
    bool DropUnusedUnions();
    std::string MakeTypeName(const std::string& writtenName);
    void GiveBackTypeName(const std::string& name, const std::string& writtenName);
    Node* AddElement(Node* parent, const char* name);

    const CElementTree& m_tree;
    const CReportDB* m_fields;
    CXsdProgress m_progress;

    // State of one run.
    CXMLDocumentBase* m_document = nullptr;
    Node* m_schema = nullptr;
    const CElementTreeItem* m_root = nullptr;
    // Type names given out, and per base name the lowest number that may be free.
    std::unordered_set<std::string> m_typeNames;
    std::unordered_map<std::string, int> m_nextNumber;
    // The complex types kept, by their content as ComplexTypesEqual compares it.
    std::unordered_map<std::string, std::string> m_typesByContent;
    // The unions of a built-in type with the empty string, by built-in type.
    std::unordered_map<std::string, std::string> m_blankableTypes;
    std::string m_anyContentType;
    int m_elementCount = 0;
    int m_itemCount = 0;
    bool m_cancelled = false;
    std::string m_saveError;
};

// Generates the schema of the tree into path (the Generate Schema command).
CXsdWriteResult WriteSchemaFile(const CElementTree& tree, const CReportDB* fields, const std::string& path,
                                CXsdProgress progress = {});
// The same, saying only whether the file was written; cancelled, when given,
// tells a cancelled run from a failed one.
bool GenerateSchema(const CElementTree& tree, const CReportDB* fields, const std::string& path,
                    CXsdProgress progress = {}, bool* cancelled = nullptr);

} // namespace tarnwick
