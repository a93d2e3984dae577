/*
 * Builds a one-template report for verify tests and drives the Verify dialog over it. SetUp
 * attaches a VerifyFrame to the view and installs a field-table provider; TearDown detaches both
 * before the base fixture goes. MakeRecordReport writes and opens the report, defines template 1
 * from its lines and adds each row's fields to the frame's table. StartVerify issues the Verify
 * command and settles the run; Press, CollectStops and StopOf then step through stops and snapshot
 * each one for comparison.
 */
#pragma once
// The report view over a report of one record template whose fields the
// test gives, with a frame that owns the application's field table, and the
// Verify dialog run over it until it stops.

#include "ViewFixture.h"

#include "engine/DisplayField.h"
#include "engine/FieldUpkeep.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/TemplateFieldLists.h"
#include "inputui/FieldVerifier.h"
#include "inputui/ReportCommandIds.h"
#include "inputui/ReportViewFrame.h"
#include "inputui/VerifyDialog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include <ostream>
#include <string>
#include <vector>

namespace verifytest {

class VerifyFrame : public IReportViewFrame {
public:
    void BeginTemplateEditing() override {}
    void EndTemplateEditing(bool, int, int) override {}
    bool LoadAccelTable(const char*) override { return true; }
    int SelectedTemplate() const override { return -1; }
    // Lets a test make the engine report busy, for commands that must be disabled then.
    bool IsEngineBusy() const override { return busy; }
    CReportDB& ApplicationFields() override { return app; }
    void SetProfileModified() override {}
    void RenumberTemplateInElementTree(int, int) override {}
    void MarkXmlPreviewOutOfDate() override {}

    CReportDB app;
    bool busy = false;
};

// `start` is the zero-based column within its row and `width` its length in characters; `width`
// also serves as the field's display width.
struct FieldSpec {
    std::string name;
    int type;
    int start;
    int width;
    int decimals = 0;
};

// One line of the verification record (after its "REC" trap line) and its fields.
struct RecordRow {
    std::string text;
    std::vector<FieldSpec> fields;
};

// Mirrors VerifyPosition; the defaulted equality lets whole vectors of stops be compared, and the
// stream operator prints them when that fails.
struct Stop {
    int page;
    int line;
    int column;
    int kind;
    std::string field;
    bool operator==(const Stop&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Stop& s)
{
    return out << "{page " << s.page << " line " << s.line << " col " << s.column << " kind " << s.kind << " "
               << s.field << "}";
}

class VerifyFixture : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        frame.app.SetMainTable(true);
        view->SetFrame(&frame);
        // Prefers the report the view shows, falling back to the frame's application table when
        // the view has none or is gone; it captures `this`, so TearDown clears it.
        SetFieldTableInUseProvider([this] {
            CReportDB* shown = view ? view->GetReportDB() : nullptr;
            return shown ? shown : &frame.app;
        });
        view->resize(900, 600);
    }
    void TearDown() override
    {
        // The frame is detached before the view is destroyed so the view holds no pointer into the
        // fixture.
        if (view)
            view->SetFrame(nullptr);
        view.reset();
        SetFieldTableInUseProvider(nullptr);
        ViewFixture::TearDown();
    }

    // A report of `pages` pages, each one record: "REC", then the rows; the
    // record is template 1 with the rows' fields.
    void MakeRecordReport(const std::vector<RecordRow>& rows, int pages = 1, const std::string& file = "verify.txt")
    {
        std::string page = "REC\r\n";
        std::vector<std::string> samples{"REC"};
        for (const RecordRow& row : rows) {
            page += row.text + "\r\n";
            samples.push_back(row.text);
        }
        std::string text;
        // Pages are joined by form feeds with none before the first: two pages give page, "\f",
        // page.
        for (int p = 0; p < pages; ++p)
            text += (p ? "\f" : "") + page;
        Open(dir.write(file, text).string());
        CountAll();
        // Every sample line is padded or cut to 40 columns, e.g. "REC" becomes REC and 37 spaces;
        // the sample count is the rows plus the trap line.
        for (std::string& sample : samples)
            sample.resize(40, ' ');
        ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "Record", "REC", static_cast<int>(samples.size()), samples,
                                                     0, false, 0, 0));
        GetLevelArray()[1].SetVisible(true);
        for (size_t line = 0; line < rows.size(); ++line)
            for (const FieldSpec& f : rows[line].fields) {
                std::unique_ptr<CTableField> field =
                    std::make_unique<CRealField>(f.name, f.type, f.width, f.decimals, true, 1, static_cast<int>(line) + 1,
                                                 f.start, f.width, nullptr, false, nullptr, false);
                ASSERT_TRUE(frame.app.AddField(field, -1, f.width)) << f.name;
            }
        RebuildTemplateFieldLists();
        view->RefreshTemplates();
        view->RenderImage();
    }

    CVerifyDialog* StartVerify()
    {
        EXPECT_TRUE(view->HandleCommand(reportcmd::kVerify));
        CVerifyDialog* dialog = view->GetVerifyDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            Settle(dialog);
        return dialog;
    }
    // Lets the run go on until it stops, ends or the dialog went.
    static void Settle(QPointer<CVerifyDialog> dialog)
    {
        // Delivers the Continue posted on opening, which starts the run before the loop checks
        // IsRunning.
        QCoreApplication::sendPostedEvents(); // the Continue the dialog posts when it opens
        // The QPointer becomes null if the dialog is deleted mid-run; the count caps a run that
        // never stops.
        for (int i = 0; i < 100000 && dialog && dialog->IsRunning(); ++i)
            QCoreApplication::processEvents();
    }
    static Stop StopOf(const CVerifyDialog& d)
    {
        const VerifyPosition& p = d.Position();
        return {p.page, p.line, p.column, p.kind, p.fieldName};
    }
    template <typename T>
    static T* Control(CVerifyDialog* d, int id)
    {
        return d->findChild<T*>(QString::number(id));
    }
    static void Press(CVerifyDialog* d, int id)
    {
        QAbstractButton* button = Control<QAbstractButton>(d, id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
        Settle(d);
    }
    // Every stop from the current one on, pressing Continue after each.
    static std::vector<Stop> CollectStops(CVerifyDialog* d)
    {
        std::vector<Stop> stops;
        // Caps at 100 stops so a run that keeps stopping cannot loop forever; kVerifyNoStop marks
        // the end.
        for (int i = 0; i < 100 && d->Position().kind != kVerifyNoStop; ++i) {
            stops.push_back(StopOf(*d));
            Press(d, CVerifyDialog::kIdContinue);
        }
        return stops;
    }
    static QString Status(CVerifyDialog* d) { return Control<QLabel>(d, CVerifyDialog::kIdStatus)->text(); }
    const CDisplayField& AppField(const std::string& name)
    {
        const CDisplayField* display = frame.app.FindDisplayField(name);
        EXPECT_NE(display, nullptr) << name;
        return *display;
    }
    bool Enabled(int id)
    {
        bool enabled = false, checked = false;
        EXPECT_TRUE(view->CommandState(id, enabled, checked));
        return enabled;
    }

    VerifyFrame frame;
};

} // namespace verifytest
