// The report view's Font command opens the fixed-font dialog on the report's
// font and applies the face and size chosen; Cancel changes nothing.

#include "ViewFixture.h"

#include "dialogbase/FontDlg.h"
#include "dialogbase/StyledFont.h"
#include "inputui/ReportCommandIds.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTimer>

namespace {

class ReportFontCommandTest : public ViewFixture {
protected:
    // Runs the Font command; `answer` gets the open dialog and closes it.
    template <typename Answer>
    void RunFont(Answer answer)
    {
        bool seen = false;
        QTimer::singleShot(0, view.get(), [&] {
            auto* dialog = qobject_cast<CFontDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            answer(*dialog);
        });
        ASSERT_TRUE(view->HandleCommand(reportcmd::kFont));
        EXPECT_TRUE(seen);
    }
};

} // namespace

TEST_F(ReportFontCommandTest, OkAppliesTheChosenFaceAndSizeAndCancelKeepsTheFont)
{
    Open(MakeReport(1, 3));
    const std::string face = view->Doc().GetFontFace();
    const int points = view->Doc().GetFontPoints();

    RunFont([](CFontDlg& dialog) {
        EXPECT_EQ(dialog.objectName(), "130");
        dialog.reject();
    });
    EXPECT_EQ(view->Doc().GetFontFace(), face);
    EXPECT_EQ(view->Doc().GetFontPoints(), points);

    // Whatever fixed fonts the machine has: the last face listed, its largest size.
    QString chosenFace;
    int chosenSize = 0;
    RunFont([&](CFontDlg& dialog) {
        QComboBox* faces = dialog.FaceList();
        if (faces->count() == 0) {
            dialog.reject();
            return;
        }
        faces->setCurrentIndex(faces->count() - 1);
        QComboBox* sizes = dialog.SizeList();
        if (sizes->count() > 0)
            sizes->setCurrentIndex(sizes->count() - 1);
        chosenFace = dialog.GetFaceName();
        chosenSize = dialog.GetPointSize();
        dialog.accept();
    });
    const std::string applied = view->Doc().GetFontFace();
    const int appliedPoints = view->Doc().GetFontPoints();
    // The report's font is kept in the settings when the view goes: the next tests get the usual one.
    view->ApplyFont(QString::fromStdString(face), points);
    if (chosenFace.isEmpty())
        GTEST_SKIP() << "no fixed-pitch font on this machine";
    EXPECT_EQ(applied, chosenFace.toStdString());
    EXPECT_EQ(appliedPoints, chosenSize > 0 ? chosenSize : points);
}

TEST_F(ReportFontCommandTest, TheViewsFontIsTheRegularStyledFontOfItsFaceAndSize)
{
    const std::string face = view->Doc().GetFontFace();
    const int points = view->Doc().GetFontPoints();
    // A face the machine has in fixed pitch, whatever it is called.
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const QFont styled = CreateStyledFont(fixed, QStringLiteral("Regular"), 9);
    view->ApplyFont(fixed, 9);
    const QFont font = view->ViewFont();
    view->ApplyFont(QString::fromStdString(face), points);
    if (!QFontInfo(styled).fixedPitch())
        GTEST_SKIP() << "no fixed-pitch font on this machine";
    EXPECT_EQ(font.family(), styled.family());
    EXPECT_EQ(font.pointSize(), 9);
    EXPECT_EQ(font.weight(), styled.weight());
    EXPECT_EQ(font.italic(), styled.italic());
    EXPECT_EQ(font.underline(), styled.underline());
    EXPECT_EQ(font.fixedPitch(), styled.fixedPitch());
    EXPECT_EQ(font.styleHint(), styled.styleHint());
}
