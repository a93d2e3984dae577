/*
 * Decides which pages may talk to the program and which hyperlink texts it passes on.
 * IsProgramPage admits the program's res host and local files that resolve inside the trusted
 * folder. IsAcceptedHyperlink checks a text by its code: element paths as "/"-joined XML names
 * with sibling numbers removed, and template names against a length limit and a set of refused
 * characters.
 */
#include "browsercontrol/PageRules.h"

#include "browsercontrol/BtBrowserWnd.h"
#include "browsercontrol/ResScheme.h"

#include <QDir>
#include <QFileInfo>

namespace brightel {

namespace {

constexpr int kMaxPathLength = 4096;
constexpr int kMaxTemplateName = 31;

// Every character above 0x7F counts as a name character, so non-ASCII names pass without further
// checks.
bool isNameStart(QChar c) { return c.isLetter() || c == u'_' || c == u':' || c.unicode() > 0x7F; }
bool isNameChar(QChar c) { return isNameStart(c) || c.isDigit() || c == u'.' || c == u'-'; }

bool isXmlName(QStringView name)
{
    if (name.isEmpty() || !isNameStart(name.front()))
        return false;
    for (QChar c : name)
        if (!isNameChar(c))
            return false;
    return true;
}

// The analysis numbers repeated siblings: "line(2)" is the second child named
// line. The number is 2 or more, without a leading zero; anything else in
// brackets leaves the part as it is, and so refused.
QStringView withoutSiblingNumber(QStringView part)
{
    if (!part.endsWith(u')'))
        return part;
    const qsizetype open = part.lastIndexOf(u'(');
    // With no "(" open is -1, and the open <= 0 test below keeps the part. For "line(2)" open is 4
    // and digits is "2", so "line" is returned; "line(02)" and "line(1)" come back whole and then
    // fail, since "(" is no name character.
    const QStringView digits = part.sliced(open + 1, part.size() - open - 2);
    if (open <= 0 || digits.isEmpty() || digits.size() > 9 || digits.front() == u'0')
        return part;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return part;
    if (digits == u"1")
        return part;
    return part.first(open);
}

bool isElementPath(QString text)
{
    if (text.isEmpty() || text.size() > kMaxPathLength)
        return false;
    // Search results mark attributes and text elements with trailing blanks.
    if (text.endsWith(QLatin1String("  ")))
        text.chop(2);
    else if (text.endsWith(u' '))
        text.chop(1);
    // A leading, trailing or doubled "/" gives an empty part, which isXmlName refuses.
    const auto parts = QStringView(text).split(u'/');
    for (QStringView part : parts)
        if (!isXmlName(withoutSiblingNumber(part)))
            return false;
    return true;
}

bool isTemplateName(const QString& text)
{
    // Blanks around the name are dropped before the length check, so " Orders " counts as 6
    // characters.
    const QString name = text.trimmed();
    if (name.isEmpty() || name.size() > kMaxTemplateName)
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'.' || c == u'!' || c == u'`' || c == u'['
            || c == u']')
            return false;
    return true;
}

} // namespace

bool IsProgramPage(const QUrl& url, const QString& trustedFolder)
{
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String(kResScheme))
        return url.host() == QLatin1String(kResHost);
    if (!url.isLocalFile() || trustedFolder.isEmpty() || !url.host().isEmpty())
        return false;
    // canonicalFilePath resolves links and is empty for a path that does not exist, and an empty
    // path refuses the page.
    const QString folder = QFileInfo(trustedFolder).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (folder.isEmpty() || file.isEmpty())
        return false;
    // The added "/" keeps a sibling folder such as "/work2" out when the folder is "/work", and it
    // refuses the folder itself.
    return file.startsWith(folder + QLatin1Char('/'));
}

bool IsAcceptedHyperlink(int code, const QString& text)
{
    switch (code) {
    case kHyperlinkElement:
        return isElementPath(text);
    case kHyperlinkTemplate:
        return isTemplateName(text);
    default:
        return false;
    }
}

} // namespace brightel
