#pragma once
// The colours of the trap and sample editors, from the "Colors" settings.
// A value that is set but empty means the system colour; a value that cannot
// be read as red, green and blue falls back as if it were not set.

#include <QColor>
#include <QPalette>

namespace tarnwick {

struct TrapBarColours {
    QColor windowText;
    QColor window;
    QColor trapLineText;
    QColor trapLine;
    QColor fixedText;
    QColor fixedBack;
    QColor floatingText;
    QColor floatingBack;
    QColor variableText;
    QColor variableBack;
};

// Fields without a colour of their own show in inverse video: their text in
// the window colour on the window-text colour.
TrapBarColours ReadTrapBarColours(const QPalette& palette);

} // namespace tarnwick
