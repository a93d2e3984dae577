#pragma once
// The one refusal of typed characters that Windows-1252 has no byte for, as
// every window shows it: message 1294 with the stop icon, naming those
// characters as typed; for a text read from a file, where it stands follows
// in a paragraph of its own.

#include "core/Messages.h"

#include <gtest/gtest.h>

#include <QString>

namespace testsupport {

inline ::testing::AssertionResult NamesCharactersOutsideTheSet(const tarnwick::MessageRequest& box,
                                                               const QString& characters,
                                                               const QString& where = {})
{
    QString expected = QStringLiteral("The letters \"") + characters +
                       QStringLiteral("\" are outside the Western European character set and cannot be used here.");
    if (!where.isEmpty())
        expected += QStringLiteral("\n\n") + where;
    if (box.stringId != 1294)
        return ::testing::AssertionFailure() << "message " << box.stringId << ": " << box.text;
    if ((box.style & tarnwick::MB_ICONMASK) != tarnwick::MB_ICONSTOP)
        return ::testing::AssertionFailure() << "shown with the icon style " << (box.style & tarnwick::MB_ICONMASK)
                                             << ", not the stop icon";
    if (QString::fromStdString(box.typedText) != expected)
        return ::testing::AssertionFailure() << "shown: " << box.typedText;
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
