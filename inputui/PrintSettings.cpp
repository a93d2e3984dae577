/*
 * Holds the program's one set of printer settings and moves them between that set and each job's
 * QPrinter. ApplyTo seeds a printer, a dialog edits it, and TakeFrom copies the result back.
 * PrintSetup runs that round trip and also writes the chosen orientation into the kind's page
 * setup record. The three hooks let the setup dialog, the default printer lookup and the file
 * chooser be replaced.
 */
#include "inputui/PrintSettings.h"

#include "inputui/PageSetup.h"

#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>

namespace tarnwick {

namespace {

QPageLayout::Orientation OrientationOf(int kind)
{
    // Record orientation 2 is landscape; any other value, 1 included, maps to portrait.
    return GetPageSetups().GetOrientation(kind) == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Printer and paper only: the setup asks for no pages, no selection and no file.
bool RunStandardDialog(QPrinter& printer, bool setupOnly, QWidget* parent)
{
    if (setupOnly) {
        QPageSetupDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("PrintSetup"));
        return dialog.exec() == QDialog::Accepted;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintSetup"));
    dialog.setOptions(QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

void CPrintSettings::ApplyTo(QPrinter& printer, int kind) const
{
    // Nothing is copied until a dialog has chosen once, so the system's defaults stand until then.
    // A PDF target takes precedence over a printer name.
    if (m_settings.chosen) {
        if (m_settings.format == QPrinter::PdfFormat) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_settings.outputFileName);
        } else if (!m_settings.printerName.isEmpty()) {
            printer.setPrinterName(m_settings.printerName);
        }
        if (m_settings.layout.isValid())
            printer.setPageLayout(m_settings.layout);
    }
    // The orientation is set last, so the kind's orientation overrides the one inside the stored
    // layout.
    printer.setPageOrientation(OrientationOf(kind));
}

void CPrintSettings::TakeFrom(const QPrinter& printer)
{
    m_settings.chosen = true;
    m_settings.format = printer.outputFormat();
    m_settings.printerName = printer.printerName();
    m_settings.outputFileName = printer.outputFileName();
    m_settings.layout = printer.pageLayout();
}

bool CPrintSettings::PrintSetup(int kind, bool setupOnly, QWidget* parent)
{
    // A kind outside 0..3 returns false without showing a dialog.
    if (!GetPageSetups().GetPageSetup(kind))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    ApplyTo(printer, kind);
    const bool accepted = m_dialog ? m_dialog(printer, setupOnly, parent) : RunStandardDialog(printer, setupOnly, parent);
    if (!accepted)
        return false;
    TakeFrom(printer);
    // Landscape is stored as 2 and anything else as 1, the values OrientationOf reads back.
    GetPageSetups().SetOrientation(kind, printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1);
    return true;
}

bool CPrintSettings::TakeDefaultPrinter(QPrinter& printer) const
{
    // Once settings are chosen, the printer is left as ApplyTo made it, and only whether it names
    // a target is reported.
    if (m_settings.chosen)
        return m_settings.format == QPrinter::PdfFormat || !m_settings.printerName.isEmpty();
    const QString name = m_defaultPrinter ? m_defaultPrinter() : QPrinterInfo::defaultPrinter().printerName();
    if (name.isEmpty())
        return false;
    // The orientation is read before the printer is switched and set again after, so the one
    // ApplyTo gave survives the switch.
    const QPageLayout::Orientation orientation = printer.pageLayout().orientation();
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    printer.setPageOrientation(orientation);
    return true;
}

bool CPrintSettings::ChooseOutputFile(QPrinter& printer, QWidget* parent) const
{
    // Native output, or a PDF that already names a file, needs no question.
    if (printer.outputFormat() != QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        return true;
    QString file;
    if (m_chooser) {
        file = m_chooser(parent);
    } else {
        QFileDialog dialog(parent);
        dialog.setObjectName(QStringLiteral("PrintToFile"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("PDF (*.pdf)")});
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().constFirst();
    }
    // Cancel, or a dialog that returns no file, leaves the printer unchanged and returns false so
    // the print stops.
    if (file.isEmpty())
        return false;
    printer.setOutputFileName(file);
    return true;
}

CPrintSettings& GetPrintSettings()
{
    // Created on first use and shared by every caller.
    static CPrintSettings settings;
    return settings;
}

} // namespace tarnwick
