#pragma once
// Dialogs place their controls at fixed places sized for one font. Before a
// dialog or page first shows, GrowToFitTexts widens every label, button,
// check box, radio button, group title and list column whose text needs
// more room in the font in use, moves what stands to its right along, and
// widens the container to keep its margin; FitWindowTitle gives a window
// the width its title needs. Controls in layouts are left to their layout.

class QLabel;
class QSize;
class QWidget;

namespace tarnwick {

// Widens controls and the container as above; the container's growth in pixels.
int GrowToFitTexts(QWidget& container);

// A word-wrapped label whose text changes while its window shows grows to
// show the whole text: as wide as its widest word (lines break between words
// only) and as tall as its lines then need. Controls below it move down,
// controls beside it along, and the window grows by as much; nothing shrinks.
// The growth in pixels.
QSize GrowWrappedLabel(QLabel& label);

// The title as an X11 title bar shows it: the platform adds a dash and the
// program's name to every title that does not end with that name already.
QString TitleBarText(const QWidget& window);

// The width a title bar needs for the title (as TitleBarText gives it) with
// the window's icon and buttons beside it.
int TitleBarWidth(const QWidget& window);

// A title bar holds the title (as TitleBarText gives it) with the window's
// icon and buttons beside it.
void FitWindowTitle(QWidget& window);

} // namespace tarnwick
