#include "dialogbase/PrintJob.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/PrintingDialog.h"
#include "resources/StringIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>
#include <unistd.h>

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

// The longest file name (in bytes) the folder takes.
qsizetype LongestNameIn(const QString& folder)
{
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<qsizetype>(longest) : NAME_MAX;
}

// The text cut to at most `bytes` bytes of UTF-8, whole characters only.
QString CutToBytes(QString text, qsizetype bytes)
{
    while (!text.isEmpty() && text.toUtf8().size() > bytes) {
        text.chop(1);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// A name beside the target, with its suffix (which decides the file's format)
// unless that alone would be too long a name; as much of the target's name
// as the folder's name length leaves room for. The file is made as any new
// file is, so that the one put in place gets the permissions the user's file
// mask gives (a temporary file's are owner-only).
QString ReserveSpool(const QString& target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    constexpr qsizetype kRandomPart = 7; // a 32-bit number in base 36
    const qsizetype room = LongestNameIn(folder.absolutePath()) - 2 - kRandomPart; // "." and "-"
    QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    if (suffix.toUtf8().size() > room)
        suffix.clear(); // the printer's format is set already
    const QString base = CutToBytes(info.completeBaseName(), room - suffix.toUtf8().size());
    const QString stem = folder.filePath(QStringLiteral(".") + base + QStringLiteral("-"));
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

// Whether the PDF file was written whole, every byte on the disk: it ends with
// its trailer, whose "startxref" names the offset of the cross-reference
// table, and the table is there. The PDF writer does not report a failed
// write, so a file cut short by a full disk, or one that lost bytes on the
// way, is found here before it takes the place of the file there.
bool IsWholePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || ::fsync(file.handle()) != 0)
        return false;
    const qint64 size = file.size();
    constexpr qint64 kTail = 1024;
    if (!file.seek(std::max<qint64>(0, size - kTail)))
        return false;
    QByteArray tail = file.read(kTail);
    while (!tail.isEmpty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' '))
        tail.chop(1);
    static constexpr char kEnd[] = "%%EOF";
    static constexpr char kStartXref[] = "startxref";
    if (!tail.endsWith(kEnd))
        return false;
    const qsizetype at = tail.lastIndexOf(kStartXref);
    if (at < 0)
        return false;
    const qsizetype from = at + qsizetype(sizeof kStartXref - 1);
    bool ok = false;
    const qint64 table = tail.mid(from, tail.size() - qsizetype(sizeof kEnd - 1) - from).trimmed().toLongLong(&ok);
    return ok && table >= 0 && table + 4 <= size && file.seek(table) && file.read(4) == "xref";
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
        const QFileInfo target(m_target);
        port = Resource(kPortTo, target.fileName());
        // A name the folder cannot hold could never take the printout.
        if (QFile::encodeName(target.fileName()).size() > LongestNameIn(target.absolutePath())) {
            ShowMessage(MB_OK | MB_ICONSTOP, kCannotStartPrintJob);
            return false;
        }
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
    // A job that printed no page has nothing to put in place of the file
    // there (a PDF of one blank sheet), nor anything for a printer.
    bool complete = !m_failed && !IsCancelled() && (m_sheetStarted || m_preview);
    // A sheet the file could not take (the PDF writer's write failed) or a
    // file that is not whole once written: the disk had no room for it.
    bool noRoom = m_failed && !m_spool.isEmpty();
    if (complete) {
        m_painter.end();
        if (!m_spool.isEmpty()) {
            m_printer.setOutputFileName(m_target);
            std::error_code error;
            noRoom = !IsWholePdf(m_spool);
            if (!noRoom)
                std::filesystem::rename(m_spool.toStdString(), m_target.toStdString(), error);
            if (noRoom || error) {
                QFile::remove(m_spool);
                complete = false;
            }
        }
    } else {
        Abort();
    }
    Release();
    if (noRoom)
        ShowMessage(MB_OK | MB_ICONSTOP, ids::kInsufficientRoom);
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
