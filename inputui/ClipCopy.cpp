#include "inputui/ClipCopy.h"

#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "core/Win1252.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <new>

namespace tarnwick {

namespace {

constexpr char kExportSection[] = "Export";
constexpr char kMaxClipboardRows[] = "MaxClipboardRows";

// g_pClipCopy: the current object.
std::shared_ptr<CClipCopyObject>& CurrentSlot()
{
    static std::shared_ptr<CClipCopyObject> current;
    return current;
}

} // namespace

std::shared_ptr<CClipCopyObject> CClipCopyObject::Create(QObject* source, bool dragDrop, bool extraRow)
{
    // The one before goes first; a copy still running on it keeps its own pointer.
    CurrentSlot().reset();
    CurrentSlot() = std::make_shared<CClipCopyObject>(source, dragDrop, extraRow);
    return CurrentSlot();
}

std::shared_ptr<CClipCopyObject> CClipCopyObject::Current() { return CurrentSlot(); }

void CClipCopyObject::DeleteCurrent() { CurrentSlot().reset(); }

CClipCopyObject::CClipCopyObject(QObject* source, bool dragDrop, bool extraRow)
    : m_source(source), m_dragDrop(dragDrop), m_extraRow(extraRow),
      // A limit below one row would copy nothing at all: one row is the least.
      m_rowLimit(std::max(1, settings::readInt(kExportSection, kMaxClipboardRows, kDefaultMaxRows)))
{
}

CClipCopyObject::~CClipCopyObject() = default;

bool CClipCopyObject::Begin()
{
    m_writeError = false;
    m_rowsCut = false;
    m_published.clear();
    try {
        m_text.clear();
        m_text.reserve(4096);
        m_data = std::make_unique<QMimeData>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CClipCopyObject::CanAddRow(int rows)
{
    if (m_extraRow)
        ++rows;
    if (rows > m_rowLimit)
        m_rowsCut = true;
    return IsWithinLimits();
}

void CClipCopyObject::WriteBytes(std::string_view bytes)
{
    // After the first failure nothing more is written: the text stays whole rows.
    if (m_writeError)
        return;
    if (bytes.size() > m_byteLimit || m_text.size() > m_byteLimit - bytes.size()) {
        m_writeError = true;
        return;
    }
    try {
        m_text.append(bytes);
    } catch (const std::bad_alloc&) {
        m_writeError = true;
    }
}

bool CClipCopyObject::WriteTextRow(std::string_view row, bool newline)
{
    if (!newline) {
        WriteBytes(row);
        return true;
    }
    // The row and its line end as one write, so that a row cut by the byte
    // bound leaves no half row behind.
    std::string withEnd;
    try {
        // Rows end with LF, the line end of the desktop the text is pasted on.
        withEnd.reserve(row.size() + 1);
        withEnd.append(row);
        withEnd.push_back('\n');
    } catch (const std::bad_alloc&) {
        m_writeError = true;
        return true;
    }
    WriteBytes(withEnd);
    return true;
}

void CClipCopyObject::CacheData()
{
    if (!m_data)
        m_data = std::make_unique<QMimeData>();
    // Plain text only; the zero byte that ends the Windows format is no part of it.
    m_data->setText(cp1252::toQString(m_text));
    m_text = std::string();
}

void CClipCopyObject::Publish()
{
    if (!m_data)
        return;
    m_published = m_data->text();
    if (!m_dragDrop) {
        // The clipboard owns the data from now on; a later copy replaces it there.
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setMimeData(m_data.release());
        return;
    }
    if (!m_source) {
        m_data.reset();
        return;
    }
    // Qt deletes the drag (and its data) once the drop ended; nothing of this
    // object is touched after exec, whose loop may make another copy current.
    auto* drag = new QDrag(m_source.data());
    drag->setMimeData(m_data.release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void CClipCopyObject::ReportTruncation() const
{
    if (!IsWithinLimits())
        ShowMessage(MB_ICONSTOP, kMsgTruncated);
}

void CClipCopyObject::SliceColumns(std::string_view line, int firstColumn, int lastColumn, std::string& out)
{
    out.clear();
    if (lastColumn < firstColumn)
        return;
    out.assign(static_cast<size_t>(lastColumn - firstColumn + 1), ' ');
    const int length = static_cast<int>(line.size());
    const int from = std::max(firstColumn, 0);
    for (int c = from; c <= lastColumn && c < length; ++c)
        out[static_cast<size_t>(c - firstColumn)] = line[static_cast<size_t>(c)];
}

} // namespace tarnwick
