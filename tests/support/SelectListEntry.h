#pragma once
// The entry of a dialog's list with the given name made the current one, as a
// click on it would; the test fails when no entry has that name.

#include "core/Win1252.h"
#include "dialogbase/ListBoxEx.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <string>

namespace testsupport {

inline void SelectListEntry(tarnwick::CListBoxEx& list, const std::string& name)
{
    bool found = false;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (tarnwick::cp1252::fromQString(list.GetText(i)) == name) {
            list.setCurrentRow(i);
            found = true;
        }
    }
    EXPECT_TRUE(found) << name;
    QApplication::processEvents();
}

} // namespace testsupport
