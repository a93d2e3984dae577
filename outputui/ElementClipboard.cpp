#include "outputui/ElementClipboard.h"

#include "core/Win1252.h"
#include "schema/ElementTree.h"
#include "schema/Profile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tarnwick {

namespace {

QClipboard* systemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

std::string WriteElementFragment(const CElementTreeItem& item)
{
    // Only the stream is written: no table or tree is read or written as targets.
    CProfile profile(ProfileTargets{});
    profile.OpenStringStream();
    profile.WriteElementNode(0, item);
    return profile.GetStreamText();
}

std::unique_ptr<QMimeData> MakeElementMimeData(const CElementTreeItem& item)
{
    const std::string text = WriteElementFragment(item);
    auto data = std::make_unique<QMimeData>();
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    bytes.append('\0');
    data->setData(QString::fromLatin1(kElementMimeType), bytes);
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

ElementFragmentResult ReadElementFragment(const QByteArray& bytes, CElementTree& fresh)
{
    fresh.Clear();
    if (bytes.size() > kMaxElementClipboardBytes)
        return ElementFragmentResult::TooLarge;
    const qsizetype zero = bytes.indexOf('\0');
    const qsizetype length = zero < 0 ? bytes.size() : zero;
    CProfile profile(ProfileTargets{});
    if (profile.OpenText(std::string_view(bytes.constData(), static_cast<std::size_t>(length)), "element_node") !=
        kProfileOpenOk)
        return ElementFragmentResult::Damaged;
    if (!profile.ReadElementNode(fresh, nullptr) || fresh.GetRootItems().size() != 1) {
        fresh.Clear();
        return ElementFragmentResult::Damaged;
    }
    return ElementFragmentResult::Ok;
}

ElementFragmentResult ReadElementFragment(const QMimeData* data, CElementTree& fresh)
{
    fresh.Clear();
    const QString type = QString::fromLatin1(kElementMimeType);
    if (!data || !data->hasFormat(type))
        return ElementFragmentResult::NoData;
    return ReadElementFragment(data->data(type), fresh);
}

} // namespace tarnwick
