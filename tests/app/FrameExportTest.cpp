// Export XML from the main window over a real report, the build engine on
// its worker and the work file: the overwrite question asked through the
// real dialog 159 on the window's thread, answered Yes, Yes To All (asked
// once for a series) and No; Cancel from the status bar during an export;
// validation off with a schema loaded; validation against an XDR schema; and
// the analysis page after the tables were built.

#include "AppTestSupport.h"
#include "tests/buildengine/XmlExportFixture.h"

#include "app/CommandIds.h"
#include "app/ConfirmOverwriteDlg.h"
#include "app/ShellUi.h"
#include "app/StatusBarEx.h"
#include "dialogbase/DialogIds.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The frame's view of the fixture's engine.
class EngineOf final : public IXmlEngineHost {
public:
    explicit EngineOf(CXmlEngine& engine) : m_engine(engine) {}
    bool IsIdle() const override { return m_engine.IsIdle(); }
    int JobState() const override { return m_engine.GetState(); }
    CThreadJob* Job() const override { return m_engine.GetCurrentJob(); }
    int CompleteJob(bool succeeded) override { return m_engine.CompleteJob(succeeded); }
    void SetKnitNeeded(bool needed) override { m_engine.SetKnitNeeded(needed); }
    bool IsKnitNeeded() const override { return m_engine.IsKnitNeeded(); }
    void SetPreviewOutOfDate(bool outOfDate) override { m_engine.SetPreviewOutOfDate(outOfDate); }
    bool IsPreviewOutOfDate() const override { return m_engine.IsPreviewOutOfDate(); }
    unsigned ErrorMessageId() const override
    {
        return m_engine.GetErrorMessageId() > 0 ? static_cast<unsigned>(m_engine.GetErrorMessageId()) : 0;
    }
    bool StartBuildXml(const CXMLContext& context, bool preview) override
    {
        return m_engine.StartBuildXML(&context, preview);
    }
    void SetMainFrame(QObject* frame) override { m_engine.SetMainFrame(frame); }
    void EndExtraction() override { m_engine.EndExtraction(); }

private:
    CXmlEngine& m_engine;
};

class FrameExportTest : public XmlExportFixture {
protected:
    void SetUp() override
    {
        XmlExportFixture::SetUp();
        // The program's own shell: the question is dialog 159 over the window.
        InstallShellUi(shellUi);
        host = std::make_unique<EngineOf>(*engine);
        doc = std::make_unique<CKestraDoc>(store, prompts);
        SetActiveDocument(doc.get());
        CMainFrame::Services services;
        services.doc = doc.get();
        services.engine = host.get();
        services.fields = &table;
        services.elements = &elements;
        services.elementPrompts = &elementPrompts;
        services.outputPrompts = &outputPrompts;
        frame = std::make_unique<CMainFrame>(services);
        frame->resize(900, 700);
        frame->show();
        engine->SetMainFrame(frame.get());
        outputPrompts.exportTarget = ExportTarget{out + "/", "orders"};
    }
    void TearDown() override
    {
        if (engine->GetCurrentJob()) {
            engine->GetCurrentJob()->Cancel();
            engine->CompleteJob(false);
        }
        engine->SetMainFrame(nullptr);
        frame.reset();
        SetActiveDocument(nullptr);
        doc.reset();
        XmlExportFixture::TearDown();
    }

    // Three invoices, each its own file (a repeating root), the report open in the window.
    void ThreeFileMapping()
    {
        InvoiceReport();
        bool wasOpen = false;
        ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
        InvoiceElements(elements, true);
        frame->UpdateCommands();
    }

    // Answers every overwrite question with the next button of the list
    // (the last one again when the list runs out); what each asked is kept.
    void AnswerQuestions(std::vector<int> buttons, std::function<void()> onAsk = {})
    {
        auto* timer = new QTimer(frame.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [this, buttons, onAsk] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QString::number(CConfirmOverwriteDlg::kDialogId) ||
                !modal->isVisible() || modal->property("answered").toBool())
                return;
            modal->setProperty("answered", true);
            auto* text = modal->findChild<QLabel*>(ControlName(CConfirmOverwriteDlg::kIdText));
            asked.push_back(text ? text->text().toStdString() : std::string());
            if (onAsk)
                onAsk();
            const int id = buttons[std::min(asked.size(), buttons.size()) - 1];
            auto* button = modal->findChild<QAbstractButton*>(ControlName(id));
            ASSERT_NE(button, nullptr);
            button->click();
        });
        timer->start();
    }

    // Export XML through the window, waiting for the job's end as the window sees it.
    bool RunExport()
    {
        frame->UpdateCommands();
        QAction* exportXml = frame->Action(cmd::kExportXml);
        if (!exportXml->isEnabled())
            return false;
        exportXml->trigger();
        return QTest::qWaitFor([this] { return engine->GetCurrentJob() == nullptr && engine->IsIdle(); }, 30000);
    }

    std::string Question(const std::string& file) const
    {
        return "Do you want to replace the existing \"" + out + "/" + file + "\"?";
    }

    std::shared_ptr<CShellUi> shellUi = std::make_shared<CShellUi>();
    std::unique_ptr<EngineOf> host;
    apptest::TextProfileStore store;
    apptest::ScriptedPrompts prompts;
    std::unique_ptr<CKestraDoc> doc;
    apptest::ScriptedElementPrompts elementPrompts;
    apptest::ScriptedOutputPrompts outputPrompts;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::string> asked;
};

} // namespace

TEST_F(FrameExportTest, TheQuestionIsAskedOverTheWindowForEveryFileThatExists)
{
    ThreeFileMapping();
    ASSERT_TRUE(RunExport()) << Log();
    ASSERT_EQ(OutputFiles(), (std::vector<std::string>{"orders1.XML", "orders2.XML", "orders3.XML"}));
    EXPECT_TRUE(asked.empty()); // nothing to replace the first time
    // The status bar confirms the work: how many files, and where.
    const std::string status = frame->StatusBarEx()->PaneText(1).toStdString();
    EXPECT_EQ(status.rfind("XML files written: 3, in ", 0), 0u) << status;
    EXPECT_NE(status.find(out), std::string::npos) << status;

    // Yes to each: asked three times, each file written again.
    for (const char* name : {"orders1.XML", "orders2.XML", "orders3.XML"})
        std::ofstream(out + "/" + name) << "old";
    AnswerQuestions({CConfirmOverwriteDlg::kIdYes});
    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_EQ(asked, (std::vector<std::string>{Question("orders1.XML"), Question("orders2.XML"),
                                               Question("orders3.XML")}));
    for (const char* name : {"orders1.XML", "orders2.XML", "orders3.XML"})
        EXPECT_NE(ReadBytes(out + "/" + name).find("<Invoice number="), std::string::npos) << name;
    EXPECT_TRUE(MessageIds().empty());
}

TEST_F(FrameExportTest, YesToAllIsAskedOnceForTheSeries)
{
    ThreeFileMapping();
    std::filesystem::create_directories(out);
    for (const char* name : {"orders1.XML", "orders2.XML", "orders3.XML"})
        std::ofstream(out + "/" + name) << "old";
    AnswerQuestions({CConfirmOverwriteDlg::kIdYesToAll});
    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_EQ(asked, std::vector<std::string>{Question("orders1.XML")});
    for (const char* name : {"orders1.XML", "orders2.XML", "orders3.XML"})
        EXPECT_NE(ReadBytes(out + "/" + name).find("<Invoice number="), std::string::npos) << name;
}

TEST_F(FrameExportTest, NoAtTheSecondFileEndsTheExportQuietly)
{
    ThreeFileMapping();
    std::filesystem::create_directories(out);
    std::ofstream(out + "/orders1.XML") << "old";
    std::ofstream(out + "/orders2.XML") << "old";
    AnswerQuestions({CConfirmOverwriteDlg::kIdYes, CConfirmOverwriteDlg::kIdNo});
    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_NE(ReadBytes(out + "/orders1.XML").find("<Invoice number=\"1001\">"), std::string::npos);
    EXPECT_EQ(ReadBytes(out + "/orders2.XML"), "old");
    EXPECT_FALSE(std::filesystem::exists(out + "/orders3.XML"));
    // No message, the status bar back to its panes, and the commands available again.
    EXPECT_TRUE(MessageIds().empty());
    EXPECT_FALSE(frame->StatusBarEx()->IsInProgress());
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Action(cmd::kExportXml)->isEnabled());
    EXPECT_TRUE(frame->Action(cmd::kOpenProfile)->isEnabled());
}

TEST_F(FrameExportTest, CancelDuringTheExportLeavesTheWindowReady)
{
    ThreeFileMapping();
    std::filesystem::create_directories(out);
    std::ofstream(out + "/orders2.XML") << "old";
    // The status bar's Cancel while the question about the second file is shown.
    AnswerQuestions({CConfirmOverwriteDlg::kIdYes}, [this] { frame->OnCancelJob(); });
    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(ReadBytes(out + "/orders2.XML"), "old");
    EXPECT_FALSE(std::filesystem::exists(out + "/orders3.XML"));
    EXPECT_FALSE(frame->StatusBarEx()->IsInProgress());
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Action(cmd::kExportXml)->isEnabled());
    EXPECT_TRUE(frame->Action(cmd::kOpenProfile)->isEnabled());
}

TEST_F(FrameExportTest, ValidationOffWritesNoSchemaAttributes)
{
    InvoiceReport();
    bool wasOpen = false;
    ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
    InvoiceElements(elements);
    doc->SetSchemaPath("orders.xsd");
    doc->Output().validate = false;
    ASSERT_TRUE(RunExport()) << Log();
    const std::string xml = ReadBytes(out + "/orders.XML");
    ASSERT_NE(xml.find("<Invoices"), std::string::npos);
    EXPECT_EQ(xml.find("xsi:"), std::string::npos);
    EXPECT_EQ(xml.find("orders.xsd"), std::string::npos);
}

TEST_F(FrameExportTest, XdrSchemaKeepsAMatchingFileAndRefusesAFailingOne)
{
    InvoiceReport();
    bool wasOpen = false;
    ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
    InvoiceElements(elements);
    auto schema = [](const char* numberType) {
        return std::string("<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\" "
                           "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
                           "<AttributeType name=\"number\" required=\"yes\" dt:type=\"") +
               numberType +
               "\"/>"
               "<ElementType name=\"Invoices\" content=\"eltOnly\" model=\"closed\">"
               "<AttributeType name=\"source\"/><attribute type=\"source\"/>"
               "<element type=\"Invoice\" minOccurs=\"0\" maxOccurs=\"*\"/></ElementType>"
               "<ElementType name=\"Invoice\" content=\"eltOnly\" model=\"closed\"><attribute type=\"number\"/>"
               "<element type=\"Customer\"/><element type=\"Item\" minOccurs=\"0\" maxOccurs=\"*\"/></ElementType>"
               "<ElementType name=\"Customer\" content=\"textOnly\" model=\"closed\"/>"
               "<AttributeType name=\"qty\" dt:type=\"int\"/><AttributeType name=\"price\" dt:type=\"fixed.14.4\"/>"
               "<ElementType name=\"Item\" content=\"textOnly\" model=\"closed\">"
               "<attribute type=\"qty\"/><attribute type=\"price\"/></ElementType></Schema>";
    };
    doc->Output().validate = true;

    doc->SetSchemaPath(dir.write("orders.xdr", schema("i4")).string());
    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
    EXPECT_NE(ReadBytes(out + "/orders.XML").find("<Invoices xmlns=\"x-schema:"), std::string::npos);
    EXPECT_TRUE(MessageIds().empty());

    // Invoice numbers are no dates: the file fails, is deleted, and the window says so.
    std::filesystem::remove_all(out);
    doc->SetSchemaPath(dir.write("dates.xdr", schema("date")).string());
    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_TRUE(OutputFiles().empty());
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1440});
}

TEST_F(FrameExportTest, TheAnalysisReadsTheBuiltTables)
{
    ThreeFileMapping();
    // Templates as the trap bar leaves them: with their sample lines.
    GetLevelArray()[1].AddSampleLine("INVOICE 1001 ACME & Sons");
    GetLevelArray()[2].AddSampleLine("  ITEM Widget       3    12.50");
    ASSERT_TRUE(BuildTables()) << Log();
    table.SetTablesOutOfDate(false);
    auto recorder = std::make_shared<apptest::PageRecordingShell>();
    InstallShellUi(recorder);
    frame->UpdateCommands();
    frame->Action(cmd::kAnalysis)->trigger();
    ASSERT_EQ(recorder->window.shown.size(), 1u);
    const std::string page = ReadBytes(recorder->window.shown[0].url);
    std::filesystem::remove(recorder->window.shown[0].url);
    // Every test ran over the tables: none reads "Not performed".
    EXPECT_EQ(page.find("Not performed"), std::string::npos) << page;
    const bool tablesTested = page.find("Table Tests: OK") != std::string::npos ||
                              page.find("Table Tests: Warning(s) issued") != std::string::npos;
    EXPECT_TRUE(tablesTested) << page;
}
