#pragma once
// CPrintJob: one print job on a QPrinter with the printing status window.
// Start disables the main window and shows the status window; each page
// shows its number there and lets the window's Cancel through; Finish ends
// the job complete or, after a cancel or a failure, aborted, and gives the
// main window back. A job that goes without Finish is aborted. The main
// window does not close while the job runs: the program's close stops the
// job as Cancel does, and the window can be closed after it.
//
// Output to a file is written beside it under a temporary name and put in
// place only when the job is complete, so a cancelled or failed job, or one
// that printed no page, never leaves a file (nor spoils the one there before).
// Nor does one the disk could not take whole: that is said to the user.

#include "dialogbase/BuildEventHold.h"

#include <QPainter>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace tarnwick {

class CObPrintingDialog;

class CPrintJob {
public:
    // The main window is disabled while the job runs (null: none). A preview
    // job paints a print preview's pages: nothing goes to a printer or file.
    CPrintJob(QPrinter& printer, QWidget* mainWindow, bool preview = false);
    ~CPrintJob();
    CPrintJob(const CPrintJob&) = delete;
    CPrintJob& operator=(const CPrintJob&) = delete;

    // Starts the job under the document name (cut to 31 characters). When the
    // printer or its file cannot be opened, "Could not start print job." is
    // shown, everything is as before, and false returned.
    bool Start(const QString& documentName);
    QPainter& Painter() { return m_painter; }
    // Shows "Page n" and lets the status window's input through; false when
    // the job has ended. A cancel stops the job after this page (PageDone).
    bool ShowPage(unsigned long page);
    // A fresh sheet to draw on: the job's first sheet, or a new one after it.
    bool NextSheet();
    // After a page: lets the status window's input through; false when the
    // job should stop (cancelled or failed).
    bool PageDone();
    // Ends the job: complete (true) unless it was cancelled, failed or printed
    // no page (then it is aborted).
    bool Finish();

    bool IsCancelled() const;
    bool IsActive() const { return m_started && !m_finished; }
    CObPrintingDialog* StatusWindow() const { return m_status.get(); }

private:
    void Abort();
    void Release();
    void Pump();

    QPrinter& m_printer;
    QPointer<QWidget> m_mainWindow;
    QPainter m_painter;
    std::unique_ptr<CObPrintingDialog> m_status;
    std::optional<CBuildEventHold> m_hold;
    QString m_target; // the file the job is for; empty for a printer
    QString m_spool;  // where it is written meanwhile
    bool m_preview;
    bool m_disabledMain = false;
    bool m_started = false, m_finished = false, m_failed = false;
    bool m_sheetStarted = false;
};

} // namespace tarnwick
