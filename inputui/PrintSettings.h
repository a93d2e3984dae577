#pragma once
// The application's printer settings: the printer (or PDF file) and the paper
// every printout starts from. Print Setup changes them, a print dialog keeps
// what was chosen in it, and each job's printer is made from them with the
// orientation of its printout kind's page setup record.

#include <QPageLayout>
#include <QPrinter>
#include <QString>

#include <functional>

class QWidget;

namespace tarnwick {

struct PrinterSettings {
    bool chosen = false; // false: the system's default printer and paper
    QString printerName;
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    QString outputFileName;
    QPageLayout layout;
};

class CPrintSettings {
public:
    // The dialog Print Setup shows over a printer (setupOnly: printer and
    // paper only, no job); true for OK. It edits the printer it is given.
    using SetupDialog = std::function<bool(QPrinter& printer, bool setupOnly, QWidget* parent)>;

    const PrinterSettings& Settings() const { return m_settings; }
    // A job's printer: the application's settings, then the kind's orientation.
    void ApplyTo(QPrinter& printer, int kind) const;
    // The printer and paper a dialog chose become the application's.
    void TakeFrom(const QPrinter& printer);
    // The print setup of printout kind (0..3): the dialog opens with the kind's
    // orientation; OK keeps the printer and paper chosen and stores the
    // orientation chosen into the kind's record. True for OK.
    bool PrintSetup(int kind, bool setupOnly, QWidget* parent);
    // Replaces the dialog (null: the standard one).
    void SetSetupDialog(SetupDialog dialog) { m_dialog = std::move(dialog); }

    // Printing without a dialog: the printer the program prints on, that is
    // the one chosen in Print Setup or a print dialog, else the system's
    // default printer. False when there is none.
    bool TakeDefaultPrinter(QPrinter& printer) const;
    // The name of the system's default printer (empty: none installed).
    using DefaultPrinterLookup = std::function<QString()>;
    // Replaces the lookup (null: the printing system's).
    void SetDefaultPrinterLookup(DefaultPrinterLookup lookup) { m_defaultPrinter = std::move(lookup); }

    // Printing to a file with no file named yet: the file dialog asks for one
    // (false when cancelled).
    using OutputFileChooser = std::function<QString(QWidget* parent)>;
    bool ChooseOutputFile(QPrinter& printer, QWidget* parent) const;
    // Replaces the file dialog (null: the standard one).
    void SetOutputFileChooser(OutputFileChooser chooser) { m_chooser = std::move(chooser); }
    // Back to the system's default printer.
    void Reset() { m_settings = {}; }
    // Back to the standard dialogs and the printing system's default printer.
    void ResetHooks()
    {
        m_dialog = nullptr;
        m_defaultPrinter = nullptr;
        m_chooser = nullptr;
    }

private:
    PrinterSettings m_settings;
    SetupDialog m_dialog;
    DefaultPrinterLookup m_defaultPrinter;
    OutputFileChooser m_chooser;
};

// The one set of the running program.
CPrintSettings& GetPrintSettings();

} // namespace tarnwick
