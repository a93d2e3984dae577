#pragma once
// A dialog of the program's own that takes the keyboard from a window whose
// label editor is open, as the tree tests use it to see a refused name's
// editor give way quietly.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace testsupport {

// Opens a dialog with one line field over `owner`, makes it active and types
// "abc" where the keyboard is, which must land in the field; `meanwhile`
// checks what it must while the dialog is up. Then the dialog closes and
// `owner` is active again.
inline void TypeIntoADialogOver(QWidget& owner, const std::function<void()>& meanwhile)
{
    // The editor ends, and a refusal is said, through the event loop.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    QDialog dialog(&owner);
    auto* field = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    settle();
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    settle();
    EXPECT_EQ(field->text(), "abc");
    meanwhile();
    if (testing::Test::HasFatalFailure())
        return;
    dialog.close();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    settle();
}

} // namespace testsupport
