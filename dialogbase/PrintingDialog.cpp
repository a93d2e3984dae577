#include "dialogbase/PrintingDialog.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FitTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace tarnwick {

namespace {

constexpr unsigned kPageFormat = 845; // "Page %lu"

} // namespace

CObPrintingDialog::CObPrintingDialog(QWidget* mainWindow) : QDialog(nullptr, Qt::Dialog)
{
    setObjectName(ControlName(printingid::kTemplate));
    setWindowTitle(QApplication::applicationDisplayName());
    auto* grid = new QGridLayout(this);
    const auto line = [&](int id, int row) {
        auto* label = new QLabel(this);
        label->setObjectName(ControlName(id));
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText); // file and printer names, never markup
        grid->addWidget(label, row, 0, 1, 3);
        return label;
    };
    m_document = line(printingid::kDocument, 0);
    m_printer = line(printingid::kPrinter, 1);
    m_port = line(printingid::kPort, 2);
    m_page = line(printingid::kPage, 3);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(ControlName(printingid::kCancel));
    grid->addWidget(cancel, 4, 1);
    connect(cancel, &QPushButton::clicked, this, &CObPrintingDialog::reject);
    adjustSize();
    FitWindowTitle(*this);
    if (mainWindow) {
        move(mainWindow->frameGeometry().center() - rect().center());
        // Owned by the main window, not by whichever window was active
        // before: the window system keeps it above the main window. It is
        // no child of the main window, whose disabling would disable it.
        winId();
        if (QWindow* owner = mainWindow->window()->windowHandle())
            windowHandle()->setTransientParent(owner);
    }
}

void CObPrintingDialog::SetDocument(const QString& text) { SetLine(*m_document, text); }

void CObPrintingDialog::SetPrinter(const QString& text) { SetLine(*m_printer, text); }

void CObPrintingDialog::SetPort(const QString& text) { SetLine(*m_port, text); }

void CObPrintingDialog::SetPage(unsigned long page)
{
    SetLine(*m_page, cp1252::toQString(FormatResString(kPageFormat, page)));
    emit pageShown(page);
}

void CObPrintingDialog::SetLine(QLabel& line, const QString& text)
{
    line.setText(text);
    // A longer line widens the window about its centre; it never shrinks, so
    // that the window keeps still from page to page.
    const QSize wanted = sizeHint().expandedTo(size());
    if (wanted == size())
        return;
    const QPoint centre = geometry().center();
    resize(wanted);
    move(centre - rect().center());
}

QString CObPrintingDialog::PageText() const { return m_page->text(); }

void CObPrintingDialog::reject()
{
    // The job stops at its next page and then destroys the window.
    m_cancelled = true;
}

void CObPrintingDialog::closeEvent(QCloseEvent* event)
{
    m_cancelled = true;
    event->ignore();
}

} // namespace tarnwick
