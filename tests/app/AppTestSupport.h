#pragma once
// Small stand-ins the shell's tests share: a profile store over a plain text
// file, scripted answers to the document's questions, and a frame set up with
// its document, engine slot and recent lists.

#include "app/EngineHost.h"
#include "app/MainFrame.h"
#include "app/ProfileDocument.h"
#include "app/RecentFileList.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "schema/ElementTree.h"

#include <QFile>
#include <QSaveFile>

#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace apptest {

using namespace tarnwick;

// A profile as lines: "profile", then "template <n> <name>" per named template,
// then "validate <path>" and "pi <text>". A line "broken" makes Load fail.
class TextProfileStore final : public IProfileStore {
public:
    int Open(const std::string& path) override
    {
        ++opens;
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) {
            ShowMessage(MB_OK | MB_ICONSTOP, 1407, path.c_str());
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
        frame = std::make_unique<CMainFrame>(services);
        // As the program hooks them: the template tree follows the document,
        // and a report loaded by the document goes the frame's way.
        CKestraDoc::Hooks hooks;
        hooks.clearMapping = [] { GetLevelArray().ClearAll(); };
        hooks.rebuildFrame = [this] { frame->RebuildTemplateTree(); };
        hooks.loadReport = [this](const std::string& path) { return frame->LoadReport(path); };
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
    std::unique_ptr<CMainFrame> frame;
};

} // namespace apptest
