#pragma once
// The find dialog's buttons as a test presses them, and the check that a
// search ended saying "Finished searching.".

#include "core/RecordingMessageService.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FindDialog.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <cstddef>

namespace apptest {

inline QPushButton* FindButton(int id)
{
    return tarnwick::GetFindReplaceDialog()->findChild<QPushButton*>(tarnwick::ControlName(id));
}

inline void CloseFind()
{
    FindButton(tarnwick::findid::kClose)->click();
    ASSERT_EQ(tarnwick::GetFindReplaceDialog(), nullptr);
}

// One box more than the boxes there were before the search, and that one
// "Finished searching.".
inline void ExpectFinishedSearching(const tarnwick::RecordingMessageService& messages, std::size_t before)
{
    EXPECT_EQ(messages.boxes().size(), before + 1) << "no \"Finished searching.\"";
    if (messages.boxes().size() > before) {
        EXPECT_EQ(messages.boxes().back().stringId, 1258u);
    }
}

} // namespace apptest
