#include "dialogbase/PrintJob.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/PrintingDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace tarnwick {

namespace {

constexpr unsigned kCannotStartPrintJob = 61702;
constexpr unsigned kPortOn = 61504; // "on %1"
constexpr unsigned kPortTo = 61513; // "to %1"
constexpr int kDocumentNameLength = 31;
constexpr int kSpoolNameTries = 16;

// The print engine's key for the options handed to the printing system with the job.
constexpr auto kPrintSystemOptions = static_cast<QPrintEngine::PrintEnginePropertyKey>(0xfe00);

QString Resource(unsigned id, const QString& argument)
{
    return cp1252::toQString(LoadResString(id)).arg(argument);
}

// A name beside the target, with its suffix (which decides the file's format).
// The file is made as any new file is, so that the one put in place gets the
// permissions the user's file mask gives (a temporary file's are owner-only).
QString ReserveSpool(const QString& target)
{
    const QFileInfo info(target);
    const QString stem = info.absoluteDir().filePath(QStringLiteral(".") + info.completeBaseName() + QStringLiteral("-"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int attempt = 0; attempt < kSpoolNameTries; ++attempt) {
        const QString name = stem + QString::number(QRandomGenerator::global()->generate(), 36) + suffix;
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (!QFileInfo::exists(name))
            break; // the folder takes no new file
    }
    return {};
}

} // namespace

CPrintJob::CPrintJob(QPrinter& printer, QWidget* mainWindow, bool preview)
    : m_printer(printer), m_mainWindow(mainWindow), m_preview(preview)
{
}

CPrintJob::~CPrintJob()
{
    if (IsActive()) {
        Abort();
        Release();
    }
}

bool CPrintJob::Start(const QString& documentName)
{
    const QString name = documentName.left(kDocumentNameLength);
    m_printer.setDocName(name);
    m_target = m_preview ? QString() : m_printer.outputFileName();
    QString port;
    if (!m_target.isEmpty()) {
        port = Resource(kPortTo, QFileInfo(m_target).fileName());
        m_spool = ReserveSpool(m_target);
        if (m_spool.isEmpty()) {
            ShowMessage(MB_OK | MB_ICONSTOP, kCannotStartPrintJob);
            return false;
        }
        m_printer.setOutputFileName(m_spool);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(m_printer.printerName());
        port = Resource(kPortOn, info.location().isEmpty() ? m_printer.printerName() : info.location());
    }

    m_hold.emplace(m_mainWindow.data());
    if (m_mainWindow && m_mainWindow->isEnabled()) {
        m_mainWindow->setEnabled(false);
        m_disabledMain = true;
    }
    m_status = std::make_unique<CObPrintingDialog>(m_mainWindow);
    m_status->SetDocument(name);
    m_status->SetPrinter(m_printer.printerName());
    m_status->SetPort(port);
    m_status->show();
    Pump();

    m_started = true;
    if (!m_painter.begin(&m_printer)) {
        if (!m_spool.isEmpty()) {
            QFile::remove(m_spool);
            m_printer.setOutputFileName(m_target);
        }
        Release();
        ShowMessage(MB_OK | MB_ICONSTOP, kCannotStartPrintJob);
        return false;
    }
    return true;
}

bool CPrintJob::ShowPage(unsigned long page)
{
    if (!IsActive())
        return false;
    m_status->SetPage(page);
    Pump();
    // A cancel is read once the page is done, as the page in hand is printed whole.
    return true;
}

bool CPrintJob::NextSheet()
{
    if (!IsActive() || m_failed)
        return false;
    if (m_sheetStarted && !m_printer.newPage()) {
        m_failed = true;
        return false;
    }
    m_sheetStarted = true;
    return true;
}

bool CPrintJob::PageDone()
{
    if (!IsActive())
        return false;
    Pump();
    return !m_failed && !IsCancelled();
}

bool CPrintJob::Finish()
{
    if (!IsActive())
        return false;
    bool complete = !m_failed && !IsCancelled();
    if (complete) {
        m_painter.end();
        if (!m_spool.isEmpty()) {
            m_printer.setOutputFileName(m_target);
            std::error_code error;
            std::filesystem::rename(m_spool.toStdString(), m_target.toStdString(), error);
            if (error) {
                QFile::remove(m_spool);
                complete = false;
            }
        }
    } else {
        Abort();
    }
    Release();
    return complete;
}

bool CPrintJob::IsCancelled() const
{
    // The program closing the main window stops the job as Cancel does.
    return (m_status && m_status->IsCancelled()) || (m_hold && m_hold->CloseRefused());
}

void CPrintJob::Abort()
{
    // Qt's PDF and printing-system engines cannot drop a job they have begun:
    // ending it hands over what was painted. A file job is dropped by
    // removing its spool; a printer's job is held in the printer's queue
    // instead, so that no half job prints unasked.
    if (!m_preview && !m_printer.abort() && m_spool.isEmpty()) {
        if (QPrintEngine* engine = m_printer.printEngine()) {
            QStringList options = engine->property(kPrintSystemOptions).toStringList();
            options << QStringLiteral("job-hold-until") << QStringLiteral("indefinite");
            engine->setProperty(kPrintSystemOptions, options);
        }
    }
    if (m_painter.isActive())
        m_painter.end();
    if (!m_spool.isEmpty()) {
        QFile::remove(m_spool);
        m_printer.setOutputFileName(m_target);
    }
}

void CPrintJob::Release()
{
    m_finished = true;
    if (m_disabledMain && m_mainWindow)
        m_mainWindow->setEnabled(true);
    m_disabledMain = false;
    m_status.reset();
    m_hold.reset();
}

void CPrintJob::Pump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace tarnwick
