#pragma once
// Small stand-ins the shell's tests share: a profile store over a plain text
// file, scripted answers to the document's questions, and a frame set up with
// its document, engine slot and recent lists.

#include "app/ElementPrompts.h"
#include "app/EngineHost.h"
#include "app/MainFrame.h"
#include "app/OutputPrompts.h"
#include "app/ProfileDocument.h"
#include "app/RecentFileList.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/RecordingMessageService.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "schema/ElementTree.h"
#include "schema/XsdGenerator.h"

#include <QFile>
#include <QSaveFile>

#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace apptest {

using namespace tarnwick;

// The pages of the main view's tab control in input mode.
inline constexpr int kTableTab = 1;
inline constexpr int kPropertiesTab = 2;

// A profile as lines: "profile", then "template <n> <name>" per named template,
// then "validate <path>" and "pi <text>". A line "broken" makes Load fail.
class TextProfileStore final : public IProfileStore {
public:
    int Open(const std::string& path) override
    {
        ++opens;
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) {
            ShowMessagePath(MB_OK | MB_ICONSTOP, 1407, path);
            return kProfileCannotOpen;
        }
        m_text = file.readAll().toStdString();
        if (m_text.rfind("profile\n", 0) != 0)
            return m_text.empty() || m_text[0] != '<' ? kProfileNotAProfile : kProfileWrongRoot;
        return kProfileOpenOk;
    }
    bool Load(ProfileOutputOptions& output) override
    {
        std::istringstream in(m_text);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            if (line == "broken")
                return false; // the templates read so far stay: a half-read mapping
            if (line.rfind("template ", 0) == 0) {
                std::istringstream fields(line.substr(9));
                int level = 0;
                std::string name;
                fields >> level;
                std::getline(fields, name);
                GetLevelArray()[level].SetName(name.substr(1));
            } else if (line.rfind("validate ", 0) == 0) {
                output.validationFile = line.substr(9);
                output.validate = true;
            } else if (line.rfind("pi ", 0) == 0) {
                output.processingInstructions = line.substr(3);
            }
        }
        return true;
    }
    bool Save(const std::string& path, const ProfileOutputOptions& output) override
    {
        ++saves;
        if (failSaves)
            return false;
        std::string text = "profile\n";
        for (int i = 0; i < CLevelArray::GetSize(); ++i)
            if (!GetLevelArray()[i].GetName().empty())
                text += "template " + std::to_string(i) + " " + GetLevelArray()[i].GetName() + "\n";
        if (output.validate)
            text += "validate " + output.validationFile + "\n";
        if (!output.processingInstructions.empty())
            text += "pi " + output.processingInstructions + "\n";
        QSaveFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text.data(), static_cast<qint64>(text.size()));
        return file.commit();
    }
    std::string LoadError() const override { return {}; }

    int opens = 0;
    int saves = 0;
    bool failSaves = false;

private:
    std::string m_text;
};

class ScriptedPrompts final : public IDocumentPrompts {
public:
    int AskSaveChanges(const std::string& title) override
    {
        askedTitles.push_back(title);
        if (answers.empty())
            return IDCANCEL;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::string AskSavePath(const std::string& proposed) override
    {
        proposedPaths.push_back(proposed);
        return savePath;
    }

    std::deque<int> answers;
    std::vector<std::string> askedTitles;
    std::vector<std::string> proposedPaths;
    std::string savePath; // empty: the dialog is cancelled
};

// Answers to the element commands' dialogs, in order, and what they were asked.
class ScriptedElementPrompts final : public IElementPrompts {
public:
    bool CanEditElements() const override { return canEdit; }
    std::optional<CElementNode> EditElement(const CElementNode* node, const CElementTreeItem* item,
                                            IOutputFrame& frame) override
    {
        editedNames.push_back(node ? node->GetName() : std::string("(new)"));
        editedItems.push_back(item);
        if (real)
            return real->EditElement(node, item, frame);
        if (edits.empty())
            return std::nullopt;
        std::optional<CElementNode> answer = std::move(edits.front());
        edits.pop_front();
        return answer;
    }
    bool CanImportElements() const override { return canImport; }
    std::optional<int> AskImportTemplate() override
    {
        ++importQuestions;
        return importTemplate;
    }
    bool CanLoadSchema() const override { return canLoadSchema; }
    std::string AskSchemaName(const std::vector<std::string>& recent) override
    {
        recentShown = recent;
        return schemaName;
    }
    std::optional<std::string> AskRootElement(const CDTD* model, CXsdSchema* schema) override
    {
        rootQuestions.push_back(model ? "dtd" : schema ? "xsd" : "none");
        return rootElement;
    }
    bool CanGenerateSchema() const override { return canGenerate; }
    std::string AskGenerateSchemaPath(const std::string& folder) override
    {
        generateFolders.push_back(folder);
        return real && askRealPath ? real->AskGenerateSchemaPath(folder) : generatePath;
    }
    CXsdWriteResult GenerateSchema(IOutputFrame& frame, const std::string& path) override
    {
        generated.push_back(path);
        return real ? real->GenerateSchema(frame, path) : CXsdWriteResult{true, false, {}};
    }

    // The window's own dialogs for the element sheet and the schema writing
    // (the path questions stay scripted unless askRealPath); none: the
    // scripted answers.
    IElementPrompts* real = nullptr;
    bool askRealPath = false;
    bool canEdit = true;
    bool canImport = true;
    bool canLoadSchema = true;
    bool canGenerate = true;
    std::deque<std::optional<CElementNode>> edits;
    std::vector<std::string> editedNames;
    std::vector<const CElementTreeItem*> editedItems;
    std::optional<int> importTemplate;
    int importQuestions = 0;
    std::string schemaName;
    std::vector<std::string> recentShown;
    std::optional<std::string> rootElement;
    std::vector<std::string> rootQuestions;
    std::string generatePath;
    std::vector<std::string> generateFolders;
    std::vector<std::string> generated;
};

// Pages the window shows, written down instead of opening a browser.
class PageRecordingShell final : public IShellUi {
public:
    class Window final : public IBrowserWrapper {
    public:
        bool Show(std::string_view caption, std::string_view urlOrPath, bool temporary) override
        {
            shown.push_back({std::string(caption), std::string(urlOrPath), temporary});
            return true;
        }
        void Close() override {}
        struct Page {
            std::string caption, url;
            bool temporary;
        };
        std::vector<Page> shown;
    };
    std::unique_ptr<IProgressDialog> CreateProgressDialog(std::string_view) override { return nullptr; }
    int ConfirmOverwrite(std::string_view) override { return kOverwriteNo; }
    IBrowserWrapper& Browser() override { return window; }
    Window window;
};

// Answers to the XML output commands' dialogs, and what they were asked.
class ScriptedOutputPrompts final : public IOutputPrompts {
public:
    bool CanExportXml() const override { return canExport; }
    std::optional<ExportTarget> AskExportXml(bool& optionsChanged) override
    {
        ++exportQuestions;
        optionsChanged = exportChangesOptions;
        return exportTarget;
    }
    bool CanEditOutputOptions() const override { return canEditOptions; }
    bool EditOutputOptions() override
    {
        ++optionsQuestions;
        return editOptions ? editOptions() : optionsAnswer;
    }
    bool CanEditFolders() const override { return canEditFolders; }
    void EditInputFolders() override { ++inputFolderQuestions; }
    void EditOutputFolders() override { ++outputFolderQuestions; }
    bool CanSearchXmlNames() const override { return canSearch; }
    std::optional<std::string> AskXmlNamePath(CElementTreeCtrl&) override
    {
        ++searchQuestions;
        return searchAnswer;
    }

    bool canExport = true;
    bool canEditOptions = true;
    bool canEditFolders = true;
    bool canSearch = true;
    std::optional<ExportTarget> exportTarget;
    bool exportChangesOptions = false;
    bool optionsAnswer = false;
    // When set, the options dialog itself (a test runs the real one): its answer.
    std::function<bool()> editOptions;
    std::optional<std::string> searchAnswer;
    int exportQuestions = 0;
    int optionsQuestions = 0;
    int inputFolderQuestions = 0;
    int outputFolderQuestions = 0;
    int searchQuestions = 0;
};

// Clears the process-wide mapping and installs a recording message service.
struct MappingReset {
    MappingReset()
    {
        GetLevelArray().ClearAll();
        SetMessageService(messages);
    }
    ~MappingReset()
    {
        GetLevelArray().ClearAll();
        SetMessageService(nullptr);
        SetActiveDocument(nullptr);
    }
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
};

// As the program hooks the document to the window: an emptied profile empties
// the templates, then what `clearFields` clears, then the element tree; the
// window builds its trees again and forgets its XML files.
inline CKestraDoc::Hooks WindowHooks(const std::unique_ptr<CMainFrame>& frame, CElementTree& elements,
                                     std::function<void()> clearFields = {})
{
    CKestraDoc::Hooks hooks;
    hooks.clearMapping = [&elements, clearFields = std::move(clearFields)] {
        GetLevelArray().ClearAll();
        if (clearFields)
            clearFields();
        elements.Clear();
    };
    hooks.rebuildFrame = [&frame] {
        frame->RebuildTemplateTree();
        frame->RebuildElementTree();
        frame->ClearXmlFileSeries();
    };
    return hooks;
}

// A frame with its document, engine slot and recent lists.
struct FrameFixture {
    FrameFixture()
    {
        doc.SetRecentProfiles(&recentProfiles);
        SetActiveDocument(&doc);
        CMainFrame::Services services;
        services.doc = &doc;
        services.engine = &engine;
        services.fields = &fields;
        services.elements = &elements;
        services.recentReports = &recentReports;
        services.recentProfiles = &recentProfiles;
        services.recentDtds = &recentDtds;
        services.elementPrompts = &elementPrompts;
        services.outputPrompts = &outputPrompts;
        frame = std::make_unique<CMainFrame>(services);
        // As the program hooks them: the template tree follows the document,
        // and a report loaded by the document goes the frame's way.
        CKestraDoc::Hooks hooks = WindowHooks(frame, elements);
        hooks.markPreviewOutOfDate = [this] { engine.SetPreviewOutOfDate(true); };
        hooks.loadReport = [this](const std::string& path) { return frame->LoadReport(path); };
        hooks.editInProgress = [this] { return frame->IsEditingTemplate(); };
        hooks.withCommittedMapping = [this](const std::function<void()>& save) {
            frame->WithCommittedTemplates(save);
        };
        doc.SetHooks(std::move(hooks));
        frame->RebuildTemplateTree();
    }
    ~FrameFixture()
    {
        frame.reset();
        SetActiveDocument(nullptr);
    }

    MappingReset reset;
    TextProfileStore store;
    ScriptedPrompts prompts;
    CKestraDoc doc{store, prompts};
    CEngineSlot engine;
    CReportDB fields;
    CElementTree elements;
    COvRecentFileList recentReports{32801, "Recent Report List", "File%d", 8, 30};
    COvRecentFileList recentProfiles{32821, "Recent Profile List", "File%d", 8, 30};
    COvRecentFileList recentDtds{0, "Recent DTD List", "File%d", 8, 30};
    ScriptedElementPrompts elementPrompts;
    ScriptedOutputPrompts outputPrompts;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace apptest
