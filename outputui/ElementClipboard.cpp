/*
 * Copies element tree branches to and from the clipboard in the text form that CProfile writes and
 * reads. On writing, WriteElementFragment serialises one item, and MakeElementMimeData stores it
 * under kElementMimeType with a trailing NUL, plus a plain-text copy. On reading, the size is
 * checked first, then the nesting depth from the tags, then the text is parsed into a fresh tree
 * that must hold exactly one root. ShowElementFragmentRefusal turns each result into its message.
 * Without a GUI application there is no clipboard, so copying returns false and nothing is found.
 */
#include "outputui/ElementClipboard.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "schema/ElementTree.h"
#include "schema/Profile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tarnwick {

namespace {

constexpr unsigned kPasteTooLarge = 1484;
constexpr unsigned kPasteDamaged = 1485;
constexpr unsigned kPasteTooDeep = 1486;
constexpr unsigned kPasteNotABranch = 1487;

QClipboard* systemClipboard()
{
    // Without a QGuiApplication, e.g. in a process that has only a QCoreApplication, the result is
    // null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// The fragment's element_node blocks nest deeper than a tree may: told from
// the tags alone, before the reader builds anything (values are escaped, so
// a "<" always starts markup).
bool NestsTooDeep(std::string_view text)
{
    constexpr std::string_view kOpen = "<element_node>";
    constexpr std::string_view kClose = "</element_node>";
    // For example, "<element_node><element_node></element_node>" reaches depth 2 and ends at 1. A
    // closing tag lowers the count, so sibling blocks do not add up.
    int depth = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::string_view rest = text.substr(at);
        if (rest.substr(0, kOpen.size()) == kOpen) {
            if (++depth > kMaxElementDepth)
                return true;
        } else if (rest.substr(0, kClose.size()) == kClose) {
            --depth;
        }
    }
    return false;
}

} // namespace

std::string WriteElementFragment(const CElementTreeItem& item)
{
    // Only the stream is written: no table or tree is read or written as targets.
    CProfile profile(ProfileTargets{});
    // The item is written at level 0 as the only node of the stream.
    profile.OpenStringStream();
    profile.WriteElementNode(0, item);
    return profile.GetStreamText();
}

std::unique_ptr<QMimeData> MakeElementMimeData(const CElementTreeItem& item)
{
    const std::string text = WriteElementFragment(item);
    auto data = std::make_unique<QMimeData>();
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    // The trailing NUL ends the text. ReadElementFragment stops at the first NUL it finds.
    bytes.append('\0');
    data->setData(QString::fromLatin1(kElementMimeType), bytes);
    // A plain-text copy of the same fragment, decoded from Windows-1252.
    data->setText(cp1252::toQString(text));
    return data;
}

bool CopyDataToClipboard(std::unique_ptr<QMimeData> data)
{
    QClipboard* clipboard = systemClipboard();
    if (!clipboard || !data)
        return false;
    clipboard->setMimeData(data.release()); // the clipboard owns it from here
    return true;
}

bool CopyDataFromClipboard(const char* type, QByteArray& out)
{
    // out is cleared first, so it is empty whenever false is returned.
    out.clear();
    const QClipboard* clipboard = systemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasFormat(QString::fromLatin1(type)))
        return false;
    out = data->data(QString::fromLatin1(type));
    return true;
}

bool ClipboardHasData(const char* type)
{
    const QClipboard* clipboard = systemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasFormat(QString::fromLatin1(type));
}

ElementFragmentResult ReadElementFragment(const QByteArray& bytes, CElementTree& fresh, std::string* why)
{
    fresh.Clear();
    if (why)
        why->clear();
    // The size is checked first, before any scan or parse.
    if (bytes.size() > kMaxElementClipboardBytes)
        return ElementFragmentResult::TooLarge;
    // The text ends at the first NUL, or takes the whole buffer when there is none.
    const qsizetype zero = bytes.indexOf('\0');
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(zero < 0 ? bytes.size() : zero));
    // Depth is checked from the tags, so the reader never builds a tree deeper than
    // kMaxElementDepth.
    if (NestsTooDeep(text))
        return ElementFragmentResult::TooDeep;
    CProfile profile(ProfileTargets{});
    if (profile.OpenText(text, "element_node") != kProfileOpenOk)
        return ElementFragmentResult::Damaged;
    // Exactly one root is required, i.e. a single branch. The tree is cleared on failure so the
    // caller never sees part of a branch.
    if (!profile.ReadElementNode(fresh, nullptr) || fresh.GetRootItems().size() != 1) {
        // why gets the reader's message only when reading fails after the text was opened.
        if (why)
            *why = profile.GetErrorMessage();
        fresh.Clear();
        return ElementFragmentResult::Damaged;
    }
    return ElementFragmentResult::Ok;
}

void ShowElementFragmentRefusal(ElementFragmentResult result, const std::string& why)
{
    switch (result) {
    // Ok and NoData show nothing.
    case ElementFragmentResult::Ok:
    case ElementFragmentResult::NoData:
        return;
    case ElementFragmentResult::TooLarge:
        ShowMessage(MB_OK | MB_ICONSTOP, kPasteTooLarge, static_cast<int>(kMaxElementClipboardBytes));
        return;
    case ElementFragmentResult::TooDeep:
        ShowMessage(MB_OK | MB_ICONSTOP, kPasteTooDeep, kMaxElementDepth);
        return;
    case ElementFragmentResult::Damaged:
        // When the reader gave no message, e.g. the fragment parsed but held no root or several,
        // the not-a-branch text is shown instead.
        ShowMessage(MB_OK | MB_ICONSTOP, kPasteDamaged,
                    why.empty() ? LoadResString(kPasteNotABranch).c_str() : why.c_str());
        return;
    }
}

ElementFragmentResult ReadElementFragment(const QMimeData* data, CElementTree& fresh)
{
    // fresh is cleared before the format check, so it is empty whenever NoData is returned.
    fresh.Clear();
    const QString type = QString::fromLatin1(kElementMimeType);
    if (!data || !data->hasFormat(type))
        return ElementFragmentResult::NoData;
    return ReadElementFragment(data->data(type), fresh);
}

} // namespace tarnwick
