#pragma once
// The questions the element commands ask the user, with the output side's
// dialogs: the element properties sheet, the template picker, the schema open
// dialog, the root element dialog and the save dialog of Generate Schema.
// The frame asks them through this interface so that a test can answer them.
// Each says whether the window has its dialog at all; a command whose dialog
// is missing stays disabled.

#include "schema/ElementNode.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tarnwick {

class CDTD;
class CXsdSchema;
class IOutputFrame;
struct CXsdWriteResult;

class IElementPrompts {
public:
    virtual ~IElementPrompts() = default;

    // The element properties sheet on a copy of node (null: a new element)
    // with the element's tree item (null for a new element); the working
    // copy after OK, nothing after Cancel or after OK with nothing changed.
    virtual bool CanEditElements() const = 0;
    virtual std::optional<CElementNode> EditElement(const CElementNode* node, const CElementTreeItem* item,
                                                    IOutputFrame& frame) = 0;

    // The template picker: -1 for all templates, else the template's number;
    // nothing after Cancel. Also whether importing is there at all.
    virtual bool CanImportElements() const = 0;
    virtual std::optional<int> AskImportTemplate() = 0;

    // The Load DTD or Schema dialog over the recent names: the name or URL
    // entered (located); empty after Cancel.
    virtual bool CanLoadSchema() const = 0;
    virtual std::string AskSchemaName(const std::vector<std::string>& recent) = 0;
    // The root element dialog over a DTD or XDR model, or over an XSD schema
    // (exactly one is given): the chosen name; nothing after Cancel.
    virtual std::optional<std::string> AskRootElement(const CDTD* model, CXsdSchema* schema) = 0;

    // Generate Schema: the XSD file to write (the save dialog in folder, which
    // takes only a file in a folder that exists); empty after Cancel. Then the
    // schema of the tree written to it: written, cancelled, or why not.
    virtual bool CanGenerateSchema() const = 0;
    virtual std::string AskGenerateSchemaPath(const std::string& folder) = 0;
    virtual CXsdWriteResult GenerateSchema(IOutputFrame& frame, const std::string& path) = 0;
};

// The program's own: the output side's dialogs, owned by the window.
class CElementDialogPrompts final : public IElementPrompts {
public:
    explicit CElementDialogPrompts(QWidget* parent) : m_parent(parent) {}

    bool CanEditElements() const override;
    std::optional<CElementNode> EditElement(const CElementNode* node, const CElementTreeItem* item,
                                            IOutputFrame& frame) override;
    bool CanImportElements() const override;
    std::optional<int> AskImportTemplate() override;
    bool CanLoadSchema() const override;
    std::string AskSchemaName(const std::vector<std::string>& recent) override;
    std::optional<std::string> AskRootElement(const CDTD* model, CXsdSchema* schema) override;
    bool CanGenerateSchema() const override;
    std::string AskGenerateSchemaPath(const std::string& folder) override;
    CXsdWriteResult GenerateSchema(IOutputFrame& frame, const std::string& path) override;

    // How long Generate Schema runs before its progress window (with Cancel)
    // shows; a short run shows none.
    void SetProgressWindowDelay(std::chrono::milliseconds delay) { m_progressDelay = delay; }

private:
    QWidget* m_parent;
    std::chrono::milliseconds m_progressDelay{300};
};

} // namespace tarnwick
