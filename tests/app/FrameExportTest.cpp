// Export XML from the main window over a real report, the build engine on
// its worker and the work file: the overwrite question asked through the
// real dialog 159 on the window's thread, answered Yes, Yes To All (asked
// once for a series) and No; Cancel from the status bar during an export;
// validation off with a schema loaded; validation against an XDR schema; the
// analysis page after the tables were built; a question asked while a report
// search runs; no export without a folder; and the Properties tab following
// the element tree's highlight under mouse clicks and keys, its buttons acting
// on that element; an output option changed while the preview builds; a tree
// that reads only the invoices; a preview whose stylesheet cannot be read; a
// validation file that cannot be read, refused before anything is asked or
// written; a file that fails validation, which never takes the place of the
// earlier file of its name; such a file named as its path stands; and all of
// it with the files in folders named as users name theirs.

#include "AnswerMessageBoxes.h"
#include "AppTestSupport.h"
#include "FrameOverExportFixture.h"
#include "tests/support/TestFifo.h"

#include "app/CommandIds.h"
#include "app/ConfirmOverwriteDlg.h"
#include "app/ElementPrompts.h"
#include "app/GuiMessageService.h"
#include "app/MainView.h"
#include "app/ProgramSchemaReaders.h"
#include "app/ShellUi.h"
#include "app/StatusBarEx.h"
#include "app/TreeBar.h"
#include "buildengine/XmlFileSeries.h"
#include "core/ShellServices.h"
#include "core/Url.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FindProgressDlg.h"
#include "dialogbase/ListCtrlEx.h"
#include "outputui/BrowseView.h"
#include "outputui/DatumDefinitionDlg.h"
#include "outputui/ElementPropertyView.h"
#include "outputui/ElementTreeCtrl.h"
#include "support/PathTexts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

namespace {


// The invoice elements as an XDR schema; invoice numbers of the given type.
std::string InvoicesXdr(const char* numberType)
{
    return std::string("<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\" "
                       "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
                       "<AttributeType name=\"number\" required=\"yes\" dt:type=\"") +
           numberType +
           "\"/><ElementType name=\"Invoices\" content=\"eltOnly\" model=\"closed\">"
           "<AttributeType name=\"source\"/><attribute type=\"source\"/>"
           "<element type=\"Invoice\" minOccurs=\"0\" maxOccurs=\"*\"/></ElementType>"
           "<ElementType name=\"Invoice\" content=\"eltOnly\" model=\"closed\"><attribute type=\"number\"/>"
           "<element type=\"Customer\"/><element type=\"Item\" minOccurs=\"0\" maxOccurs=\"*\"/></ElementType>"
           "<ElementType name=\"Customer\" content=\"textOnly\" model=\"closed\"/>"
           "<AttributeType name=\"qty\" dt:type=\"int\"/><AttributeType name=\"price\" dt:type=\"fixed.14.4\"/>"
           "<ElementType name=\"Item\" content=\"textOnly\" model=\"closed\">"
           "<attribute type=\"qty\"/><attribute type=\"price\"/></ElementType></Schema>";
}

// The overwrite question is dialog 159 over the window.
class FrameExportTest : public FrameOverExportFixture {
protected:
    // Analysis, as the window shows it; the page's file goes once read.
    void ReadTheAnalysisPage(std::string& page)
    {
        auto recorder = std::make_shared<apptest::PageRecordingShell>();
        InstallShellUi(recorder);
        frame->UpdateCommands();
        frame->Action(cmd::kAnalysis)->trigger();
        ASSERT_EQ(recorder->window.shown.size(), 1u);
        page = ReadBytes(recorder->window.shown[0].url);
        std::filesystem::remove(recorder->window.shown[0].url);
    }
    // The invoices written and opened as the window's report.
    void OpenInvoiceReport()
    {
        InvoiceReport();
        bool wasOpen = false;
        ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
    }
    // The invoice mapping with Validate on, an earlier export of its file in
    // the folder and every overwrite question answered Yes.
    void ValidatedExportOverAnEarlierOne()
    {
        ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
        InvoiceElements(elements);
        doc->Output().validate = true;
        std::filesystem::create_directories(out);
        dir.write("out/orders.XML", earlierExport);
        AnswerQuestions({CConfirmOverwriteDlg::kIdYes});
    }
    const std::string earlierExport = "<Invoices>earlier export</Invoices>\r\n";

    // Refresh XML once the engine is idle, then waits until the preview is
    // built and the Browse view has come to what `arrived` looks for.
    void RefreshPreviewUntil(const std::function<bool()>& arrived)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine->IsIdle() && !engine->GetCurrentJob(); }, 30000));
        engine->SetPreviewOutOfDate(true);
        frame->UpdateCommands();
        ASSERT_TRUE(frame->Action(cmd::kRefreshXml)->isEnabled());
        frame->Action(cmd::kRefreshXml)->trigger();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return engine->IsIdle() && !engine->GetCurrentJob() && !engine->IsPreviewOutOfDate() && arrived(); },
            30000))
            << Log();
    }

    // Export XML of the invoice mapping, validated against a schema whose
    // check would take hours, started and waited for until its check runs.
    void StartExportCheckedAgainstTheSlowSchema();

    // Three invoices, each its own file (a repeating root), the report open in the window.
    void ThreeFileMapping()
    {
        ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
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


    std::string Question(const std::string& file) const
    {
        return "Do you want to replace the existing \"" + out + "/" + file + "\"?";
    }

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
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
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
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    InvoiceElements(elements);
    doc->Output().validate = true;

    doc->SetSchemaPath(dir.write("orders.xdr", InvoicesXdr("i4")).string());
    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
    EXPECT_NE(ReadBytes(out + "/orders.XML").find("<Invoices xmlns=\"x-schema:"), std::string::npos);
    EXPECT_TRUE(MessageIds().empty());

    // Invoice numbers are no dates: the file fails, is deleted, and the window says so.
    std::filesystem::remove_all(out);
    doc->SetSchemaPath(dir.write("dates.xdr", InvoicesXdr("date")).string());
    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_TRUE(OutputFiles().empty());
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1440});
}

// A file that fails validation in a folder whose name holds letters outside
// ASCII is named in message 1440 as its path stands.
TEST_F(FrameExportTest, AFileThatFailsValidationIsNamedAsItsPathStands)
{
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    InvoiceElements(elements);
    // The invoices have content this schema does not allow.
    doc->SetSchemaPath(dir.write("empty.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                              "<xs:element name=\"Invoices\"><xs:complexType/></xs:element>"
                                              "</xs:schema>")
                           .string());
    doc->Output().validate = true;
    for (const char* folder : {"Données du café", "Größe Ω"}) {
        const std::string target = dir.file(folder).string();
        outputPrompts.exportTarget = ExportTarget{target + "/", "orders"};
        mark = messages->boxes().size();
        ASSERT_TRUE(RunExport()) << Log();
        ASSERT_EQ(MessageIds(), std::vector<unsigned>{1440}) << folder;
        const QString shown = ShownText(messages->boxes().back());
        EXPECT_TRUE(shown.startsWith(QString::fromStdString("Exported XML file " + target + "/orders.XML failed validation")))
            << shown.toStdString();
        EXPECT_FALSE(std::filesystem::exists(target + "/orders.XML")) << folder;
    }
}

// A validation file that cannot be read is refused before the overwrite
// question and before any file is written: the earlier export stays as it
// was and the window names the file it cannot open.
TEST_F(FrameExportTest, AValidationFileThatCannotBeReadIsRefusedBeforeAnythingIsAskedOrWritten)
{
    ASSERT_NO_FATAL_FAILURE(ValidatedExportOverAnEarlierOne());

    const std::filesystem::path folder = dir.file("schemas.xdr");
    std::filesystem::create_directories(folder);
    testsupport::TestFifo fifo(dir.file("pipe.dtd"));
    ASSERT_TRUE(fifo.made());
    const std::filesystem::path locked = dir.write("locked.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    struct UnreadableSchemaCase {
        const char* what;
        std::string path;
    };
    const UnreadableSchemaCase cases[] = {
        {"missing", dir.file("gone.xsd").string()},
        {"named pipe", fifo.path().string()},
        {"folder", folder.string()},
        {"no read permission", locked.string()},
    };
    for (const UnreadableSchemaCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Run as root, the locked file reads all the same: nothing to refuse.
        if (c.path == locked.string() && ::access(c.path.c_str(), R_OK) == 0)
            continue;
        mark = messages->boxes().size();
        asked.clear();
        doc->SetSchemaPath(c.path);
        const bool ended = RunExport();
        if (!ended) {
            // A check that waits on the pipe after all is let go, so the test ends.
            const int writer = ::open(fifo.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        ASSERT_TRUE(ended);
        EXPECT_TRUE(asked.empty());
        ASSERT_EQ(MessageIds(), std::vector<unsigned>{1202});
        EXPECT_EQ(messages->boxes().back().typedText, "Cannot open file " + c.path + ".");
        EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
        EXPECT_EQ(ReadBytes(out + "/orders.XML"), earlierExport);
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// A DTD or schema that is there but cannot be used, itself or a part it
// names, is refused before the overwrite question and before any file is
// written, with 1400 naming it and the reason; the earlier export stays.
TEST_F(FrameExportTest, ASchemaThatCannotBeUsedIsRefusedBeforeAnythingIsAskedOrWritten)
{
    ASSERT_NO_FATAL_FAILURE(ValidatedExportOverAnEarlierOne());

    const std::string schemaStart = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
    testsupport::TestFifo fifo(dir.file("pipe.xsd"));
    ASSERT_TRUE(fifo.made());
    const std::filesystem::path locked = dir.write("locked.xsd", schemaStart + "</xs:schema>");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    auto including = [&](const std::string& name, const std::string& part) {
        return dir.write(name, schemaStart + "<xs:include schemaLocation=\"" + part +
                                   "\"/><xs:element name=\"Invoices\"/></xs:schema>")
            .string();
    };
    struct Case {
        const char* what;
        std::string path;
        const char* reason; // a word of the reason
    };
    const Case cases[] = {
        {"an included schema missing", including("gone-part.xsd", "gone.xsd"), "gone.xsd"},
        {"an included schema a pipe", including("pipe-part.xsd", "pipe.xsd"), "pipe.xsd"},
        {"an included schema unreadable", including("locked-part.xsd", "locked.xsd"), "locked.xsd"},
        {"no XML schema", dir.write("plain.xsd", "<Invoices/>").string(), "plain.xsd"},
        {"no DTD", dir.write("text.dtd", "Invoices hold invoices.\n").string(), "Content error in the external subset (line 1)"},
        {"a DTD entity missing",
         dir.write("parts.dtd", "<!ENTITY % parts SYSTEM \"gone.ent\">\n%parts;\n<!ELEMENT Invoices ANY>\n").string(),
         "gone.ent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run as root, the locked file reads all the same: nothing to refuse.
        if (c.reason == std::string("locked.xsd") && ::access(locked.c_str(), R_OK) == 0)
            continue;
        mark = messages->boxes().size();
        asked.clear();
        doc->SetSchemaPath(c.path);
        ASSERT_TRUE(RunExport()) << Log();
        EXPECT_TRUE(asked.empty());
        ASSERT_EQ(MessageIds(), std::vector<unsigned>{1400});
        const std::string shown = ShownText(messages->boxes().back()).toStdString();
        EXPECT_NE(shown.find("Failed to load DTD or Schema \"" + c.path + "\""), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.reason, shown.find("\n")), std::string::npos) << shown;
        EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
        EXPECT_EQ(ReadBytes(out + "/orders.XML"), earlierExport);
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

namespace {

// The invoices, each its own file, where only invoices 1001 and 1003 are valid.
std::string InvoiceNumbersDtd()
{
    return "<!ELEMENT Invoice (Customer, Item*)>\n"
           "<!ATTLIST Invoice number (1001|1003) #REQUIRED>\n"
           "<!ELEMENT Customer (#PCDATA)>\n"
           "<!ELEMENT Item (#PCDATA)>\n"
           "<!ATTLIST Item qty CDATA #IMPLIED price CDATA #IMPLIED>\n";
}

} // namespace

// A file that fails validation never takes the place of the earlier file of
// its name: the folder keeps it byte for byte and holds nothing else new; in a
// numbered series the files before the failing one are the new ones.
TEST_F(FrameExportTest, AFileThatFailsValidationLeavesTheEarlierFileOfItsName)
{
    ThreeFileMapping();
    doc->Output().validate = true;
    doc->SetSchemaPath(dir.write("numbers.dtd", InvoiceNumbersDtd()).string());
    std::filesystem::create_directories(out);
    const std::string earlier[] = {"earlier one\r\n", "earlier two\n\x01\xff", "earlier three"};
    for (int i = 0; i < 3; ++i)
        dir.write("out/orders" + std::to_string(i + 1) + ".XML", earlier[i]);
    AnswerQuestions({CConfirmOverwriteDlg::kIdYes});

    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_EQ(asked, (std::vector<std::string>{Question("orders1.XML"), Question("orders2.XML")}));
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1440});
    EXPECT_TRUE(ShownText(messages->boxes().back()).contains(QString::fromStdString(out + "/orders2.XML")))
        << ShownText(messages->boxes().back()).toStdString();
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"orders1.XML", "orders2.XML", "orders3.XML"}));
    EXPECT_NE(ReadBytes(out + "/orders1.XML").find("<Invoice number=\"1001\""), std::string::npos);
    EXPECT_EQ(ReadBytes(out + "/orders2.XML"), earlier[1]);
    EXPECT_EQ(ReadBytes(out + "/orders3.XML"), earlier[2]);

    // One file alone: the earlier one stays whole.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    elements.Clear();
    InvoiceElements(elements);
    doc->SetSchemaPath(dir.write("invoices.dtd", "<!ELEMENT Invoices (Invoice*)>\n" + InvoiceNumbersDtd() +
                                                     "<!ATTLIST Invoices source CDATA #IMPLIED>\n")
                           .string());
    dir.write("out/orders.XML", earlier[1]);
    mark = messages->boxes().size();
    asked.clear();
    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_EQ(asked, std::vector<std::string>{Question("orders.XML")});
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1440});
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
    EXPECT_EQ(ReadBytes(out + "/orders.XML"), earlier[1]);
}

TEST_F(FrameExportTest, TheAnalysisReadsTheBuiltTables)
{
    ThreeFileMapping();
    // Templates as the trap bar leaves them: with their sample lines.
    GetLevelArray()[1].AddSampleLine("INVOICE 1001 ACME & Sons");
    GetLevelArray()[2].AddSampleLine("  ITEM Widget       3    12.50");
    ASSERT_TRUE(BuildTables()) << Log();
    table.SetTablesOutOfDate(false);
    std::string page;
    ASSERT_NO_FATAL_FAILURE(ReadTheAnalysisPage(page));
    // Every test ran over the tables: none reads "Not performed".
    EXPECT_EQ(page.find("Not performed"), std::string::npos) << page;
    const bool tablesTested = page.find("Table Tests: OK") != std::string::npos ||
                              page.find("Table Tests: Warning(s) issued") != std::string::npos;
    EXPECT_TRUE(tablesTested) << page;
}

// A bad mapping of an attribute is named by the attribute's own path, a
// repeated attribute name by its numbered one, element text by its element's.
TEST_F(FrameExportTest, TheAnalysisNamesABadAttributeByItsOwnPath)
{
    ThreeFileMapping();
    CElementTreeItem* invoice = elements.GetRootItem();
    CElementNode line("line");
    line.AddDatum(AttrDatum("code", 1, "InvNo"));
    line.AddDatum(AttrDatum("code", 1, "Gone"));
    line.AddDatum(AttrDatum("kind", 1, "Lost"));
    line.AddDatum(TextDatum("line", 1, "Missing"));
    ASSERT_NE(elements.InsertElement(line, invoice), nullptr);
    std::string page;
    ASSERT_NO_FATAL_FAILURE(ReadTheAnalysisPage(page));
    EXPECT_NE(page.find("Bad data items:<ul>\r\n"
                        "<li>Invoice/line/code(2) refers to unknown field &quot;Gone&quot;</li>\r\n"
                        "<li>Invoice/line/kind refers to unknown field &quot;Lost&quot;</li>\r\n"
                        "<li>Invoice/line refers to unknown field &quot;Missing&quot;</li>\r\n</ul>"),
              std::string::npos)
        << page;
}

// Generate Schema from the window, then Export XML validated against that
// schema: blank numbers and dates, as attributes and as element text, are
// written empty and the schema takes them; the file is kept.
TEST_F(FrameExportTest, AGeneratedSchemaTakesTheExportsBlankNumbersAndDates)
{
    UseReport({{
        "INVOICE 1001 01/31/2024 ACME",
        "  ITEM Widget       3    12.50",
        "INVOICE 1002            Beta",
        "  ITEM Gadget                 ",
        "INVOICE      02/29/2024 Gamma",
        "  ITEM Flange      10     1.10",
    }});
    Define(1, "INVOICE", 1);
    PlLevel& item = Define(2, "  ITEM", 1);
    item.SetParent(1);
    item.SetDirection(1);
    item.SetRelationship(1);
    AddField("InvNo", kFieldNumeric, 1, 0, 8, 4);
    AddField("Date", kFieldDate, 1, 0, 13, 10);
    AddField("Customer", kFieldCharacter, 1, 0, 24, 10);
    AddField("Item", kFieldCharacter, 2, 0, 7, 10);
    AddField("Qty", kFieldNumeric, 2, 0, 18, 3);
    AddField("Price", kFieldNumeric, 2, 0, 22, 8, 8, 2);
    bool wasOpen = false;
    ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));

    CElementTreeItem* root = elements.InsertElement(CElementNode("Invoices"), nullptr);
    CElementNode invoice("Invoice");
    invoice.SetTrigger(kTriggerPerTemplate, 1);
    invoice.AddDatum(AttrDatum("number", 1, "InvNo"));
    invoice.AddDatum(AttrDatum("date", 1, "Date"));
    CElementTreeItem* invoiceItem = elements.InsertElement(invoice, root);
    CElementNode date("Date");
    date.AddDatum(TextDatum("Date", 1, "Date"));
    elements.InsertElement(date, invoiceItem);
    CElementNode number("Number");
    number.AddDatum(TextDatum("Number", 1, "InvNo"));
    elements.InsertElement(number, invoiceItem);
    CElementNode line("Item");
    line.SetTrigger(kTriggerPerTemplate, 2);
    line.AddDatum(AttrDatum("qty", 2, "Qty"));
    line.AddDatum(AttrDatum("price", 2, "Price"));
    line.AddDatum(TextDatum("Item", 2, "Item"));
    elements.InsertElement(line, invoiceItem);
    CElementNode qty("Qty");
    qty.AddDatum(TextDatum("Qty", 2, "Qty", true));
    qty.AddDatum(FixedAttrDatum("unit", "pcs")); // its tags stay round a blank text
    elements.InsertElement(qty, invoiceItem);

    CElementDialogPrompts dialogs(frame.get());
    elementPrompts.real = &dialogs;
    const std::string xsd = dir.file("orders.xsd").string();
    elementPrompts.generatePath = xsd;
    frame->UpdateCommands();
    QAction* generate = frame->Action(cmd::kGenerateSchema);
    ASSERT_TRUE(generate->isEnabled());
    generate->trigger();
    ASSERT_TRUE(std::filesystem::exists(xsd));

    doc->SetSchemaPath(xsd);
    doc->Output().validate = true;
    ASSERT_TRUE(RunExport()) << Log();
    std::string boxes;
    for (const auto& box : messages->boxes())
        boxes += box.text + "\n";
    EXPECT_TRUE(MessageIds().empty()) << boxes << ReadBytes(xsd);
    ASSERT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"}) << boxes << ReadBytes(xsd);
    const std::string xml = ReadBytes(out + "/orders.XML");
    // The blanks the schema has to take are there.
    for (const char* blank : {"<Invoice number=\"1002\" date=\"\">", "<Date></Date>", "<Number></Number>",
                              "<Item qty=\"\" price=\"\">Gadget</Item>",
                              "<Qty unit=\"pcs\"></Qty>", "<Invoice number=\"\" date=\"2024-02-29\">"})
        EXPECT_NE(xml.find(blank), std::string::npos) << blank << "\n" << xml;
}

namespace {

// Notes when an event reaches an object: installed after a search's progress
// window, it sees each event before the window's own filter does.
class ArrivalWatch final : public QObject {
public:
    explicit ArrivalWatch(QObject* watched) : m_watched(watched) { qApp->installEventFilter(this); }
    ~ArrivalWatch() override { qApp->removeEventFilter(this); }
    bool arrived = false;

protected:
    bool eventFilter(QObject* object, QEvent*) override
    {
        arrived = arrived || object == m_watched;
        return false;
    }

private:
    QObject* m_watched;
};

} // namespace

TEST_F(FrameExportTest, AQuestionAskedDuringAReportSearchWaitsForItsEndAndIsAnsweredByAClick)
{
    ThreeFileMapping();
    std::filesystem::create_directories(out);
    for (const char* name : {"orders1.XML", "orders2.XML", "orders3.XML"})
        std::ofstream(out + "/" + name) << "old";

    // Each question is answered by a click on Yes To All, as the user does.
    CFindProgressDlg* searching = nullptr;
    bool askedDuringSearch = false;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!question || question->objectName() != QString::number(CConfirmOverwriteDlg::kDialogId) ||
            !question->isVisible())
            return;
        asked.push_back(question->findChild<QLabel*>(ControlName(CConfirmOverwriteDlg::kIdText))->text().toStdString());
        askedDuringSearch = askedDuringSearch || searching;
        QTest::mouseClick(question->findChild<QAbstractButton*>(ControlName(CConfirmOverwriteDlg::kIdYesToAll)),
                          Qt::LeftButton);
    });
    answer.start();

    {
        // A search of the report under way, its progress window pumping.
        CFindProgressDlg progress(frame.get());
        searching = &progress;
        ArrivalWatch question(shellUi.get());
        frame->UpdateCommands();
        ASSERT_TRUE(frame->Action(cmd::kExportXml)->isEnabled());
        frame->Action(cmd::kExportXml)->trigger();
        QDeadlineTimer deadline(30000);
        while (!question.arrived && !deadline.hasExpired())
            progress.PumpMessages();
        ASSERT_TRUE(question.arrived) << "the worker asks about the first file";
        // The search goes on for a while; the question waits for it.
        for (int step = 0; step < 50; ++step) {
            progress.PumpMessages();
            QThread::msleep(2);
        }
        EXPECT_FALSE(progress.IsCancelled());
        searching = nullptr;
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine->GetCurrentJob() == nullptr && engine->IsIdle(); }, 30000))
        << Log();
    EXPECT_FALSE(askedDuringSearch);
    EXPECT_EQ(asked, std::vector<std::string>{Question("orders1.XML")});
    for (const char* name : {"orders1.XML", "orders2.XML", "orders3.XML"})
        EXPECT_NE(ReadBytes(out + "/" + name).find("<Invoice number="), std::string::npos) << name;
}

// A tree that maps only the invoices, over a report that also has their
// items: every invoice is written once, whether the invoices share one file
// or each has its own; the items' table is no part of the rows.
TEST_F(FrameExportTest, ATreeOfTheInvoicesAloneWritesEveryInvoiceOnce)
{
    struct Case {
        bool repeatingRoot;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {false, {"orders.XML"}},
        {true, {"orders1.XML", "orders2.XML", "orders3.XML"}},
    };
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeatingRoot ? "one file per invoice" : "one file");
        elements.Clear();
        CElementTreeItem* parent = nullptr;
        if (!c.repeatingRoot)
            parent = elements.InsertElement(CElementNode("Invoices"), nullptr);
        CElementNode invoice("Invoice");
        invoice.SetTrigger(kTriggerPerTemplate, 1);
        invoice.AddDatum(AttrDatum("number", 1, "InvNo"));
        CElementTreeItem* invoiceItem = elements.InsertElement(invoice, parent);
        CElementNode customer("Customer");
        customer.AddDatum(TextDatum("Customer", 1, "Customer"));
        elements.InsertElement(customer, invoiceItem);
        std::filesystem::remove_all(out);
        mark = messages->boxes().size();

        ASSERT_TRUE(RunExport()) << Log();
        EXPECT_TRUE(MessageIds().empty()) << Log();
        ASSERT_EQ(OutputFiles(), c.files) << Log();
        std::string xml;
        for (const std::string& file : c.files)
            xml += ReadBytes(out + "/" + file);
        for (const char* number : {"1001", "1002", "1003"}) {
            const std::string tag = std::string("<Invoice number=\"") + number + "\">";
            const size_t at = xml.find(tag);
            EXPECT_NE(at, std::string::npos) << number << "\n" << xml;
            EXPECT_EQ(xml.find(tag, at + 1), std::string::npos) << number << "\n" << xml;
        }
        EXPECT_NE(xml.find("<Customer>Gamma</Customer>"), std::string::npos) << xml;
        EXPECT_EQ(xml.find("Widget"), std::string::npos) << xml;
    }
}

// A second child template of the invoices that the tree does not read (their
// notes) takes nothing from the export: each invoice and item is written once.
TEST_F(FrameExportTest, AChildTemplateTheTreeDoesNotReadChangesNothing)
{
    UseReport({{
        "INVOICE 1001 ACME",
        "  ITEM Widget       3    12.50",
        "  NOTE first",
        "  NOTE second",
        "  ITEM Gadget       1     7.25",
        "INVOICE 1002 Beta",
        "  NOTE only",
        "  ITEM Sprocket     2     3.00",
    }});
    InvoiceTemplates();
    PlLevel& note = Define(3, "  NOTE", 1);
    note.SetParent(1);
    note.SetDirection(1);
    note.SetRelationship(1);
    AddField("Note", kFieldCharacter, 3, 0, 7, 10);
    bool wasOpen = false;
    ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
    InvoiceElements(elements);
    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_TRUE(MessageIds().empty()) << Log();
    ASSERT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"}) << Log();
    const std::string xml = ReadBytes(out + "/orders.XML");
    for (const char* tag : {"<Invoice number=\"1001\">", "<Invoice number=\"1002\">", ">Widget</Item>",
                            ">Gadget</Item>", ">Sprocket</Item>"}) {
        const size_t at = xml.find(tag);
        EXPECT_NE(at, std::string::npos) << tag << "\n" << xml;
        EXPECT_EQ(xml.find(tag, at + 1), std::string::npos) << tag << "\n" << xml;
    }
}

TEST_F(FrameExportTest, WithoutAFolderNoExportStartsAndTheUserIsTold)
{
    ThreeFileMapping();
    outputPrompts.exportTarget = ExportTarget{"", "orders"};
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Action(cmd::kExportXml)->isEnabled());
    frame->Action(cmd::kExportXml)->trigger();
    EXPECT_EQ(engine->GetCurrentJob(), nullptr);
    EXPECT_TRUE(engine->IsIdle());
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1416u});
}

TEST_F(FrameExportTest, ThePropertiesTabFollowsTheHighlightAndItsButtonsActOnIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    InvoiceElements(elements);
    frame->SwitchMode(1, 0);
    frame->TreeBar()->show();
    CElementTreeCtrl& tree = *frame->ElementTree();
    tree.ExpandAll(-1);
    QApplication::processEvents();
    CElementPropertyView& pane = *frame->ElementPropertyView();
    ASSERT_TRUE(pane.isVisible());

    CElementTreeItem* invoice = elements.GetRootItem()->GetChild(0);
    CElementTreeItem* customer = invoice->GetChild(0);
    CElementTreeItem* item = invoice->GetChild(1);
    auto click = [&](const CElementTreeItem* target) {
        const QModelIndex index = tree.IndexOf(target);
        tree.scrollTo(index);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(index).center());
        QApplication::processEvents();
    };
    auto shownName = [&] {
        const CElementTreeItem* shown = pane.Element();
        return shown ? shown->GetNode().GetName() : std::string("(none)");
    };

    // Mouse and keys alike move the pane with the highlight.
    click(item);
    ASSERT_EQ(tree.SelectedItem(), item);
    EXPECT_EQ(shownName(), "Item");
    click(customer);
    EXPECT_EQ(shownName(), "Customer");
    QTest::keyClick(&tree, Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(tree.SelectedItem(), item);
    EXPECT_EQ(shownName(), "Item");
    QTest::keyClick(&tree, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(shownName(), "Customer");
    click(invoice);
    EXPECT_EQ(shownName(), "Invoice");
    EXPECT_EQ(pane.List()->GetItemCount(), 3); // its attribute "number", its text subelements Customer and Item

    // Change edits the highlighted element.
    auto* change = pane.findChild<QPushButton*>(ControlName(CElementPropertyView::kIdChange));
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->isEnabled());
    QTest::mouseClick(change, Qt::LeftButton);
    ASSERT_FALSE(elementPrompts.editedNames.empty());
    EXPECT_EQ(elementPrompts.editedNames.back(), "Invoice");

    // Add puts a fixed attribute on it, and the export writes it there.
    bool filled = false;
    QTimer::singleShot(0, frame.get(), [&] {
        auto* dialog = qobject_cast<CDatumDefinitionDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto control = [&](int id) { return dialog->findChild<QWidget*>(ControlName(id)); };
        qobject_cast<QLineEdit*>(control(kIdDatumName))->setText("unit");
        qobject_cast<QRadioButton*>(control(kIdAttribute))->click();
        qobject_cast<QRadioButton*>(control(kIdFixedValue))->click();
        qobject_cast<QLineEdit*>(control(kIdFixedText))->setText("pcs");
        filled = true;
        dialog->accept();
    });
    auto* add = pane.findChild<QPushButton*>(ControlName(CElementPropertyView::kIdAdd));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(filled);
    ASSERT_TRUE(RunExport()) << Log();
    const std::string xml = ReadBytes(out + "/orders.XML");
    EXPECT_NE(xml.find("<Invoice number=\"1001\" unit=\"pcs\">"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<Customer unit="), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<Item qty=\"3\" price=\"12.50\" unit="), std::string::npos) << xml;
}

// An output option changed while the preview builds: the files written with
// the old options are not taken for the new ones; the preview is built again.
TEST_F(FrameExportTest, AnOptionChangedWhileThePreviewBuildsIsNotLost)
{
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    InvoiceElements(elements);
    const std::string stylesheet = dir.file("orders.xsl").string();
    std::ofstream(stylesheet) << "<xsl:stylesheet version=\"1.0\" "
                                 "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>";
    doc->SetStylesheet(stylesheet, "xsl");
    doc->Output().includeStylesheet = false;
    std::filesystem::create_directories(out);
    const std::string previousFolder = GetFolderSetting(kFolderXmlExport);
    ASSERT_TRUE(SetFolderSetting(kFolderXmlExport, out + "/"));
    // The worker waits at its first look at the cancel flag until the option has changed.
    std::atomic<bool> reached{false};
    std::atomic<bool> go{false};
    const std::thread::id window = std::this_thread::get_id();
    engine->SetCancelProbe([&] {
        if (std::this_thread::get_id() != window && !go.load()) {
            reached = true;
            while (!go.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    });

    frame->SwitchMode(1, 1); // the Browse tab builds the preview
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached.load(); }, 30000)) << Log();
    ASSERT_EQ(engine->GetState(), kEnginePreviewingXml);
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Action(cmd::kIncludeStylesheet)->isEnabled());
    frame->Action(cmd::kIncludeStylesheet)->trigger();
    ASSERT_TRUE(doc->Output().includeStylesheet);
    go = true;

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return engine->IsIdle() && !engine->GetCurrentJob() && !engine->IsPreviewOutOfDate(); }, 30000))
        << Log();
    CXmlFileSeries& series = frame->XmlFileSeries();
    ASSERT_GT(series.GetCount(), 0);
    const char* first = series.MoveFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(ReadBytes(first).find("<?xml-stylesheet"), std::string::npos)
        << "the preview shows the option as it now is";
    frame->UpdateCommands();
    EXPECT_FALSE(frame->Action(cmd::kRefreshXml)->isEnabled());
    engine->SetCancelProbe(nullptr);
    SetFolderSetting(kFolderXmlExport, previousFolder);
}

// A preview whose stylesheet the page cannot read says so in a line above
// the page; a stylesheet that can be read shows no such line.
TEST_F(FrameExportTest, APreviewWhoseStylesheetCannotBeReadSaysSoAboveThePage)
{
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    InvoiceElements(elements);
    std::filesystem::create_directories(out);
    const std::string previousFolder = GetFolderSetting(kFolderXmlExport);
    ASSERT_TRUE(SetFolderSetting(kFolderXmlExport, out + "/"));
    const std::string good = dir.write("look.xsl", "<xsl:stylesheet version=\"1.0\" "
                                                   "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>")
                                 .string();
    std::filesystem::copy_file(good, out + "/near.xsl");
    const std::string broken = dir.write("broken.xsl", "<xsl:stylesheet version=\"1.0\"").string();
    const std::string css = dir.write("look.css", "Invoice { display: block }").string();
    struct Case {
        std::string location;
        const char* type;
        bool unread;
    };
    const Case cases[] = {
        {good, "xsl", false},
        {"near.xsl", "xsl", false}, // beside the XML file, as the page finds it
        {dir.file("missing.xsl").string(), "xsl", true},
        {"missing.xsl", "xsl", true},
        {broken, "xsl", true},
        {"http://127.0.0.1:9/look.xsl", "xsl", true}, // the preview reads nothing from elsewhere
        {css, "css", false},
        {dir.file("missing.css").string(), "css", true},
    };
    CBrowseView* browse = frame->BrowseView();
    ASSERT_NE(browse, nullptr);
    frame->SwitchMode(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        doc->SetStylesheet(c.location, c.type);
        doc->Output().includeStylesheet = true;
        ASSERT_NO_FATAL_FAILURE(RefreshPreviewUntil([&] { return browse->State() == CBrowseView::kStateShowing; }));
        const std::string shown = browse->ShownAddress();
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(ReadBytes(shown).find("<?xml-stylesheet"), std::string::npos);
        const QLabel* notice = browse->StylesheetNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(!notice->isHidden(), c.unread);
        if (c.unread) {
            EXPECT_EQ(notice->text().toStdString(), "Cannot access stylesheet \"" + c.location + "\".");
        }
    }
    // The view's own pages show no such line.
    engine->SetPreviewOutOfDate(true);
    frame->UpdateCommands();
    frame->Action(cmd::kRefreshXml)->trigger();
    EXPECT_TRUE(browse->StylesheetNotice()->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->IsIdle() && !engine->GetCurrentJob(); }, 30000));
    SetFolderSetting(kFolderXmlExport, previousFolder);
}

// A DTD that cannot be read is named on the preview's error page as its path
// stands, not by the escaped URL the previewed file names it with.
TEST_F(FrameExportTest, ThePreviewsErrorPageNamesADtdThatCannotBeReadAsItsPathStands)
{
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    InvoiceElements(elements);
    std::filesystem::create_directories(out);
    const std::string previousFolder = GetFolderSetting(kFolderXmlExport);
    ASSERT_TRUE(SetFolderSetting(kFolderXmlExport, out + "/"));
    std::filesystem::create_directories(dir.file("Données du café & 50% #1"));
    const std::string dtd = dir.write("Données du café & 50% #1/orders.dtd", "<!ELEMENT Invoices (Invoice*>\n").string();
    doc->SetSchemaPath(dtd);
    doc->Output().validate = true;
    CBrowseView* browse = frame->BrowseView();
    ASSERT_NE(browse, nullptr);
    frame->SwitchMode(1, 1);
    ASSERT_NO_FATAL_FAILURE(RefreshPreviewUntil([&] { return !browse->ErrorPagePath().empty(); }));
    const std::string html = ReadBytes(browse->ErrorPagePath());
    EXPECT_NE(html.find("Cannot read the DTD \"" + testsupport::htmlEscaped(dtd) + "\": "), std::string::npos) << html;
    EXPECT_EQ(html.find("%20"), std::string::npos) << html;
    SetFolderSetting(kFolderXmlExport, previousFolder);
}

namespace {

// The test's temporary files (the report, the schemas, the output folder and
// the work folder with its database) live under a folder of the given name:
// set before the fixture makes its folders, put back once they are gone.
class TempFilesUnderFolderNamed {
public:
    explicit TempFilesUnderFolderNamed(const std::string& name)
    {
        if (const char* previous = std::getenv("TMPDIR"))
            m_previous = previous;
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-names-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        m_outer = pattern;
        const std::filesystem::path folder = m_outer / name;
        std::filesystem::create_directory(folder);
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TempFilesUnderFolderNamed()
    {
        if (m_previous)
            ::setenv("TMPDIR", m_previous->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::error_code error;
        std::filesystem::remove_all(m_outer, error);
    }
    TempFilesUnderFolderNamed(const TempFilesUnderFolderNamed&) = delete;
    TempFilesUnderFolderNamed& operator=(const TempFilesUnderFolderNamed&) = delete;

private:
    std::optional<std::string> m_previous;
    std::filesystem::path m_outer;
};

struct FolderNameCase {
    const char* id; // the case's name in the test's name
    const char* folder;
};

class FramePathNamesTest : private TempFilesUnderFolderNamed,
                           public FrameExportTest,
                           public ::testing::WithParamInterface<FolderNameCase> {
protected:
    FramePathNamesTest() : TempFilesUnderFolderNamed(GetParam().folder) {}
};

// The invoice elements as a DTD whose parts come from an entity beside it.
constexpr char kPathNamesDtd[] = "<!ENTITY % parts SYSTEM \"parts.ent\">\n%parts;\n"
                                 "<!ELEMENT Invoices (Invoice*)>\n<!ATTLIST Invoices source CDATA #IMPLIED>\n";
constexpr char kPathNamesDtdParts[] =
    "<!ELEMENT Invoice (Customer, Item*)>\n<!ATTLIST Invoice number CDATA #REQUIRED>\n"
    "<!ELEMENT Customer (#PCDATA)>\n<!ELEMENT Item (#PCDATA)>\n"
    "<!ATTLIST Item qty CDATA #IMPLIED price CDATA #IMPLIED>\n";
// The same as an XML schema whose invoice comes from a schema it includes.
constexpr char kPathNamesXsd[] =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <xs:include schemaLocation=\"parts.xsd\"/>\n"
    "  <xs:element name=\"Invoices\"><xs:complexType><xs:sequence>\n"
    "    <xs:element ref=\"Invoice\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>\n"
    "  </xs:sequence><xs:attribute name=\"source\"/></xs:complexType></xs:element>\n"
    "</xs:schema>\n";
constexpr char kPathNamesXsdParts[] =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <xs:element name=\"Invoice\"><xs:complexType><xs:sequence>\n"
    "    <xs:element name=\"Customer\" type=\"xs:string\"/>\n"
    "    <xs:element name=\"Item\" minOccurs=\"0\" maxOccurs=\"unbounded\"><xs:complexType><xs:simpleContent>\n"
    "      <xs:extension base=\"xs:string\"><xs:attribute name=\"qty\"/><xs:attribute name=\"price\"/>"
    "</xs:extension>\n"
    "    </xs:simpleContent></xs:complexType></xs:element>\n"
    "  </xs:sequence><xs:attribute name=\"number\" use=\"required\"/></xs:complexType></xs:element>\n"
    "</xs:schema>\n";

} // namespace

// Everything lives in a folder named as users name theirs: Export XML
// validates against a DTD, an XML schema and an XDR schema there (whose
// parts lie beside them) and keeps its file, which names the schema by its
// file: URL; a file the schema refuses is still refused; the name is found
// beside its folder and as a URL; the Analysis page and the log of a failed
// Load DTD/Schema name the files as they are; Load DTD/Schema reads the
// schema with its included part.
TEST_P(FramePathNamesTest, SchemasInTheFolderServeTheExportTheLoadAndThePages)
{
    using testsupport::fileUrl;
    using testsupport::htmlEscaped;
    using testsupport::xmlEscaped;
    const std::string folder = dir.path().string();
    ASSERT_NE(folder.find(std::string("/") + GetParam().folder + "/"), std::string::npos) << folder;
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    const std::string report = dir.file("report.txt").string();
    InvoiceElements(elements);
    const std::string dtd = dir.write("orders.dtd", kPathNamesDtd).string();
    dir.write("parts.ent", kPathNamesDtdParts);
    const std::string xsd = dir.write("orders.xsd", kPathNamesXsd).string();
    dir.write("parts.xsd", kPathNamesXsdParts);
    const std::string xdr = dir.write("orders.xdr", InvoicesXdr("i4")).string();
    const std::string dates = dir.write("dates.xdr", InvoicesXdr("date")).string();

    // Export XML, validated.
    struct Export {
        std::string schema;
        std::string named; // how the file names it
        bool kept;
    };
    const Export exports[] = {
        {dtd, "<!DOCTYPE Invoices SYSTEM \"" + fileUrl(dtd) + "\">", true},
        {xsd, " xsi:noNamespaceSchemaLocation=\"" + xmlEscaped(fileUrl(xsd)) + "\"", true},
        {xdr, "<Invoices xmlns=\"x-schema:" + xmlEscaped(fileUrl(xdr)) + "\"", true},
        {dates, "", false}, // invoice numbers are no dates
    };
    doc->Output().validate = true;
    for (const Export& e : exports) {
        SCOPED_TRACE(e.schema);
        std::filesystem::remove_all(out);
        mark = messages->boxes().size();
        doc->SetSchemaPath(e.schema);
        ASSERT_TRUE(RunExport()) << Log();
        if (!e.kept) {
            EXPECT_TRUE(OutputFiles().empty());
            EXPECT_EQ(MessageIds(), std::vector<unsigned>{1440});
            continue;
        }
        ASSERT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"}) << Log();
        EXPECT_TRUE(MessageIds().empty()) << messages->boxes().back().text;
        const std::string xml = ReadBytes(out + "/orders.XML");
        EXPECT_NE(xml.find(e.named), std::string::npos) << xml;
    }

    // The file is found beside its folder, by its path and by its URL.
    for (const auto& [base, name] : std::vector<std::pair<std::string, std::string>>{
             {folder + "/", "orders.xsd"}, {"", xsd}, {"", fileUrl(xsd)}, {out + "/", "../orders.xsd"}}) {
        std::string located;
        bool local = false;
        EXPECT_TRUE(LocateFileOrUrl(base, name, located, &local, true)) << base << " + " << name;
        EXPECT_EQ(located, xsd);
        EXPECT_TRUE(local);
    }
    mark = messages->boxes().size();

    // The Analysis page names the report and the schema as they are.
    doc->SetSchemaPath(xsd);
    std::string analysis;
    ASSERT_NO_FATAL_FAILURE(ReadTheAnalysisPage(analysis));
    EXPECT_NE(analysis.find("Report: " + htmlEscaped(report) + "<br>"), std::string::npos) << analysis;
    EXPECT_NE(analysis.find("<p>Validation: Validating with &quot;" + htmlEscaped(xsd) + "&quot;.</p>"),
              std::string::npos)
        << analysis;

    // Load DTD/Schema reads the schema and its included part.
    CProgramSchemaReaders readers;
    doc->SetSchemaReaders(&readers);
    elementPrompts.schemaName = xsd;
    elementPrompts.rootElement = "Invoices";
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Action(cmd::kLoadSchema)->isEnabled());
    frame->Action(cmd::kLoadSchema)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(MessageIds().empty()) << messages->boxes().back().text;
    const CElementTreeItem* root = elements.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetNode().GetName(), "Invoices");
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(root->GetChildren()[0]->GetNode().GetName(), "Invoice"); // from the included part
    EXPECT_EQ(doc->SchemaPath(), xsd);

    // A load that fails keeps its notes in a log that names the schema.
    const std::string broken =
        dir.write("broken.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                                "  <xs:element name=\"a\" type=\"xs:nothing\"/>\n</xs:schema>\n")
            .string();
    elementPrompts.schemaName = broken;
    frame->Action(cmd::kLoadSchema)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1451});
    const std::string log = doc->SchemaLogPath();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(ReadBytes(log).find("The schema &quot;" + htmlEscaped(broken) + "&quot; was not loaded."),
              std::string::npos)
        << ReadBytes(log);
    doc->SetSchemaReaders(nullptr);
}

INSTANTIATE_TEST_SUITE_P(FolderNames, FramePathNamesTest,
                         ::testing::Values(FolderNameCase{"Accent", "Données du café"},
                                           FolderNameCase{"Omega", "Größe Ω"},
                                           FolderNameCase{"Blank", "My Reports"},
                                           FolderNameCase{"Ampersand", "a&b"},
                                           FolderNameCase{"Percent", "50% off"},
                                           FolderNameCase{"PercentEscape", "x%41y"},
                                           FolderNameCase{"Hash", "no #1"},
                                           FolderNameCase{"Question", "why?"},
                                           FolderNameCase{"Semicolon", "a;b"},
                                           FolderNameCase{"Backslash", "back\\slash"},
                                           FolderNameCase{"AllAtOnce", "Données du café & 50% #1"}),
                         [](const ::testing::TestParamInfo<FolderNameCase>& info) { return info.param.id; });

// Names beyond ASCII validate against a DTD as they do against an XML
// schema: the DTD and each of its parts are read in the encoding they
// declare, UTF-8 without a declaration, and names compare as characters.
TEST_F(FrameExportTest, NamesBeyondAsciiValidateAgainstADtdInItsOwnEncoding)
{
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    InvoiceElements(elements);
    const std::string root = "Rechnungs\xFC" "bersicht"; // the program's Windows-1252
    ASSERT_TRUE(elements.SetItemName(elements.GetRootItem(), root));
    doc->Output().validate = true;
    const std::string rootDecl = "<!ELEMENT " + root + " (Invoice*)>\n<!ATTLIST " + root + " source CDATA #IMPLIED>\n";
    const std::string utf8RootDecl = "<!ELEMENT Rechnungsübersicht (Invoice*)>\n"
                                     "<!ATTLIST Rechnungsübersicht source CDATA #IMPLIED>\n";
    // An entity in Windows-1252 with a name of its own beyond ASCII.
    dir.write("teile.ent", std::string("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n") + kPathNamesDtdParts +
                               "<!ATTLIST Invoice w\xE4hrung CDATA #IMPLIED>\n");
    struct Case {
        const char* file;
        std::string text;
        bool kept;
    };
    const Case cases[] = {
        {"utf8.dtd", utf8RootDecl + kPathNamesDtdParts, true},
        {"parts.dtd", "<!ENTITY % parts SYSTEM \"teile.ent\">\n%parts;\n" + utf8RootDecl, true},
        {"declared.dtd", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n" + rootDecl + kPathNamesDtdParts, true},
        // Another name: the file does not match its DTD.
        {"other.dtd", "<!ELEMENT Rechnungsuebersicht (Invoice*)>\n" + std::string(kPathNamesDtdParts), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(out);
        mark = messages->boxes().size();
        doc->SetSchemaPath(dir.write(c.file, c.text).string());
        ASSERT_TRUE(RunExport()) << Log();
        if (!c.kept) {
            EXPECT_TRUE(OutputFiles().empty());
            EXPECT_EQ(MessageIds(), std::vector<unsigned>{1440});
            continue;
        }
        EXPECT_TRUE(MessageIds().empty()) << messages->boxes().back().text;
        ASSERT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
        EXPECT_NE(ReadBytes(out + "/orders.XML").find("<!DOCTYPE Rechnungsübersicht SYSTEM"), std::string::npos);
    }
}

namespace {

// The processes this one started that are still there, zombies included, by name.
std::vector<std::string> ChildProcesses()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (name) state ppid ...
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        if (parent == static_cast<long>(::getpid()))
            names.push_back(line.substr(open + 1, close - open - 1) + " " + state);
    }
    return names;
}

bool CheckRuns()
{
    for (const std::string& name : ChildProcesses())
        if (name.rfind("tarnwick-xmlche", 0) == 0) // the kernel keeps 15 characters of the name
            return true;
    return false;
}

// An XML schema of 40 nested optional repeated choices: libxml2's compile of
// its content model would run for hours.
std::string SlowSchema()
{
    std::string groups;
    for (int i = 0; i < 40; ++i)
        groups += "<xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\"><xs:element ref=\"a\" minOccurs=\"0\" "
                  "maxOccurs=\"unbounded\"/><xs:element ref=\"b\" minOccurs=\"0\"/>";
    for (int i = 0; i < 40; ++i)
        groups += "</xs:choice>";
    return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
           "<xs:element name=\"a\"/><xs:element name=\"b\"/>"
           "<xs:element name=\"Invoices\"><xs:complexType>" +
           groups + "</xs:complexType></xs:element></xs:schema>";
}

// Ends the run with a message if it is not released within its limit: a
// wait on the window's thread that never ends fails the test instead of
// hanging the run.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : m_thread([this, limit, what = std::move(what)] {
              std::unique_lock lock(m_mutex);
              if (m_changed.wait_for(lock, limit, [this] { return m_released; }))
                  return;
              std::fprintf(stderr, "%s did not end within %lld s\n", what.c_str(),
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              std::_Exit(EXIT_FAILURE);
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::thread m_thread; // last: starts once the rest is ready
};

} // namespace

void FrameExportTest::StartExportCheckedAgainstTheSlowSchema()
{
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    InvoiceElements(elements);
    doc->Output().validate = true;
    doc->SetSchemaPath(dir.write("slow.xsd", SlowSchema()).string());
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Action(cmd::kExportXml)->isEnabled());
    frame->Action(cmd::kExportXml)->trigger();
    ASSERT_TRUE(QTest::qWaitFor(CheckRuns, 60000)) << Log();
}

// libxml2 compiles a content model of nested optional repeated choices at a
// cost that grows far faster than its size: checked against such a schema,
// the export would run for hours. The status bar's Cancel ends the check at
// once, and the process that ran it is gone.
TEST_F(FrameExportTest, CancelEndsALongSchemaCheckAndLeavesNoProcess)
{
    ASSERT_NO_FATAL_FAILURE(StartExportCheckedAgainstTheSlowSchema());
    frame->OnCancelJob();
    const auto cancelled = std::chrono::steady_clock::now();
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine->GetCurrentJob() == nullptr && engine->IsIdle(); }, 60000));
    // Ending the check takes one look at the cancel flag; a tenth of the
    // bound is what a busy machine needs.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(10));
    EXPECT_TRUE(ChildProcesses().empty()) << ChildProcesses().front();
    EXPECT_FALSE(frame->StatusBarEx()->IsInProgress());
}

// Closing the program while such a check runs: the close cancels the export
// and waits for it, and that wait is as short as the status bar's Cancel,
// with no process left behind.
TEST_F(FrameExportTest, ClosingTheProgramDuringALongSchemaCheckEndsItAndLeavesNoProcess)
{
    ASSERT_NO_FATAL_FAILURE(StartExportCheckedAgainstTheSlowSchema());
    prompts.answers = {IDNO}; // a question to save the profile is answered No
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Action(cmd::kExit)->isEnabled());
    {
        // Ending the check takes one look at the cancel flag and a kill; the
        // check itself, left to run, would take hours (and the helper's own
        // processor bound is 30 s, so a close that did not cancel shows too).
        Watchdog bound(std::chrono::seconds(15), "Closing the window during a schema check");
        frame->Action(cmd::kExit)->trigger();
    }
    EXPECT_TRUE(frame->IsClosing());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(engine->GetCurrentJob(), nullptr);
    EXPECT_TRUE(engine->IsIdle());
    EXPECT_TRUE(ChildProcesses().empty()) << ChildProcesses().front();
}

namespace {

// Whether this process holds a file of folder open for reading only: the
// check of an exported file reads it so (the export writes it).
bool ReadingAFileIn(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
        if (unreadable || target.rfind(folder + "/", 0) != 0)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key, value;
        while (info >> key >> value)
            if (key == "flags:" && (std::stoul(value, nullptr, 8) & O_ACCMODE) == O_RDONLY)
                return true;
    }
    return false;
}

} // namespace

// The status bar's Cancel, pressed while the check of the exported file
// against its DTD reads the file, ends the check there: the check looks at
// the cancel flag as it reads. No file takes the name, and no message says
// the file failed.
TEST_F(FrameExportTest, CancelEndsTheDtdCheckOfAnExportedFileWhileItReadsTheFile)
{
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    InvoiceElements(elements);
    doc->Output().validate = true;
    doc->SetSchemaPath(dir.write("invoices.dtd", "<!ELEMENT Invoices ANY>\n").string());
    std::filesystem::create_directories(out);
    // The worker's look at the flag while the check reads the file waits
    // there until the window has pressed Cancel, then sees the flag as it is.
    std::atomic<bool> reading{false};
    std::atomic<bool> pressed{false};
    const std::thread::id window = std::this_thread::get_id();
    engine->SetCancelProbe([&] {
        if (std::this_thread::get_id() == window || !ReadingAFileIn(out))
            return false;
        reading = true;
        for (int i = 0; i < 60000 && !pressed.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return pressed.load();
    });
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Action(cmd::kExportXml)->isEnabled());
    frame->Action(cmd::kExportXml)->trigger();
    const bool reached = QTest::qWaitFor([&] { return reading.load() || (engine->IsIdle() && !engine->GetCurrentJob()); },
                                         60000);
    EXPECT_TRUE(reached && reading.load()) << "the check never looked at the cancel flag while it read the file\n"
                                           << Log();
    frame->OnCancelJob();
    pressed = true;
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine->GetCurrentJob() == nullptr && engine->IsIdle(); }, 60000));
    engine->SetCancelProbe(nullptr);
    EXPECT_NE(Log().find("was cancelled"), std::string::npos) << Log();
    EXPECT_TRUE(MessageIds().empty()) << messages->boxes().back().text;
    EXPECT_TRUE(OutputFiles().empty());
    EXPECT_FALSE(frame->StatusBarEx()->IsInProgress());
}

// The export's worker shows a stop message when the DTD or schema it is to
// check against cannot be opened or used, and its job ends once that is
// answered: the status bar shows neither the job's progress nor its Cancel
// under the box, as under the messages the window shows after a job's end.
TEST_F(FrameExportTest, UnderTheWorkersStopMessageTheStatusBarShowsNoProgressNorCancel)
{
    ASSERT_NO_FATAL_FAILURE(ValidatedExportOverAnEarlierOne());
    std::filesystem::create_directories(dir.file("folder.xsd"));
    struct Case {
        const char* what;
        std::string path;
        unsigned message;
    };
    const Case cases[] = {
        {"missing", dir.file("gone.xsd").string(), 1202},
        {"a folder in its place", dir.file("folder.xsd").string(), 1202},
        {"no XML in it", dir.write("text.xsd", "Invoices hold invoices.\n").string(), 1400},
    };
    const std::shared_ptr<IMessageService> recording = SetMessageService(std::make_shared<CGuiMessageService>());
    struct Seen {
        bool jobRuns = false, inProgress = false, progressShown = false, cancelShown = false;
        QString title;
    };
    std::map<unsigned, Seen> seen;
    CStatusBarEx* bar = frame->StatusBarEx();
    apptest::AnswerMessageBoxes answer([&](unsigned id) {
        const auto shown = [bar](const char* name) {
            const QWidget* widget = bar->findChild<QWidget*>(QString::fromLatin1(name));
            return widget && widget->isVisible();
        };
        seen[id] = {engine->GetCurrentJob() != nullptr, bar->IsInProgress(),
                    shown("ProgressBox") || shown("ProgressText"),
                    bar->CancelButton() && bar->CancelButton()->isVisible(), frame->windowTitle()};
    });
    answer.start();
    const QString title = frame->windowTitle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        doc->SetSchemaPath(c.path);
        ASSERT_TRUE(RunExport()) << Log();
        ASSERT_EQ(seen.count(c.message), 1u) << Log();
        const Seen& box = seen[c.message];
        EXPECT_TRUE(box.jobRuns) << "the box is the worker's, asked while its job runs";
        EXPECT_FALSE(box.inProgress);
        EXPECT_FALSE(box.progressShown);
        EXPECT_FALSE(box.cancelShown);
        EXPECT_EQ(box.title.toStdString(), title.toStdString());
        EXPECT_FALSE(bar->IsInProgress());
        EXPECT_EQ(ReadBytes(out + "/orders.XML"), earlierExport);
    }
    answer.stop();
    SetMessageService(recording);
}

// The status line says what an export wrote only while that holds: a new
// export takes it back as it starts, and one that fails ("Can't write to
// XML file.") leaves no line claiming the files of the one before.
TEST_F(FrameExportTest, AnExportThatCannotWriteLeavesNoLineOfTheFilesWrittenBefore)
{
    ASSERT_NO_FATAL_FAILURE(OpenInvoiceReport());
    InvoiceElements(elements);
    ASSERT_TRUE(RunExport()) << Log();
    CStatusBarEx* bar = frame->StatusBarEx();
    ASSERT_TRUE(bar->PaneText(1).startsWith(QStringLiteral("XML files written: 1"))) << bar->PaneText(1).toStdString();
    const std::string written = ReadBytes(out + "/orders.XML");

    // From the question about the earlier file on, no file may grow: the
    // first block the export writes fails, as in a full folder.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QString lineWhileAsked = QStringLiteral("not asked");
    AnswerQuestions({CConfirmOverwriteDlg::kIdYes}, [&] {
        lineWhileAsked = bar->PaneText(1);
        rlimit none = before;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    });
    mark = messages->boxes().size();
    const bool ended = RunExport();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(ended) << Log();
    EXPECT_EQ(lineWhileAsked.toStdString(), "");
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1425}) << Log();
    EXPECT_EQ(bar->PaneText(1).toStdString(), "");
    EXPECT_EQ(ReadBytes(out + "/orders.XML"), written);
}
