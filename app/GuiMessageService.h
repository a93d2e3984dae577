#pragma once
// The program's message boxes: a QMessageBox on the GUI thread. A worker's box
// is asked on the GUI thread through a call it waits for (CallAndWait), so the
// worker waits for the answer and no widget is touched off the GUI thread.

#include "core/Messages.h"

#include <QEvent>
#include <QIcon>
#include <QObject>

namespace tarnwick {

class CGuiMessageService final : public QObject, public IMessageService {
public:
    // The object lives on the GUI thread (the thread that makes it).
    CGuiMessageService();

    int showMessageBox(const MessageRequest& request) override;
    void showHelpPage(std::string_view page) override;

protected:
    bool event(QEvent* event) override;

private:
    int showOnGuiThread(const MessageRequest& request);
};

// Sent to every top-level window just before a worker's stop message (one
// with MB_ICONSTOP) is shown: the worker's job ends once the box is answered,
// so a window that shows the job's progress and Cancel takes them down
// rather than leave them standing under the box.
QEvent::Type WorkerStopMessageEvent();

// The icon of a box's Help button: the theme's help icon, else the program's own.
QIcon HelpButtonIcon();

// The QMessageBox buttons and icon of a message style, and the id a pressed button returns.
struct MessageBoxShape {
    int buttons = 0; // QMessageBox::StandardButtons
    int defaultButton = 0;
    int icon = 0;    // QMessageBox::Icon
};
MessageBoxShape ShapeOfStyle(unsigned style);
int ButtonId(int standardButton);

} // namespace tarnwick
