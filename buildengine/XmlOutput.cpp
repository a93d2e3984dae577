/*
 * Turns the merged rows of one or more joined rowsets into XML files by walking the element tree
 * once per repetition of the root. OpenRowsetsAndMerge builds the item list. With one rowset, each
 * item is simply its next row. With several, rows are interleaved by comparing their trigger keys.
 * WriteFiles then opens one file per root repetition, writes the prolog and calls WriteNode on the
 * root; WriteElement and WriteLeafElement select their item's row, write tags through
 * WriteStartTag and WriteLine, and call Advance, which moves to the next item at the rowset's
 * bottom node and records in m_changed which trigger node's key changed, so the enclosing element
 * repeats that child. Output gathers in m_buffer as whole lines, goes out in blocks to a
 * QSaveFile, and is checked and committed only in CloseFile. The walk shares m_currentItem,
 * m_currentRowset, m_savedKeys and m_changed, so it must run after a successful merge and in this
 * order.
 */
#include "buildengine/XmlOutput.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/XmlContext.h"
#include "core/DebugLog.h"
#include "core/NumberUtils.h"
#include "core/Win1252.h"
#include "core/XmlText.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"
#include "schema/WorkTableNames.h"
#include "schema/XsdValueFormat.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>

namespace tarnwick {

namespace {

// Message ids left in m_errorId, for GetErrorId to report, when a step fails.
constexpr int kMsgCannotOpenFile = 1424;
constexpr int kMsgCannotWrite = 1425;
constexpr int kMsgCannotClose = 1426;
constexpr int kMsgZeroRecords = 1431;
constexpr int kMsgIncorrectRepetitions = 1435;
constexpr int kMsgTopTemplateNoRecords = 1437;

// Written out in blocks of this size.
constexpr size_t kFlushSize = 64 * 1024;

constexpr char kBanner[] = "<!-- Created by Tarnwick -->";

// Variant order as the merge needs it: texts without regard to case, a NULL
// text never lower; else numbers by value.
int CompareValues(const Variant& a, const Variant& b)
{
    // Two texts compare with no regard to case, so "abc" against "ABC" gives 0.
    if (a.isText() && b.isText())
        return cp1252::compareNoCase(a.asText(), b.asText());
    // An empty variant counts as NULL, and a NULL sorts after any value: NULL against 5 gives 1,
    // and two NULLs give 0.
    const bool aNull = a.isNull() || a.isEmpty();
    const bool bNull = b.isNull() || b.isEmpty();
    if (aNull || bNull)
        return aNull && bNull ? 0 : (aNull ? 1 : -1);
    // When both sides convert to numbers, the numeric order is used, so 2 comes before 10.
    const auto x = a.toDouble();
    const auto y = b.toDouble();
    if (x && y)
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    // When a side does not convert, a text sorts after a non-text; two non-texts that do not
    // convert count as equal.
    if (a.isText() != b.isText())
        return a.isText() ? 1 : -1;
    return 0;
}

// Every line end inside a text goes out as CR LF, as the lines' own ends do:
// a lone LF or a lone CR becomes CR LF, a CR LF stays as it is. A reader
// takes each of the three for one line end, so the text it reads is the same.
void AppendWithCrlfLineEnds(std::string& out, std::string_view text)
{
    // Example: "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd"; skipping the LF after a CR keeps one CR
    // LF from becoming two line ends.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
}

} // namespace

CXMLOutput::CXMLOutput(CXMLContext& context, CVirtualTree& tree, CReportDB* fields, IBuildStepHost* host, bool build)
    : m_context(context), m_tree(tree), m_fields(fields), m_host(host), m_build(build)
{
}

// An output destroyed with a file still open cancels that file instead of committing it.
CXMLOutput::~CXMLOutput()
{
    DiscardFile();
    m_rowsets.clear();
    m_db.Disconnect();
}

CXMLOutput::Key CXMLOutput::ReadKey(CXMLRowset& rowset, int position) const
{
    Key key;
    ReadKey(rowset, position, key);
    return key;
}

void CXMLOutput::ReadKey(CXMLRowset& rowset, int position, Key& key) const
{
    // Filled in place: the walk reads keys for every row it writes, and the
    // vectors it keeps them in are reused.
    const auto& columns = rowset.GetKeyColumns(position);
    // One value per key column of the trigger position, read from the row the rowset is on, so the
    // caller must move it to the row first.
    key.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        rowset.GetColumnValueAt(columns[i], key[i]);
}

// Values compare in order up to the shorter key; when they all tie, the shorter key is lower, so
// [1] < [1, 2].
int CXMLOutput::CompareKeys(const Key& a, const Key& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (const int c = CompareValues(a[i], b[i]); c != 0)
            return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool CXMLOutput::OpenRowsetsAndMerge()
{
    // The list and counts are reset, so a second merge starts from nothing.
    m_items.clear();
    m_itemCount = 0;
    m_implicitItems = false;
    const int count = static_cast<int>(m_rowsets.size());
    std::vector<bool> finished(static_cast<size_t>(count), false);
    long long capacity = 0;
    // With one rowset no list is built: it is opened and probed for a first row, item i is its row
    // i (see SelectItem), and the count stays at INT_MAX until MoveToNextItem meets the end.
    if (count == 1) {
        CXMLRowset& rowset = *m_rowsets.front();
        if (!rowset.Open()) {
            m_errorId = rowset.GetErrorId();
            return false;
        }
        if (!rowset.MoveToRow(0)) {
            WriteDebugLog("No records in rowset 0");
            m_errorId = kMsgZeroRecords;
            return false;
        }
        m_implicitItems = true;
        m_itemCount = std::numeric_limits<int>::max();
        // For progress only: the rows of the bottom template.
        const CVirtualTreeNode* bottom = rowset.GetBottomNode();
        const int level = IsRepeatingNode(bottom) ? bottom->GetElement()->GetTriggerLevel() : -1;
        // A bottom node that does not repeat counts as a single progress step.
        m_progressRange = level >= 0 ? GetRowCount(level) : 1;
        return true;
    }
    // Every rowset is opened and counted. An empty one is marked finished from the start, so the
    // merge never chooses it. The sum of the counts is the list's capacity.
    for (int i = 0; i < count; ++i) {
        CXMLRowset& rowset = *m_rowsets[static_cast<size_t>(i)];
        if (!rowset.Open()) {
            m_errorId = rowset.GetErrorId();
            return false;
        }
        const int rows = rowset.GetRowCount();
        if (rows < 0)
            return false;
        if (rows == 0) {
            WriteDebugLog("No records in rowset " + std::to_string(i));
            finished[static_cast<size_t>(i)] = true;
        }
        capacity += rows;
    }
    // When no rowset has rows, the build fails before any file is begun.
    if (capacity == 0) {
        m_errorId = kMsgZeroRecords;
        return false;
    }

    bool anyTrigger = false;
    for (const auto& rowset : m_rowsets)
        anyTrigger = anyTrigger || !rowset->GetTriggerNodes().empty();
    try {
        // The merge pushes exactly one entry per row, so the list never grows past this
        // reservation; a failed allocation is caught below.
        m_items.reserve(static_cast<size_t>(capacity));
        // Without any trigger node there is nothing to order by: the rowsets are concatenated, all
        // rows of set 0, then all of set 1, and so on.
        if (!anyTrigger) {
            for (int i = 0; i < count; ++i) {
                for (int row = 0; row < m_rowsets[static_cast<size_t>(i)]->GetRowCount(); ++row) {
                    if (CancelRequested())
                        return false;
                    m_items.push_back({static_cast<std::uint8_t>(i), row});
                }
            }
            m_itemCount = static_cast<int>(m_items.size());
            m_progressRange = m_itemCount;
            return true;
        }

        // rowOf holds each rowset's next unmerged row; each rowset is read only forward.
        std::vector<int> rowOf(static_cast<size_t>(count), 0);
        auto rowsetAt = [&](int i) -> CXMLRowset& { return *m_rowsets[static_cast<size_t>(i)]; };
        auto nodeAt = [&](int i, int position) -> CVirtualTreeNode* {
            const auto& nodes = rowsetAt(i).GetTriggerNodes();
            return position < static_cast<int>(nodes.size()) ? nodes[static_cast<size_t>(position)] : nullptr;
        };
        // keyAt first moves the rowset to its next unmerged row, so every key compared is that of
        // the rowset's head.
        auto keyAt = [&](int i, int position) {
            rowsetAt(i).MoveToRow(rowOf[static_cast<size_t>(i)]);
            return ReadKey(rowsetAt(i), position);
        };
        auto unfinished = [&] { return std::find(finished.begin(), finished.end(), false) != finished.end(); };
        // choice starts each round at an unfinished rowset; refine may move it to one whose head
        // has a lower key.
        int choice = 0;
        while (unfinished()) {
            // unfinished() has just found an unfinished rowset, so this loop ends.
            while (finished[static_cast<size_t>(choice)])
                choice = (choice + 1) % count;
            // The lowest key at one position among the rowsets sharing the node there.
            std::vector<Key> holders;
            // refine(position) looks at the unfinished rowsets whose node at that position is the
            // chosen one's and whose keys at every earlier position equal the holders found so
            // far, and keeps the lowest key; ties go to the lower rowset index. Example: rowsets 0
            // and 1 share node N at position 0, with heads keyed [5] and [3]: refine(0) sets
            // choice to 1 and holders[0] to [3].
            auto refine = [&](int position) {
                CVirtualTreeNode* node = nodeAt(choice, position);
                Key holder = keyAt(choice, position);
                for (int i = 0; i < count; ++i) {
                    if (finished[static_cast<size_t>(i)] || nodeAt(i, position) != node)
                        continue;
                    bool samePrefix = true;
                    for (int p = 0; p < position && samePrefix; ++p)
                        samePrefix = nodeAt(i, p) == nodeAt(choice, p) && CompareKeys(keyAt(i, p), holders[static_cast<size_t>(p)]) == 0;
                    if (!samePrefix)
                        continue;
                    Key key = keyAt(i, position);
                    if (CompareKeys(key, holder) < 0 || (i < choice && CompareKeys(key, holder) == 0)) {
                        holder = std::move(key);
                        choice = i;
                    }
                }
                holders.push_back(std::move(holder));
            };
            refine(0);
            // depth is the count of leading positions whose keys must stay equal. It is the
            // positions that at least two unfinished rowsets share, plus one, capped at the chosen
            // rowset's node count. Example: 3 nodes, positions 0 and 1 shared, position 2 not:
            // depth 3. With one trigger node it stays 0, so every remaining row is taken.
            const int depthNodes = static_cast<int>(rowsetAt(choice).GetTriggerNodes().size());
            int depth = 0;
            if (depthNodes > 1) {
                int position = 0;
                while (position < depthNodes) {
                    int sharing = 0;
                    for (int i = 0; i < count; ++i)
                        if (!finished[static_cast<size_t>(i)] && nodeAt(i, position) == nodeAt(choice, position))
                            ++sharing;
                    if (sharing <= 1)
                        break;
                    ++position;
                }
                depth = std::min(position + 1, depthNodes);
                for (int p = 1; p < depth; ++p)
                    refine(p);
            }
            // Rows of the chosen rowset while they stay within the holders.
            CXMLRowset& chosen = rowsetAt(choice);
            const int rows = chosen.GetRowCount();
            auto& row = rowOf[static_cast<size_t>(choice)];
            bool took = false;
            // The chosen rowset's rows are taken while their keys match the holders at the first
            // depth positions. The first row is taken even when it differs, so each round takes at
            // least one row and the merge always advances.
            while (row < rows) {
                chosen.MoveToRow(row);
                bool within = true;
                for (int p = 0; p < depth && within; ++p)
                    within = CompareKeys(ReadKey(chosen, p), holders[static_cast<size_t>(p)]) == 0;
                if (!within && took)
                    break;
                // A long merge stops as soon as the job is cancelled.
                if (CancelRequested())
                    return false;
                m_items.push_back({static_cast<std::uint8_t>(choice), row});
                took = true;
                ++row;
            }
            // A rowset whose rows are all taken is finished, and the next round starts at the
            // rowset after it.
            if (row >= rows) {
                finished[static_cast<size_t>(choice)] = true;
                choice = (choice + 1) % count;
            }
        }
    } catch (const std::bad_alloc&) {
        m_errorId = kMsgOutOfMemory;
        return false;
    }
    m_itemCount = static_cast<int>(m_items.size());
    m_progressRange = m_itemCount;
    return true;
}

// Counts the root's repetitions. Without any trigger it is the total of the rows; when the root
// does not repeat it is 1. Otherwise it is a count(*) over the root level's table through m_db,
// connecting on first use. A failed connection or query gives 0.
int CXMLOutput::CountRootRecords()
{
    bool anyTrigger = false;
    for (const auto& rowset : m_rowsets)
        anyTrigger = anyTrigger || !rowset->GetTriggerNodes().empty();
    if (!anyTrigger) {
        long long sum = 0;
        for (const auto& rowset : m_rowsets)
            sum += std::max(0, rowset->GetRowCount());
        return static_cast<int>(sum);
    }
    CVirtualTreeNode* root = m_tree.GetRoot();
    if (!IsRepeatingNode(root))
        return 1;
    int count = 0;
    const int level = root->GetElement()->GetTriggerLevel();
    if (!m_db.IsConnected() && !m_db.Connect())
        return 0;
    if (!m_db.OpenRowset("SELECT count(*) FROM " + COleDbWrapper::QuoteName(FormatLevelTableName(level)), false, true))
        return 0;
    Variant value;
    if (m_db.MoveToRow(0) && m_db.GetColumnValue(0, value))
        count = static_cast<int>(value.toDouble().value_or(0.0));
    m_db.CloseRowset();
    return count;
}

// ---- Items ----------------------------------------------------------------------

bool CXMLOutput::SelectItem(int index)
{
    // An item index maps to a rowset and a row. For implicit items that is rowset 0, row index;
    // otherwise it is the list entry. Switching rowsets resets m_savedKeys to one empty key per
    // trigger node of the new rowset, since keys saved for another rowset's nodes would not line
    // up.
    if (index < 0 || index >= m_itemCount)
        return false;
    const int set = m_implicitItems ? 0 : m_items[static_cast<size_t>(index)].set;
    const int row = m_implicitItems ? index : m_items[static_cast<size_t>(index)].row;
    CXMLRowset& rowset = *m_rowsets[static_cast<size_t>(set)];
    if (set != m_currentRowset) {
        m_currentRowset = set;
        m_savedKeys.assign(rowset.GetTriggerNodes().size(), {});
    }
    // False when there is no such row; this is how the implicit case finds its end.
    return rowset.MoveToRow(row);
}

bool CXMLOutput::MoveToNextItem(bool& pastEnd)
{
    pastEnd = false;
    if (CancelRequested())
        return false;
    ++m_currentItem;
    // Progress is posted only when (item + 1) / step changes, and it is capped at the range, since
    // an implicit count can pass the estimate. Example: range 100 gives step 5, so posts come at
    // items 1, 4, 9, 14, and so on.
    if (m_host && (m_currentItem + 1) / m_progressStep != m_lastProgress) {
        m_lastProgress = (m_currentItem + 1) / m_progressStep;
        m_host->PostProgressPos(std::min<long long>(m_currentItem, m_progressRange));
    }
    if (SelectItem(m_currentItem))
        return true;
    // Only in the implicit case does a failed move mean the end. The count becomes the number of
    // items seen, so later checks against m_itemCount stop the walk.
    if (m_implicitItems && m_itemCount == std::numeric_limits<int>::max()) {
        // The one rowset ran out: that was the last row.
        m_itemCount = m_currentItem;
        pastEnd = true;
        return true;
    }
    return false;
}

// ---- Writing ----------------------------------------------------------------------

bool CXMLOutput::OpenFile(const std::string& path)
{
    // The file appears under its name only when complete; cancel or failure
    // leaves any earlier file of that name as it was. Unbuffered: every block
    // goes to the file at once, so a short write shows in the count written
    // instead of in a flush at the commit, which would take it for success.
    m_file = std::make_unique<QSaveFile>(QString::fromStdString(path));
    // The path is kept for the check and the log lines at close.
    m_filePath = path;
    m_buffer.clear();
    m_lineStarts.clear();
    m_lineOpen = false;
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        WriteDebugLog("Can't open XML file " + path + " for writing.");
        WriteDebugLog(m_file->errorString().toStdString());
        // No file object is kept after a failed open, so CloseFile and DiscardFile treat the file
        // as never opened.
        m_file.reset();
        m_errorId = kMsgCannotOpenFile;
        return false;
    }
    return true;
}

bool CXMLOutput::FlushOutput()
{
    // Nothing is written without a file or with an empty buffer; the whole block goes out in one
    // call.
    if (!m_file || m_buffer.empty())
        return true;
    // errno is cleared first, so a nonzero value after the write belongs to that write.
    errno = 0;
    const qint64 size = static_cast<qint64>(m_buffer.size());
    const qint64 written = m_file->write(m_buffer.data(), size);
    if (written != size) {
        // A short write sets no error of the device; errno tells why.
        const int error = errno;
        std::string reason = m_file->error() != QFileDevice::NoError ? m_file->errorString().toStdString()
                             : error != 0                             ? std::string(std::strerror(error))
                                                                      : std::string("short write");
        // The failing line is found from the count written; a negative count names the block's
        // first line.
        WriteDebugLog("Unable to write line " + LineAtOffset(written < 0 ? 0 : static_cast<size_t>(written)) +
                      " - " + reason);
        // The block is dropped even on failure; the caller then discards the file.
        m_buffer.clear();
        m_lineStarts.clear();
        m_errorId = kMsgCannotWrite;
        return false;
    }
    m_buffer.clear();
    m_lineStarts.clear();
    return true;
}

std::string CXMLOutput::LineAtOffset(size_t offset) const
{
    // The block holds whole lines only; the line that holds the first byte
    // not written is the one that failed.
    auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    // Example: lines start at 0 and 10 in a 20-byte block, and offset is 12. upper_bound finds no
    // later start, so the line runs from 10 to the end, and its CR LF is cut off.
    const size_t from = next == m_lineStarts.begin() ? 0 : *std::prev(next);
    size_t to = next == m_lineStarts.end() ? m_buffer.size() : *next;
    if (to >= from + 2 && m_buffer.compare(to - 2, 2, "\r\n") == 0)
        to -= 2;
    return m_buffer.substr(from, to - from);
}

bool CXMLOutput::CloseFile()
{
    if (!m_file)
        return true;
    // The last partial block goes out before the check, so the check reads the whole file.
    if (!FlushOutput()) {
        DiscardFile();
        return false;
    }
    // A cancel that came after the last row still keeps the file from
    // taking the old one's place.
    if (CancelRequested()) {
        DiscardFile();
        return false;
    }
    // Checked before it takes its name, so that a file that fails leaves the
    // earlier one of that name as it was. The temporary may have no name
    // until the commit links it in: it is read through its descriptor.
    if (!m_context.CheckFile(m_filePath, "/proc/self/fd/" + std::to_string(m_file->handle()))) {
        DiscardFile();
        return false;
    }
    // A failed commit releases the file object and logs the reason; the error id tells the caller.
    if (!m_file->commit()) {
        WriteDebugLog("Unable to close " + m_filePath + " - " + m_file->errorString().toStdString());
        m_file.reset();
        m_errorId = kMsgCannotClose;
        return false;
    }
    m_file.reset();
    return true;
}

bool CXMLOutput::CancelRequested() const
{
    // Each call that finds the flag set logs again, so one cancel can show in the log more than
    // once.
    if (!m_host || !m_host->IsCancelRequested())
        return false;
    WriteDebugLog("-- Writing XML was cancelled");
    return true;
}

void CXMLOutput::DiscardFile()
{
    if (m_file) {
        // cancelWriting keeps the commit from ever taking place; any earlier file of that name
        // stays as it was.
        m_file->cancelWriting();
        m_file.reset(); // the temporary file goes with it
    }
    // The buffer and line starts are cleared too, so a later file does not start with this file's
    // lines.
    m_buffer.clear();
    m_lineStarts.clear();
    m_lineOpen = false;
}

bool CXMLOutput::WriteLine(std::string_view text, int depth, bool lineEnd)
{
    // A line start is noted only at a line's first piece, so text written over several calls with
    // lineEnd false counts as one line for LineAtOffset.
    if (!m_lineOpen) {
        m_lineStarts.push_back(m_buffer.size());
        m_lineOpen = true;
    }
    const size_t start = m_buffer.size();
    if (!text.empty()) {
        // Two spaces of indent per depth. An empty text adds nothing, not even the indent.
        m_buffer.append(static_cast<size_t>(depth) * 2, ' ');
        m_buffer.append(text);
    }
    // Values are escaped to 7-bit text; what comes as it stands (names,
    // locations, processing instructions) is cleaned and encoded here.
    const bool plain = std::all_of(m_buffer.begin() + static_cast<std::ptrdiff_t>(start), m_buffer.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80;
    });
    if (!plain) {
        std::string tail = m_buffer.substr(start);
        DropXmlInvalidBytes(tail);
        EncodeUtf8(tail);
        // Only the new piece is redone; text already in the buffer was handled when it was added.
        m_buffer.resize(start);
        AppendWithCrlfLineEnds(m_buffer, tail);
    }
    if (lineEnd) {
        m_buffer += "\r\n";
        m_lineOpen = false;
        // Blocks end at line ends, so a failed write can name its line.
        if (m_buffer.size() >= kFlushSize)
            return FlushOutput();
    }
    return true;
}

bool CXMLOutput::WriteProlog()
{
    // standalone is "no" when any schema is declared and "yes" otherwise.
    const bool schema = m_context.GetSchemaKind() != kSchemaNone;
    bool ok = WriteLine(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"") +
                            (schema ? "no" : "yes") + "\"?>",
                        0, true);
    if (!m_context.IsPreview())
        ok = ok && WriteLine(kBanner, 0, true);
    if (m_context.GetSchemaKind() == kSchemaDtd)
        ok = ok && WriteLine(m_context.GetDoctype(), 0, true);
    if (m_context.GetStylesheetType() != kStylesheetNone)
        ok = ok && WriteLine(m_context.GetStylesheetInstruction(), 0, true);
    const std::string& instructions = m_context.GetProcessingInstructions();
    // The instructions are split at CR LF, one line each, and empty pieces are skipped. Example:
    // "a\r\nb" writes "a", then "b", and from then passes the size. A trailing CR LF gives an
    // empty last piece.
    size_t from = 0;
    while (ok && from <= instructions.size()) {
        size_t end = instructions.find("\r\n", from);
        if (end == std::string::npos)
            end = instructions.size();
        if (end > from)
            ok = WriteLine(std::string_view(instructions).substr(from, end - from), 0, true);
        from = end + 2;
    }
    return ok;
}

std::string CXMLOutput::GetDatumValue(const CDatum& datum)
{
    // A fixed datum gives its stored value without any row.
    if (datum.IsFixed())
        return datum.GetStaticValue();
    // The display field is looked up once per datum and cached, a miss as null, so each later row
    // only evaluates.
    auto cached = m_fieldCache.find(&datum);
    if (cached == m_fieldCache.end()) {
        CDisplayField* display = m_fields ? m_fields->FindDisplayField(datum.GetFieldName()) : nullptr;
        cached = m_fieldCache.emplace(&datum, display ? display->GetField() : nullptr).first;
    }
    CTableField* field = cached->second;
    if (!field || m_currentRowset < 0)
        return {};
    Variant value;
    // Evaluated against the current item's rowset, so SelectItem must have run first.
    field->Evaluate(value, m_rowsets[static_cast<size_t>(m_currentRowset)].get());
    // NULL, empty and empty text all become "", which is what the suppress-if-empty rules test.
    if (value.isNull() || value.isEmpty() || (value.isText() && value.asText().empty()))
        return {};
    return FormatXsdValue(value, field->GetType(), field->GetDecimals(), datum.GetDatatype());
}

bool CXMLOutput::WriteStartTag(CVirtualTreeNode* node, int depth, bool lineEnd, bool& suppressed)
{
    CElementNode* element = node->GetElement();
    // Built in a buffer kept from tag to tag: this runs for every element written.
    std::string& tag = m_line;
    tag.assign("<").append(element->GetName());
    // Only the root tag, at depth 0, carries the document-wide attributes.
    if (depth == 0)
        tag += m_context.GetRootAttributes();
    bool emptyText = false;
    bool allMarked = true;
    // allMarked holds when every datum leaves the element empty. That means an attribute
    // suppressed for being empty, a suppress-if-empty text that is empty, or any text once such an
    // empty text was met. Example: one empty suppressible text and one empty suppressible
    // attribute suppress the element; a filled attribute keeps it.
    for (const auto& datum : element->GetDatums()) {
        bool marked = false;
        if (datum->IsAttribute()) {
            std::string value = GetDatumValue(*datum);
            if (datum->GetSuppressIfEmpty() && value.empty()) {
                marked = true;
            } else {
                // Invalid bytes are dropped before escaping, so the attribute holds only escaped,
                // valid text.
                DropXmlInvalidBytes(value);
                tag.append(" ").append(datum->GetName()).append("=\"");
                AppendEscapedXmlText(tag, value);
                tag += '"';
            }
        } else if (datum->IsText() && datum->GetSuppressIfEmpty()) {
            if (GetDatumValue(*datum).empty())
                emptyText = true;
            marked = emptyText;
        } else if (datum->IsText() && emptyText) {
            marked = true;
        }
        allMarked = allMarked && marked;
    }
    // The root keeps its tags whatever its text says: without them the file
    // would hold several top-level elements, or none, and not be well-formed.
    suppressed = emptyText && allMarked && node != m_tree.GetRoot();
    if (suppressed)
        return true;
    // For a leaf, lineEnd is false: its text and end tag follow on the same line.
    tag += ">";
    return WriteLine(tag, depth, lineEnd);
}

bool CXMLOutput::Advance(CVirtualTreeNode* node)
{
    // Only the current rowset's bottom node moves the walk on; any other node returns with
    // m_changed as it was.
    CXMLRowset& rowset = *m_rowsets[static_cast<size_t>(m_currentRowset)];
    if (node != rowset.GetBottomNode())
        return true;
    const auto& nodes = rowset.GetTriggerNodes();
    // For a repeating bottom node, the keys at every trigger position are saved from the row just
    // written, to compare after the move.
    if (IsRepeatingNode(node))
        for (size_t p = 0; p < nodes.size(); ++p)
            ReadKey(rowset, static_cast<int>(p), m_savedKeys[p]);
    // At the last item there is no next row. The index passes the count, which WriteElement reads
    // as the end, and m_changed is cleared, so no parent repeats a child.
    if (m_currentItem + 1 >= m_itemCount) {
        m_changed = nullptr;
        ++m_currentItem;
        return true;
    }
    bool pastEnd = false;
    // A bottom node that does not repeat moves on and marks itself changed, so its parent writes
    // it again for the next row.
    if (!IsRepeatingNode(node)) {
        if (!MoveToNextItem(pastEnd))
            return false;
        m_changed = pastEnd ? nullptr : node;
        return true;
    }
    const int oldRowset = m_currentRowset;
    // Moving to another row set replaces the saved keys: compare with a copy
    // (assigned into vectors kept from the rows before, so nothing is allocated).
    m_previousKeys = m_savedKeys;
    const std::vector<Key>& saved = m_previousKeys;
    if (!MoveToNextItem(pastEnd))
        return false;
    if (pastEnd) {
        m_changed = nullptr;
        return true;
    }
    CXMLRowset& next = *m_rowsets[static_cast<size_t>(m_currentRowset)];
    const auto& newNodes = next.GetTriggerNodes();
    const size_t shorter = std::min(nodes.size(), newNodes.size());
    // The first position whose node differs across rowsets, or whose key differs, names the
    // element that starts anew; the repeat loop in its parent's WriteElement takes it up. Example:
    // keys [A, 1] then [A, 2] mark the node at position 1.
    for (size_t p = 0; p < shorter; ++p) {
        if (oldRowset != m_currentRowset && newNodes[p] != nodes[p]) {
            m_changed = newNodes[p];
            return true;
        }
        ReadKey(next, static_cast<int>(p), m_nextKey);
        if (CompareKeys(m_nextKey, saved[p]) != 0) {
            m_changed = newNodes[p];
            return true;
        }
    }
    // A move that leaves every shared key equal would repeat the same element for the same key, so
    // the build fails instead.
    WriteDebugLog("Expected change in value for trigger by occurrence or trigger by field value");
    m_errorId = kMsgIncorrectRepetitions;
    return false;
}

bool CXMLOutput::WriteNode(CVirtualTreeNode* node, int depth, int itemIndex, bool& skipped)
{
    CElementNode* element = node->GetElement();
    // skipped tells the caller that nothing was written and no row moved, so its repeat loop must
    // not run.
    skipped = true;
    if (!element)
        return true;
    const bool leaf = !node->GetChildren() || node->GetChildren()->GetCount() == 0;
    // A non-leaf element that is unmapped is left out with its whole subtree.
    if (!leaf && element->GetTriggerMode() == kTriggerUnmapped)
        return true;
    // A repeating element whose trigger is not among the current rowset's nodes is left out for
    // this item.
    if (IsRepeatingNode(node) &&
        m_rowsets[static_cast<size_t>(m_currentRowset)]->FindTriggerNode(node) < 0)
        return true;
    skipped = false;
    return leaf ? WriteLeafElement(node, depth, itemIndex) : WriteElement(node, depth, itemIndex);
}

bool CXMLOutput::WriteElement(CVirtualTreeNode* node, int depth, int itemIndex)
{
    CElementNode* element = node->GetElement();
    // Each element reselects its item's row, since earlier siblings may have moved the rowsets on.
    if (!SelectItem(itemIndex))
        return false;
    bool suppressed = false;
    if (!WriteStartTag(node, depth, true, suppressed))
        return false;
    for (CVirtualTreeNode* child = node->GetChildren()->GetHead(); child; child = child->GetNextSibling()) {
        const CElementNode* childElement = child->GetElement();
        // atEnd: Advance has already passed the last item.
        const bool atEnd = m_currentItem >= m_itemCount;
        if (atEnd && IsRepeatingNode(child))
            continue; // every row has been written
        // A once-per-parent child reads the row its parent was started at.
        auto childItem = [&] {
            const bool once = !childElement || childElement->GetTriggerMode() == kTriggerOnce;
            return once || atEnd ? itemIndex : m_currentItem;
        };
        bool skipped = false;
        if (!WriteNode(child, depth + 1, childItem(), skipped))
            return false;
        // The child is written again on the current item for as long as the last Advance marked it
        // as the node whose key changed.
        while (!skipped && m_changed == child && m_currentItem < m_itemCount) {
            const int before = m_currentItem;
            if (!WriteNode(child, depth + 1, m_currentItem, skipped))
                return false;
            if (m_currentItem == before)
                break; // nothing below it moves the rows on: never loop
        }
    }
    // A suppressed start tag leaves out the end tag too; the children were
    // still walked, so the rows advanced as they should.
    if (!suppressed) {
        m_line.assign("</").append(element->GetName()).append(">");
        if (!WriteLine(m_line, depth, true))
            return false;
    }
    // Advance comes after the end tag, so a bottom element moves the items on only once its whole
    // output is written.
    return Advance(node);
}

bool CXMLOutput::WriteLeafElement(CVirtualTreeNode* node, int depth, int itemIndex)
{
    CElementNode* element = node->GetElement();
    if (!SelectItem(itemIndex))
        return false;
    bool suppressed = false;
    if (!WriteStartTag(node, depth, false, suppressed))
        return false;
    if (!suppressed) {
        std::string& text = m_line;
        text.clear();
        // The text datums are appended in order and escaped; attributes already went into the
        // start tag.
        for (const auto& datum : element->GetDatums()) {
            if (!datum->IsText())
                continue;
            std::string value = GetDatumValue(*datum);
            DropXmlInvalidBytes(value);
            AppendEscapedXmlText(text, value);
        }
        text.append("</").append(element->GetName()).append(">");
        // Depth 0: the text continues the start tag's line, which already has its indent.
        if (!WriteLine(text, 0, true))
            return false;
    }
    return Advance(node);
}

bool CXMLOutput::WriteFiles()
{
    // A merge that found rows must come first; with implicit items, m_itemCount stays at INT_MAX
    // until the end is met.
    if (m_itemCount <= 0 || m_rowsets.empty()) {
        m_errorId = kMsgTopTemplateNoRecords;
        return false;
    }
    // About 20 progress posts per run, with a step of at least 1: a range of 1000 gives (1000 +
    // 10) / 20 = 50.
    m_progressStep = std::max<long long>(1, (m_progressRange + 10) / 20);
    m_lastProgress = -1;
    if (m_host) {
        m_host->PostProgressRange(m_progressRange);
        m_host->PostProgressPos(0);
    }
    CVirtualTreeNode* root = m_tree.GetRoot();
    m_currentItem = 0;
    // m_currentRowset set to -1 makes SelectItem(0) reset the saved keys.
    m_currentRowset = -1;
    if (!SelectItem(0))
        return false;
    while (true) {
        // No file is begun once the job is cancelled.
        if (CancelRequested())
            return false;
        // Each pass writes one file, named by the context, which also confirms any overwrite.
        const std::string path = m_context.MakeFileName();
        if (path.empty()) {
            m_errorId = kMsgCannotOpenFile;
            return false;
        }
        if (!m_context.ConfirmOverwrite(path))
            return false;
        if (!OpenFile(path))
            return false;
        // m_changed is cleared, so only this walk's Advance calls can mark the root.
        m_changed = nullptr;
        const int firstItem = m_currentItem;
        bool ok = WriteProlog();
        bool skipped = false;
        ok = ok && WriteNode(root, 0, m_currentItem, skipped);
        if (!ok) {
            DiscardFile();
            return false;
        }
        if (!CloseFile())
            return false;
        if (!m_context.FileDone(path))
            return false;
        // Another file follows only when the root itself repeated and items remain. A pass that
        // wrote no item also stops, so the loop cannot spin.
        if (skipped || m_changed != root || m_currentItem >= m_itemCount || m_currentItem == firstItem)
            return true;
    }
}

} // namespace tarnwick
