#pragma once
// CObPrintingDialog: the status window of a print job (template 30722). It
// shows the document, the printer, the port line and the page being printed,
// is centred over the main window and titled with the program's name; it is
// wide enough for its title and each of its lines. Cancel
// (or Esc, or its close box) asks the job to stop; the job reads the request
// between pages and the window stays until the job destroys it.
//
// It has no parent: the job disables the main window while it prints, and a
// child window would be disabled with it.

#include <QDialog>

class QLabel;

namespace tarnwick {

// Control ids of the printing status window.
namespace printingid {
inline constexpr int kTemplate = 30722;
inline constexpr int kDocument = 201;
inline constexpr int kPrinter = 202;
inline constexpr int kPort = 203;
inline constexpr int kPage = 204;
inline constexpr int kCancel = 2;
} // namespace printingid

class CObPrintingDialog final : public QDialog {
    Q_OBJECT
public:
    explicit CObPrintingDialog(QWidget* mainWindow);

    void SetDocument(const QString& text);
    void SetPrinter(const QString& text);
    void SetPort(const QString& text);
    // "Page %lu" with the page number.
    void SetPage(unsigned long page);
    QString PageText() const;
    bool IsCancelled() const { return m_cancelled; }
    // Cancel and Esc: the job stops at its next page.
    void reject() override;

signals:
    // A page is starting; the window shows its number already.
    void pageShown(unsigned long page);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetLine(QLabel& line, const QString& text);

    QLabel* m_document;
    QLabel* m_printer;
    QLabel* m_port;
    QLabel* m_page;
    bool m_cancelled = false;
};

} // namespace tarnwick
