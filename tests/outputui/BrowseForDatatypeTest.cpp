// The datatype picker: its categories and lists, the category remembered for
// the run (not by Cancel), an empty choice, and its use as the data item
// dialog's "..." button.

#include "outputui/BrowseForDatatype.h"
#include "outputui/DatumDefinitionDlg.h"

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "dialogbase/ColorEdit.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;

namespace {

// Fixture that routes messages to a recording service and resets the picker's remembered category,
// which is held statically and would otherwise carry over from one test into the next.
class BrowseForDatatypeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service in use before is kept so that TearDown can put it back after each test.
        m_previous = SetMessageService(m_messages);
        // Category 0, String and Name, is where every test expects the picker to open.
        CBrowseForDatatype::SetLastCategory(0);
    }
    void TearDown() override
    {
        // Reset again so that a category chosen here does not reach tests run later in the same
        // process.
        CBrowseForDatatype::SetLastCategory(0);
        SetMessageService(m_previous);
    }

    template <typename T>
    static T* Control(QWidget& dialog, int id)
    {
        // Controls are found by object name, which holds the resource id as decimal text: id 1108
        // is looked up as "1108".
        auto* control = dialog.findChild<T*>(QString::number(id));
        // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
        // value; the id tells which lookup failed.
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    static QStringList Entries(QListWidget* list)
    {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
        return entries;
    }
    // Selects the category by its item data, not its index, and only then looks up the type,
    // because the list shows the types of the current category.
    static void Pick(QWidget& dialog, int category, const QString& type)
    {
        auto* categories = Control<QComboBox>(dialog, 1108);
        categories->setCurrentIndex(categories->findData(category));
        auto* types = Control<QListWidget>(dialog, 1107);
        const auto found = types->findItems(type, Qt::MatchExactly);
        // A failed ASSERT returns from Pick only, so a type missing or listed twice stops the
        // helper while the calling test goes on.
        ASSERT_EQ(found.size(), 1) << type.toStdString();
        types->setCurrentItem(found.front());
    }

    // gtest builds a new fixture for each test, so every test starts with an empty recording.
    std::shared_ptr<RecordingMessageService> m_messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
};

// Three dialogs in turn: OK stores the category, Cancel does not, and OK with no type chosen still
// stores it.
TEST_F(BrowseForDatatypeTest, OpensOnTheCategoryChosenLastAndListsItsTypes)
{
    {
        CBrowseForDatatype dialog;
        dialog.show();
        // The dialog carries its resource id, 138, as object name, and once shown it sets help
        // context 1310.
        EXPECT_EQ(dialog.objectName(), "138");
        EXPECT_EQ(GetCurrentHelpContext(), 1310u);
        auto* categories = Control<QComboBox>(dialog, 1108);
        QStringList names;
        for (int i = 0; i < categories->count(); ++i)
            names << categories->itemText(i);
        EXPECT_EQ(names, (QStringList{"String and Name", "Numeric", "Date and Time", "Legacy", "Other"}));
        EXPECT_EQ(categories->currentIndex(), 0);
        EXPECT_EQ(Entries(Control<QListWidget>(dialog, 1107)),
                  (QStringList{"string", "normalizedString", "token", "Name", "NCName", "language"}));
        // Control 1106 shows the chosen type, read-only and drawn in blue (0, 0, 255).
        auto* chosen = Control<CColorEdit>(dialog, 1106);
        EXPECT_TRUE(chosen->isReadOnly());
        EXPECT_EQ(chosen->GetTextColor(), MakeColorRef(0, 0, 255));

        Pick(dialog, 1, "decimal");
        EXPECT_EQ(chosen->text(), "decimal");
        // Button 1 is OK and button 2 is Cancel; every click in these tests relies on those ids.
        QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetDatatype(), "decimal");
    }
    // Checked after the dialog is destroyed, so the category outlives each dialog.
    EXPECT_EQ(CBrowseForDatatype::GetLastCategory(), 1);

    {
        // Opens on Numeric; Cancel after another category leaves Numeric remembered.
        CBrowseForDatatype dialog;
        dialog.show();
        EXPECT_EQ(Control<QComboBox>(dialog, 1108)->currentText(), "Numeric");
        EXPECT_EQ(Entries(Control<QListWidget>(dialog, 1107)).front(), "float");
        Pick(dialog, 2, "gYear");
        QTest::mouseClick(Control<QPushButton>(dialog, 2), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(CBrowseForDatatype::GetLastCategory(), 1);

    {
        // OK with nothing selected chooses nothing; the category is remembered all the same.
        CBrowseForDatatype dialog;
        dialog.show();
        auto* categories = Control<QComboBox>(dialog, 1108);
        // Category 4 is Other, the last of the five; no type is picked in its list.
        categories->setCurrentIndex(categories->findData(4));
        EXPECT_EQ(Entries(Control<QListWidget>(dialog, 1107)).back(), "anySimpleType");
        QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetDatatype(), "");
    }
    EXPECT_EQ(CBrowseForDatatype::GetLastCategory(), 4);
}

TEST_F(BrowseForDatatypeTest, TheDataItemDialogsButtonOpensThePicker)
{
    CLevelArray levels;
    CReportDB fields;
    CDatumDefinitionDlg datum(nullptr, nullptr, nullptr, levels, fields);
    datum.show();
    auto* browse = Control<QPushButton>(datum, 1105);
    ASSERT_TRUE(browse->isEnabled());

    // Set inside the timer callback to prove the picker appeared; a failed ASSERT there returns
    // from the lambda only.
    bool seen = false;
    // Answers the modal picker once it is up.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<CBrowseForDatatype*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        seen = true;
        Pick(*picker, 2, "gYear");
        QTest::mouseClick(Control<QPushButton>(*picker, 1), Qt::LeftButton);
    });
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_TRUE(seen);
    // The data item dialog's field 1106 takes the type picked with OK.
    EXPECT_EQ(Control<QLineEdit>(datum, 1106)->text(), "gYear");
    // Category 2 is Date and Time, the one gYear was picked from.
    EXPECT_EQ(CBrowseForDatatype::GetLastCategory(), 2);

    // Cancel in the picker keeps the datatype as it was.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<CBrowseForDatatype*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        // Numeric and "int" are picked but cancelled, so neither the field nor the remembered
        // category may change.
        Pick(*picker, 1, "int");
        QTest::mouseClick(Control<QPushButton>(*picker, 2), Qt::LeftButton);
    });
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(datum, 1106)->text(), "gYear");
}

} // namespace
