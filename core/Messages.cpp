#include "core/Messages.h"

#include "core/Win1252.h"
#include "resources/HelpMap.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <mutex>
#include <vector>

#include <QString>
#include <QStringList>

namespace tarnwick {

namespace {

class NullMessageService final : public IMessageService {
public:
    int showMessageBox(const MessageRequest& request) override { return DefaultButtonOf(request.style); }
    void showHelpPage(std::string_view) override {}
};

std::mutex g_serviceMutex;
std::shared_ptr<IMessageService> g_service;
std::atomic<unsigned> g_helpContext{0};

// The "C" locale, so that numbers in messages never depend on the process locale.
locale_t cLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

} // namespace

std::shared_ptr<IMessageService> SetMessageService(std::shared_ptr<IMessageService> service)
{
    std::lock_guard lock(g_serviceMutex);
    std::swap(g_service, service);
    return service;
}

std::shared_ptr<IMessageService> GetMessageService()
{
    std::lock_guard lock(g_serviceMutex);
    if (!g_service)
        g_service = std::make_shared<NullMessageService>();
    return g_service;
}

int DefaultButtonOf(unsigned style)
{
    static constexpr int kButtons[6][3] = {
        {IDOK, IDOK, IDOK},         {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},    {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    const unsigned type = style & MB_TYPEMASK;
    if (type > 5)
        return IDOK;
    const int which = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
    return kButtons[type][which];
}

std::string LoadResString(unsigned id)
{
    auto text = resources::lookupString(id);
    return text ? std::string(*text) : std::string();
}

bool HasResString(unsigned id)
{
    return resources::lookupString(id).has_value();
}

std::string FormatBounded(const char* format, std::va_list args)
{
    if (!format)
        return {};
    std::vector<char> buffer(kMaxMessageLength + 1);
    locale_t saved = uselocale(cLocale());
    std::va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    uselocale(saved);
    if (written < 0)
        return {};
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(written), kMaxMessageLength);
    return std::string(buffer.data(), length);
}

std::string FormatResStringV(unsigned id, std::va_list args)
{
    const std::string format = LoadResString(id);
    return FormatBounded(format.c_str(), args);
}

std::string FormatResString(unsigned id, ...)
{
    std::va_list args;
    va_start(args, id);
    std::string text = FormatResStringV(id, args);
    va_end(args);
    return text;
}

bool MessageHasHelp(unsigned id)
{
    if (id == 1258 || id == 1293 || id == 1297 || id == 1569 || id == 1570)
        return false;
    return id < 4032 || id > 4071;
}

namespace {

int ShowRequest(MessageRequest& request, unsigned style, unsigned id)
{
    request.style = style | MB_TASKMODAL;
    // A box without an icon shows the exclamation mark, except the
    // Abort/Retry/Ignore and Retry/Cancel sets.
    const unsigned buttons = style & MB_TYPEMASK;
    if ((style & MB_ICONMASK) == 0 && buttons != MB_ABORTRETRYIGNORE && buttons != MB_RETRYCANCEL)
        request.style |= MB_ICONEXCLAMATION;
    if (MessageHasHelp(id))
        request.style |= MB_HELP;
    request.helpContext = id;
    request.stringId = id;

    HelpContextScope scope(id);
    return GetMessageService()->showMessageBox(request);
}

} // namespace

int ShowMessage(unsigned style, unsigned id, ...)
{
    MessageRequest request;
    std::va_list args;
    va_start(args, id);
    request.text = FormatResStringV(id, args);
    va_end(args);
    return ShowRequest(request, style, id);
}

QString ShownText(const MessageRequest& request)
{
    return request.typedText.empty() ? cp1252::toQString(request.text) : QString::fromStdString(request.typedText);
}

QString PathToQString(std::string_view path)
{
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

QString QuoteIntoText(std::string_view formatted, const QString& quoted)
{
    return QuoteIntoText(formatted, QStringList{quoted});
}

QString QuoteIntoText(std::string_view formatted, const QStringList& quoted)
{
    QString text;
    for (const QString& next : quoted) {
        const auto at = formatted.find(kQuoteMarker);
        if (at == std::string_view::npos)
            break;
        text += cp1252::toQString(formatted.substr(0, at)) + next;
        formatted.remove_prefix(at + sizeof kQuoteMarker - 1);
    }
    return text + cp1252::toQString(formatted);
}

QString FormatResStringQuoting(unsigned id, const QString& quoted)
{
    return QuoteIntoText(FormatResString(id, kQuoteMarker), quoted);
}

namespace {

// The box's Windows-1252 text holds the quoted text as near as the code page
// comes; what the box shows is the quoted text as it stands.
void QuoteInto(MessageRequest& request, std::string_view formatted, const QStringList& quoted)
{
    if (formatted.find(kQuoteMarker) == std::string_view::npos || quoted.isEmpty()) {
        request.text = std::string(formatted);
        return;
    }
    request.typedText = QuoteIntoText(formatted, quoted).toStdString();
    std::string_view rest = formatted;
    for (const QString& next : quoted) {
        const auto at = rest.find(kQuoteMarker);
        if (at == std::string_view::npos)
            break;
        request.text += std::string(rest.substr(0, at)) + cp1252::fromQString(next);
        rest.remove_prefix(at + sizeof kQuoteMarker - 1);
    }
    request.text += rest;
}

void QuoteInto(MessageRequest& request, std::string_view formatted, const QString& quoted)
{
    QuoteInto(request, formatted, QStringList{quoted});
}

} // namespace

int ShowFormattedQuoting(unsigned style, unsigned id, std::string_view formatted, const QString& quoted)
{
    MessageRequest request;
    QuoteInto(request, formatted, quoted);
    return ShowRequest(request, style, id);
}

int ShowFormattedQuoting(unsigned style, unsigned id, std::string_view formatted, const QStringList& quoted)
{
    MessageRequest request;
    QuoteInto(request, formatted, quoted);
    return ShowRequest(request, style, id);
}

int ShowMessageQuoting(unsigned style, unsigned id, const QString& typed)
{
    return ShowFormattedQuoting(style, id, FormatResString(id, kQuoteMarker), typed);
}

int ShowMessagePath(unsigned style, unsigned id, std::string_view path)
{
    return ShowMessageQuoting(style, id, PathToQString(path));
}

namespace {

// A reason in UTF-8 (libraries give theirs so, and name files as they stand)
// in a paragraph of its own below the message.
void AppendReason(MessageRequest& request, std::string_view reason)
{
    if (reason.empty())
        return;
    if (request.typedText.empty())
        request.typedText = cp1252::toQString(request.text).toStdString();
    const QString why = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()))
                            .left(static_cast<qsizetype>(kMaxMessageLength));
    request.text += "\n\n" + cp1252::fromQString(why);
    request.typedText += "\n\n" + why.toStdString();
}

} // namespace

int ShowMessagePathWithReason(unsigned style, unsigned id, std::string_view path, std::string_view reason)
{
    MessageRequest request;
    QuoteInto(request, FormatResString(id, kQuoteMarker), PathToQString(path));
    AppendReason(request, reason);
    return ShowRequest(request, style, id);
}

int ShowOutsideCharacterSet(unsigned style, const QString& typed)
{
    return ShowMessageQuoting(style, ids::kOutsideCharacterSet, cp1252::missingCharacters(typed));
}

int ShowOutsideCharacterSet(unsigned style, const QString& text, std::string_view where)
{
    MessageRequest request;
    QuoteInto(request, FormatResString(ids::kOutsideCharacterSet, kQuoteMarker), cp1252::missingCharacters(text));
    AppendReason(request, where);
    return ShowRequest(request, style, ids::kOutsideCharacterSet);
}

int ShowMessageWithReason(unsigned style, unsigned id, const char* reason, ...)
{
    MessageRequest request;
    std::va_list args;
    va_start(args, reason);
    request.text = FormatResStringV(id, args);
    va_end(args);
    if (reason && *reason) {
        // Libraries give their reasons in UTF-8; the box's text is Windows-1252.
        const std::string text = cp1252::fromUtf8(reason);
        request.text += "\n\n";
        request.text.append(std::string_view(text).substr(
            0, kMaxMessageLength > request.text.size() ? kMaxMessageLength - request.text.size() : 0));
    }
    return ShowRequest(request, style, id);
}

unsigned GetCurrentHelpContext()
{
    return g_helpContext.load();
}

void SetCurrentHelpContext(unsigned context)
{
    g_helpContext.store(context);
}

void ShowHelpTopic(std::uint32_t contextId)
{
    GetMessageService()->showHelpPage(resources::helpPageFor(contextId));
}

bool IsUiLanguage(const char* language)
{
    if (!language)
        return false;
    auto text = resources::lookupString(ids::kUiLanguage);
    const std::string_view ui = text ? *text : std::string_view("English");
    return cp1252::equalsNoCase(ui, language);
}

} // namespace tarnwick
