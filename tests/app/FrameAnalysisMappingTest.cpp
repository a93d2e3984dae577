// The Analysis command over an output tree loaded from a DTD in the main
// window, whose optional children load unmapped and are then given fields
// through Edit Element: what the page calls unmapped and unused agrees with
// what Export XML writes, over a real report and the build engine on its worker.

#include "AppTestSupport.h"
#include "FrameOverExportFixture.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/ProfileDocument.h"
#include "app/ProgramSchemaReaders.h"
#include "app/ShellUi.h"
#include "outputui/ElementTreeCtrl.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace tarnwick;

namespace {

// Optional children, as a DTD gives them: each loads with the repetition
// "Unmapped". Lieferung holds a child of its own.
const char kInvoicesDtd[] = "<!ELEMENT Invoices (Invoice*)>\n"
                            "<!ELEMENT Invoice (Postleitzahl?, Land?, Hinweis?, Lieferung?)>\n"
                            "<!ELEMENT Postleitzahl (#PCDATA)>\n"
                            "<!ELEMENT Land (#PCDATA)>\n"
                            "<!ELEMENT Hinweis (#PCDATA)>\n"
                            "<!ELEMENT Lieferung (Artikel)>\n"
                            "<!ELEMENT Artikel (#PCDATA)>\n";

class FrameAnalysisMappingTest : public FrameOverExportFixture {
protected:
    void BeforeTheWindow() override { doc->SetSchemaReaders(&readers); }

    bool run(int id)
    {
        frame->UpdateCommands();
        QAction* action = frame->Action(id);
        if (!action->isEnabled())
            return false;
        action->trigger();
        QApplication::processEvents();
        return true;
    }

    // The invoice report open in the window, its templates with their sample
    // lines, and the output tree loaded from the DTD by Load DTD/Schema.
    void LoadTheDtdOverTheInvoices()
    {
        InvoiceReport();
        bool wasOpen = false;
        ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
        GetLevelArray()[1].AddSampleLine("INVOICE 1001 ACME & Sons");
        GetLevelArray()[2].AddSampleLine("  ITEM Widget       3    12.50");
        elementPrompts.schemaName = dir.write("invoices.dtd", kInvoicesDtd).string();
        elementPrompts.rootElement = "Invoices";
        ASSERT_TRUE(run(cmd::kLoadSchema));
        ASSERT_TRUE(MessageIds().empty()) << messages->boxes().back().text;
        ASSERT_NE(elements.GetRootItem(), nullptr);
        frame->SwitchMode(1, 0);
    }

    CElementTreeItem* Element(const std::string& path)
    {
        CElementTreeItem* item = elements.GetRootItem();
        std::string rest = path;
        while (item && !rest.empty()) {
            const auto slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
            CElementTreeItem* next = nullptr;
            for (const auto& child : item->GetChildren())
                if (child->GetNode().GetName() == name)
                    next = child.get();
            item = next;
        }
        return item;
    }

    // Edit Element on the element, its sheet answered with the given change.
    void EditElement(const std::string& path, const std::function<void(CElementNode&)>& change)
    {
        CElementTreeItem* item = Element(path);
        ASSERT_NE(item, nullptr) << path;
        frame->ElementTree()->SelectItem(item);
        CElementNode edited(item->GetNode());
        change(edited);
        elementPrompts.edits.push_back(edited);
        ASSERT_TRUE(run(cmd::kEditElement));
        ASSERT_TRUE(elementPrompts.edits.empty());
    }
    // The element's text taken from a field, as the sheet's data item page sets it.
    void MapText(const std::string& path, int level, const std::string& field)
    {
        EditElement(path, [&](CElementNode& node) {
            ASSERT_GT(node.GetDatumCount(), 0) << path;
            CDatum* text = node.GetDatum(0);
            ASSERT_TRUE(text->IsText()) << path;
            text->SetLevel(level);
            text->SetFieldName(field);
        });
    }

    std::string ReadTheAnalysisPage()
    {
        auto recorder = std::make_shared<apptest::PageRecordingShell>();
        InstallShellUi(recorder);
        const bool ran = run(cmd::kAnalysis);
        InstallShellUi(shellUi);
        if (!ran || recorder->window.shown.size() != 1u)
            return {};
        const std::string url = recorder->window.shown[0].url;
        std::string page = ReadBytes(url);
        std::filesystem::remove(url);
        return page;
    }
    bool RunExport()
    {
        if (!run(cmd::kExportXml))
            return false;
        return QTest::qWaitFor([this] { return engine->GetCurrentJob() == nullptr && engine->IsIdle(); }, 30000);
    }

    static std::string Section(const std::string& page, const std::string& heading)
    {
        const auto start = page.find(heading + "<ul>");
        if (start == std::string::npos)
            return {};
        return page.substr(start, page.find("</ul>", start) - start);
    }

    CProgramSchemaReaders readers;
};

} // namespace

// Optional leaves given fields stay "Unmapped" in their repetition and are
// written with their values: the page neither lists them as unmapped nor
// their fields as unused. An optional leaf left without a field, and an
// optional element with children (which the export leaves out, children and
// all), are still listed, and the field only such a child uses stays unused.
TEST_F(FrameAnalysisMappingTest, MappedOptionalLeavesAreNeitherUnmappedNorTheirFieldsUnused)
{
    ASSERT_NO_FATAL_FAILURE(LoadTheDtdOverTheInvoices());
    for (const char* path : {"Invoice", "Invoice/Postleitzahl", "Invoice/Land", "Invoice/Hinweis", "Invoice/Lieferung"})
        ASSERT_EQ(Element(path)->GetNode().GetTriggerMode(), kTriggerUnmapped) << path;

    ASSERT_NO_FATAL_FAILURE(EditElement("Invoice", [](CElementNode& node) { node.SetTrigger(kTriggerPerTemplate, 1); }));
    ASSERT_NO_FATAL_FAILURE(MapText("Invoice/Postleitzahl", 1, "InvNo"));
    ASSERT_NO_FATAL_FAILURE(MapText("Invoice/Land", 1, "Customer"));
    ASSERT_NO_FATAL_FAILURE(MapText("Invoice/Lieferung/Artikel", 2, "Item"));
    ASSERT_EQ(Element("Invoice/Postleitzahl")->GetNode().GetTriggerMode(), kTriggerUnmapped);

    // What Export XML writes of them.
    ASSERT_TRUE(RunExport()) << Log();
    ASSERT_TRUE(MessageIds().empty()) << messages->boxes().back().text;
    const std::string xml = ReadBytes(out + "/orders.XML");
    EXPECT_NE(xml.find("<Postleitzahl>1001</Postleitzahl>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Land>ACME &amp; Sons</Land>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Hinweis></Hinweis>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Lieferung"), std::string::npos) << xml;

    const std::string page = ReadTheAnalysisPage();
    ASSERT_FALSE(page.empty());
    const std::string unmapped = Section(page, "Unmapped content elements");
    EXPECT_EQ(unmapped.find("Postleitzahl"), std::string::npos) << unmapped;
    EXPECT_EQ(unmapped.find("Land"), std::string::npos) << unmapped;
    EXPECT_NE(unmapped.find(">Invoices/Invoice/Hinweis</a>"), std::string::npos) << unmapped;
    EXPECT_NE(unmapped.find(">Invoices/Invoice/Lieferung</a>"), std::string::npos) << unmapped;
    EXPECT_EQ(Section(page, "Unused fields:"),
              "Unused fields:<ul>\r\n<li>Item</li>\r\n<li>Qty</li>\r\n<li>Price</li>\r\n");
    // Fields are in use, so the further tests ran.
    EXPECT_NE(page.find("<li>Minimum tests: Warning(s) issued</li>"), std::string::npos) << page;
    EXPECT_EQ(page.find("Input/Output Tests: Not performed"), std::string::npos) << page;
}

// A fixed text makes an unmapped leaf written content too; one whose only
// data item is an empty fixed text is still unmapped content.
TEST_F(FrameAnalysisMappingTest, AnUnmappedLeafWithAFixedTextIsWrittenContent)
{
    ASSERT_NO_FATAL_FAILURE(LoadTheDtdOverTheInvoices());
    ASSERT_NO_FATAL_FAILURE(EditElement("Invoice", [](CElementNode& node) {
        node.SetTrigger(kTriggerPerTemplate, 1);
        node.AddDatum(AttrDatum("number", 1, "InvNo"));
    }));
    ASSERT_NO_FATAL_FAILURE(EditElement("Invoice/Land", [](CElementNode& node) {
        ASSERT_GT(node.GetDatumCount(), 0);
        node.GetDatum(0)->SetStaticValue("DE");
    }));

    ASSERT_TRUE(RunExport()) << Log();
    EXPECT_NE(ReadBytes(out + "/orders.XML").find("<Land>DE</Land>"), std::string::npos);

    const std::string unmapped = Section(ReadTheAnalysisPage(), "Unmapped content elements");
    EXPECT_EQ(unmapped.find("Land"), std::string::npos) << unmapped;
    EXPECT_NE(unmapped.find(">Invoices/Invoice/Postleitzahl</a>"), std::string::npos) << unmapped;
}
