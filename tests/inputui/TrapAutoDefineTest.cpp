// The trap bar's Auto-Define Fields run end to end: a real report read
// through the built page-source library and the document's page cache, a
// template edited in a trap bar session, and the fields the run leaves in
// its working table.

#include "core/ExtFileList.h"
#include "core/Messages.h"
#include "core/PageSourceBinding.h"
#include "core/RecordingMessageService.h"
#include "core/ReportServices.h"
#include "core/WorkFiles.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/PageHeaderTemplate.h"
#include "engine/PelicorDoc.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "inputui/TrapAutoDefine.h"
#include "inputui/TrapBarSession.h"
#include "inputui/TrapPageSource.h"
#include "reportinput/ReportFixture.h"
#include "support/ReportPages.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Trap length passed to every BeginEdit in this fixture. The report lines used here are all
// shorter; the longest invoice line is 41 characters.
constexpr int kMaxTrap = 80;

class TrapAutoDefineTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // Registers the fixture's file list globally for the length of the test, and TearDown
        // unregisters it.
        SetExtFileList(&list);
        app.SetMainTable(true);
    }
    void TearDown() override
    {
        // The session and the document are dropped before the list closes its files and is
        // unregistered, because the document was built on a pointer to that list.
        session.reset();
        doc.reset();
        list.CloseAll();
        SetExtFileList(nullptr);
        ReportFixture::TearDown();
    }

    // Writes the pages (form feeds between them) and opens the report.
    void OpenReport(std::vector<std::vector<std::string>> pages)
    {
        // Kept so that the session's page callback in Edit serves the same lines that were written
        // to the file.
        report = std::move(pages);
        const std::string path = dir.write("report.txt", testsupport::ReportPagesText(report)).string();
        doc = std::make_unique<CPelicorDoc>(&list);
        ASSERT_TRUE(doc->OpenReport(path));
    }
    // A session on template `level` whose samples are lines first..last of page 1.
    void Edit(int level, int first, int last, const std::string& trap)
    {
        // The session works on the shared level array, which is why the first test can read the
        // applied trap back through GetLevelArray().
        session = std::make_unique<CTrapBarSession>(GetLevelArray(), app);
        PBox box;
        box.startPage = box.endPage = 1;
        box.startLine = first;
        box.endLine = last;
        box.empty = false;
        // Pages are numbered from 1. A page outside the report makes the callback return false
        // without touching lines.
        session->BeginEdit(level, kMaxTrap, box, [this](int page, std::vector<std::string>& lines) {
            if (page < 1 || page > static_cast<int>(report.size()))
                return false;
            lines = report[static_cast<size_t>(page - 1)];
            return true;
        });
        session->SetTrapText(trap);
        session->SetNameText("Records");
    }
    void Run()
    {
        // The page source reads through the open document and lives only for this one run.
        const std::unique_ptr<ITrapPageSource> pages = MakeDocPageSource(*doc);
        RunAutoDefineFields(*session, pages.get());
    }
    std::string Fields() const
    {
        // Builds one text line per display field: name, line within the template, offset, width
        // and type code. For example, "Amount 1:12+5 t7" is a field on the template's second line.
        std::string text;
        const CReportDB& fields = session->WorkFields();
        for (int i = 0; i < fields.GetDisplayFieldCount(); ++i) {
            const CDisplayField* d = fields.GetDisplayFieldAt(i);
            text += d->GetField()->GetName() + " " + std::to_string(d->GetLine()) + ":" + std::to_string(d->GetOffset()) + "+" +
                    std::to_string(d->GetWidth()) + " t" + std::to_string(d->GetField()->GetType()) + "\n";
        }
        return text;
    }
    bool Shown(unsigned id) const
    {
        // messages is the recording service inherited from ReportFixture, and each box it recorded
        // keeps its string id.
        for (const auto& box : messages->boxes()) {
            if (box.stringId == id)
                return true;
        }
        return false;
    }
    // Invoice records, three to a page.
    static std::vector<std::vector<std::string>> Invoices(int pages)
    {
        // Picked by number % 4, so the names cycle. The first invoice, 4711, gets index 3.
        const char* customers[] = {"ACME Corporation", "Bolt and Nut", "Cid Lane", "Dora Vance"};
        std::vector<std::vector<std::string>> report;
        // Numbers run on across pages, three per page, so page 2 starts at 4714.
        int number = 4711;
        for (int p = 0; p < pages; ++p) {
            std::vector<std::string> lines;
            for (int r = 0; r < 3; ++r, ++number) {
                const std::string customer = customers[number % 4];
                lines.push_back("INVOICE " + std::to_string(number) + "   Customer: " + customer);
                // For 4711, 4711 % 97 is 55 and 10 + 4711 % 89 is 93, giving "55.93". The cents
                // part is always two digits (10..98), which is where the Amount field's 2 decimals
                // come from.
                lines.push_back("  Amount:   " + std::to_string(number % 97) + "." + std::to_string(10 + number % 89));
                // Each record takes three lines, with the blank one parting it from the next, so a
                // page holds nine lines.
                lines.push_back("");
            }
            report.push_back(lines);
        }
        return report;
    }

    CExtFileList list;
    std::unique_ptr<CPelicorDoc> doc;
    CReportDB app;
    std::unique_ptr<CTrapBarSession> session;
    std::vector<std::vector<std::string>> report;
};

} // namespace

TEST_F(TrapAutoDefineTest, ProposesTheFieldsOfTheRecordsOnTheReport)
{
    OpenReport(Invoices(4));
    Edit(1, 1, 2, "INVOICE");
    // A field marked by hand on the first sample line, which the run is expected to discard.
    ASSERT_TRUE(session->DefineField(0, 0, 3));
    Run();
    // The offsets follow the line layout. "INVOICE " puts the number at 8, and "INVOICE 4711
    // Customer: " puts the customer at 25. The widest customer, "ACME Corporation", gives width
    // 16, and "  Amount:   " puts the amount at 12.
    EXPECT_EQ(Fields(), "eg_4711 0:8+4 t7\n"
                        "Customer 0:25+16 t10\n"
                        "Amount 1:12+5 t7\n")
        << "the fields marked before are replaced";
    EXPECT_EQ(session->WorkFields().FindField("Amount")->GetDecimals(), 2);
    EXPECT_EQ(GetLevelArray()[1].GetMask(), "INVOICE") << "the trap is applied";
    ASSERT_NE(session->GetReportDB(), nullptr);
    EXPECT_EQ(session->GetReportDB()->GetFieldCount(), 3) << "the view shows the new fields";
}

TEST_F(TrapAutoDefineTest, WithoutPagesTheSamplesAloneDecide)
{
    OpenReport(Invoices(1));
    Edit(1, 1, 2, "INVOICE");
    ASSERT_TRUE(session->DefineField(0, 0, 3));
    // With no page source, only the two sample lines of page 1 are looked at.
    RunAutoDefineFields(*session, nullptr);
    // A text seen once never changes: nothing is proposed, and the fields marked before are gone.
    EXPECT_EQ(session->WorkFields().GetFieldCount(), 0) << Fields();
}

TEST_F(TrapAutoDefineTest, FloatingTrapFieldReachesTheLongestNameOnThePages)
{
    std::vector<std::vector<std::string>> pages = {
        {"NAME: Ann Lee", "other text", "   NAME: Bo Yu", ""},
        {"  NAME: Maximilian Bartholomew Montgomery-Smythe", "more"},
        {"NAME: Cy"},
    };
    // The second page's name, "Maximilian Bartholomew Montgomery-Smythe", is 40 characters long,
    // which the expected width below must reach.
    OpenReport(pages);
    Edit(1, 1, 1, "NAME:");
    ASSERT_TRUE(session->SetFloatingTrap(true));
    Run();
    const CReportDB& fields = session->WorkFields();
    ASSERT_EQ(fields.GetDisplayFieldCount(), 1) << Fields();
    const CDisplayField* name = fields.GetDisplayFieldAt(0);
    EXPECT_TRUE(name->IsFloating());
    EXPECT_EQ(name->GetOffset(), 6) << "after the colon and the blank";
    EXPECT_EQ(name->GetWidth(), 40) << "the longest name found";
}

TEST_F(TrapAutoDefineTest, ProposalAtAnApplicationFieldKeepsItsNameAndDisplay)
{
    // Level 1, row 0, column 8, width 4: the same place where the run would otherwise propose
    // eg_4711.
    std::unique_ptr<CTableField> existing = std::make_unique<CRealField>(
        "InvoiceNo", kFieldCharacter, 4, 0, true, 1, 0, 8, 4, nullptr, false, nullptr, false);
    // Added at column 1 with display width 12 and hidden. The proposal must keep these display
    // settings, along with the alignment set next.
    ASSERT_TRUE(app.AddField(existing, 1, 12, true));
    app.FindDisplayField("InvoiceNo")->SetAlignment(2);
    OpenReport(Invoices(2));
    Edit(1, 1, 2, "INVOICE");
    Run();
    const CDisplayField* kept = session->WorkFields().FindDisplayField("InvoiceNo");
    ASSERT_NE(kept, nullptr) << Fields();
    EXPECT_EQ(kept->GetField()->GetType(), kFieldNumeric) << "the type comes from the values";
    EXPECT_EQ(kept->GetColumn(), 1);
    EXPECT_EQ(kept->GetDisplayWidth(), 12);
    EXPECT_TRUE(kept->IsHidden());
    EXPECT_EQ(kept->GetAlignment(), 2);
    EXPECT_EQ(session->WorkFields().FindDisplayField("eg_4711"), nullptr);
}

TEST_F(TrapAutoDefineTest, The256thFieldIsRefusedAndAddingStops)
{
    // With 254 application fields, the proposed number field is the 255th and the customer field
    // would be the 256th.
    for (int i = 0; i < 254; ++i) {
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            "F" + std::to_string(i), kFieldCharacter, 1, 0, true, 5, 0, i, 1, nullptr, false, nullptr, false);
        ASSERT_TRUE(app.AddField(field));
    }
    OpenReport(Invoices(2));
    Edit(1, 1, 2, "INVOICE");
    Run();
    EXPECT_TRUE(Shown(trapmsg::kTooManyFields));
    // After the refusal, the amount field is not tried either.
    EXPECT_EQ(Fields(), "eg_4711 0:8+4 t7\n") << "the field added before stays";
}

TEST_F(TrapAutoDefineTest, NotesGoingOnOverLinesBecomeAVariableLengthField)
{
    const char* notes[] = {"delivered to the back door", "call before delivery please", "paid in advance by card"};
    std::vector<std::vector<std::string>> pages;
    for (int p = 0; p < 3; ++p) {
        std::vector<std::string> lines;
        for (int order = 0; order < 3; ++order) {
            const int n = p * 3 + order;
            lines.push_back("ORDER " + std::to_string(1001 + n));
            lines.push_back(std::string("Note: ") + notes[n % 3]);
            // Each note runs on over one to three more lines (1 + n % 3), so the records differ in
            // length.
            for (int more = 0; more < 1 + n % 3; ++more)
                lines.push_back("      and continued on line " + std::to_string(more + n) + " of the note");
            lines.push_back("");
        }
        pages.push_back(lines);
    }
    OpenReport(pages);
    Edit(1, 1, 2, "ORDER");
    Run();
    const CTableField* note = session->WorkFields().FindField("Note");
    ASSERT_NE(note, nullptr) << Fields();
    ASSERT_TRUE(note->HasVariableInfo());
    EXPECT_EQ(note->GetType(), kFieldMemo);
    // Only the order number and the note are proposed; the continuation lines yield no field of
    // their own.
    EXPECT_EQ(session->WorkFields().GetFieldCount(), 2) << Fields();
}
