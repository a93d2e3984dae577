#pragma once
// Element branches on the clipboard: the "element_node" fragment a profile
// holds for the branch (CProfile::WriteElementNode), offered under the
// program's private type with one terminating zero byte, and the same text
// as plain text for other programs. Only the private type is pasted; plain
// text alone never is.

#include <QByteArray>
#include <QMimeData>

#include <memory>
#include <string>


namespace tarnwick {

class CElementTree;
class CElementTreeItem;

inline constexpr char kElementMimeType[] = "application/x-tarnwick-element-node";
// The most bytes a pasted fragment may hold: larger data under the private
// type is refused on its size, before it is scanned, taken as text or parsed.
// The transfer itself is Qt's: the platform clipboard hands over another
// program's data whole, and Qt tells no size before it does.
inline constexpr qsizetype kMaxElementClipboardBytes = 16 * 1024 * 1024;

// The branch's fragment text as the clipboard carries it (LF line ends).
std::string WriteElementFragment(const CElementTreeItem& item);
// The data offered for the branch: the private type and plain text.
std::unique_ptr<QMimeData> MakeElementMimeData(const CElementTreeItem& item);

// The clipboard itself. Each is false when there is no clipboard.
bool CopyDataToClipboard(std::unique_ptr<QMimeData> data);
// The bytes offered under type; false when the type is not offered.
bool CopyDataFromClipboard(const char* type, QByteArray& out);
bool ClipboardHasData(const char* type);

enum class ElementFragmentResult {
    Ok,
    NoData,   // the private type is not offered
    TooLarge, // more than kMaxElementClipboardBytes
    TooDeep,  // element_node blocks nested more than kMaxElementDepth deep
    Damaged,  // not a whole "element_node" fragment the profile reader accepts
};

// Reads a fragment (the private type's bytes, taken up to the first zero
// byte) into fresh as its one top-level branch. Anything but Ok leaves fresh
// empty; for Damaged, why receives the reader's account when there is one.
ElementFragmentResult ReadElementFragment(const QByteArray& bytes, CElementTree& fresh, std::string* why = nullptr);
ElementFragmentResult ReadElementFragment(const QMimeData* data, CElementTree& fresh);

// Tells the user why a fragment was refused (the message box of its kind).
void ShowElementFragmentRefusal(ElementFragmentResult result, const std::string& why);

} // namespace tarnwick
