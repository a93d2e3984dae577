// The widest template width the trap bar's Field Definition offers a field:
// up to the next field of its line, up to column 1000 after the last one,
// never above 254; a postal trap ignores the next field, a floating trap
// counts only a next field on the same anchor.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "inputui/TrapBarSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

class TrapBarFieldWidthTest : public testing::Test {
protected:
    void SetUp() override
    {
        // SetMessageService returns the service it replaces, and TearDown puts that one back.
        previous = SetMessageService(messages);
        app.SetMainTable(true);
    }
    void TearDown() override { SetMessageService(previous); }

    std::unique_ptr<CTrapBarSession> Open(const std::string& sample)
    {
        // Each Open replaces the single sample line that the callback serves for page 1.
        lines = {sample};
        auto session = std::make_unique<CTrapBarSession>(levels, app);
        PBox box;
        box.startPage = box.endPage = 1;
        box.startLine = box.endLine = 1;
        box.empty = false;
        // Edits template 1 with a trap length of 60; only page 1 exists for the callback.
        session->BeginEdit(1, 60, box, [this](int page, std::vector<std::string>& out) {
            if (page != 1)
                return false;
            out = lines;
            return true;
        });
        return session;
    }

    // A field of the edited template's first line; anchor >= 0 makes it floating.
    static std::unique_ptr<CDisplayField> Field(int start, int width, int anchor = -1)
    {
        auto field = std::make_unique<CDisplayField>(std::make_unique<CRealField>(
            "F" + std::to_string(start), kFieldCharacter, width, 0, true, 1, 0, start, width, nullptr, false, nullptr,
            false));
        if (anchor >= 0)
            field->SetFloat(true, anchor, 0, anchor + 1);
        return field;
    }

    CLevelArray levels;
    CReportDB app;
    std::vector<std::string> lines;
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> previous;
};

TEST_F(TrapBarFieldWidthTest, TheRoomUpToTheNextFieldOrColumn1000)
{
    auto plain = Open("INVOICE 4711   DATE 2024-01-05");
    plain->SetTrapText("INVOICE");
    plain->ApplyTrap(true);
    ASSERT_FALSE(plain->IsPostalTrap());

    auto postal = Open("          12345");
    postal->SetTrapText("<ZIP>");
    postal->ApplyTrap(true);
    // Trap text "<ZIP>" is what makes this session report a postal trap.
    ASSERT_TRUE(postal->IsPostalTrap());

    auto floating = Open("   NAME:  John Smith");
    floating->SetTrapText("   NAME:");
    // A field is defined on the sample line before the trap is made floating.
    ASSERT_TRUE(floating->DefineField(0, 10, 10));
    ASSERT_TRUE(floating->SetFloatingTrap(true));
    floating->ApplyTrap(true);

    struct Case {
        const char* what;
        CTrapBarSession* session;
        int start;
        std::optional<int> nextStart;
        int anchor;     // of the field and of the next field's
        int nextAnchor; // -1: not floating
        int expected;
    };
    // Worked numbers. At column 990 the room is 1000 - 990 = 10. At 746 it is 1000 - 746 = 254,
    // which is the cap, and at 747 it is 253. With a next field the room is nextStart - start: 150
    // - 100 = 50 and 354 - 100 = 254. A postal field at 980 gets 1000 - 980 = 20 despite the field
    // at 990. A floating field stops 40 - 10 = 30 short only for a next field on its own anchor,
    // and with no next field it gets 254 even at column 990.
    const Case cases[] = {
        {"column 990, no next field", plain.get(), 990, {}, -1, -1, 10},
        {"column 746, no next field", plain.get(), 746, {}, -1, -1, 254},
        {"column 747, no next field", plain.get(), 747, {}, -1, -1, 253},
        {"next field 50 columns on", plain.get(), 100, 150, -1, -1, 50},
        {"next field 253 columns on", plain.get(), 100, 353, -1, -1, 253},
        {"next field 254 columns on", plain.get(), 100, 354, -1, -1, 254},
        {"postal: the next field is passed over", postal.get(), 980, 990, -1, -1, 20},
        {"postal: far from column 1000", postal.get(), 10, 20, -1, -1, 254},
        {"floating: next field on the same anchor", floating.get(), 10, 40, 2, 2, 30},
        {"floating: next field on another anchor", floating.get(), 10, 40, 2, 3, 254},
        {"floating: no next field", floating.get(), 990, {}, 2, -1, 254},
    };
    for (const Case& c : cases) {
        const auto field = Field(c.start, 5, c.anchor);
        // A null next field stands for the last field of the line.
        const auto next = c.nextStart ? Field(*c.nextStart, 5, c.nextAnchor) : nullptr;
        EXPECT_EQ(c.session->MaxFieldWidth(*field, next.get()), c.expected) << c.what;
    }
}

} // namespace
