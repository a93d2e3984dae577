#pragma once
// Every user-visible message goes through ShowMessage: a string-table id,
// printf-style arguments, and a message box that the application shows on the
// GUI thread through the installed message service. Help contexts and help
// topics live here as well.

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <QtCore/qcontainerfwd.h> // QStringList, declared only

class QString;

namespace tarnwick {

// Message-box styles (the values callers combine).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONSTOP = 0x10;          // also MB_ICONERROR / MB_ICONHAND
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;   // also MB_ICONWARNING
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_TASKMODAL = 0x2000;
inline constexpr unsigned MB_HELP = 0x4000;

// Button ids a box returns.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Longest formatted message, in bytes; a longer one is cut at this length.
inline constexpr std::size_t kMaxMessageLength = 18000 - 1;

// One message box as the engine asks for it.
struct MessageRequest {
    std::string text;          // Windows-1252
    std::string typedText;     // UTF-8: the text as shown when it quotes what a user typed
    unsigned style = 0;        // caller's style plus MB_TASKMODAL, and MB_HELP when it has help
    unsigned helpContext = 0;  // the string id
    unsigned stringId = 0;
};

// The text a box shows: the quoted text as it stands where there is one.
QString ShownText(const MessageRequest& request);

// Implemented by the application (a message box on the GUI thread) and by tests.
// Called from any thread: a worker's box is asked on the GUI thread through a
// blocking queued call by the application's implementation.
class IMessageService {
public:
    virtual ~IMessageService() = default;
    // Shows the box and returns the id of the button that closed it.
    virtual int showMessageBox(const MessageRequest& request) = 0;
    // Opens the help viewer at a page of the program's help.
    virtual void showHelpPage(std::string_view page) = 0;
};

// Installs the service (null restores the default, which answers every box
// with its default button and shows no help). Returns the previous one.
std::shared_ptr<IMessageService> SetMessageService(std::shared_ptr<IMessageService> service);
std::shared_ptr<IMessageService> GetMessageService();

// The default button of a style: the first button, or the second or third
// when MB_DEFBUTTON2 / MB_DEFBUTTON3 is set.
int DefaultButtonOf(unsigned style);

// The text of a string id in Windows-1252; empty when the table has none.
std::string LoadResString(unsigned id);
bool HasResString(unsigned id);

// Formats the text of a string id with printf arguments (the table's
// placeholders), bounded by kMaxMessageLength, numbers in the "C" form.
std::string FormatResString(unsigned id, ...);
std::string FormatResStringV(unsigned id, std::va_list args);
std::string FormatBounded(const char* format, std::va_list args);

// Shows the text of string id formatted with the arguments; returns the button id.
int ShowMessage(unsigned style, unsigned id, ...);
// The same, with the reason a library gave (UTF-8, when not empty) in a
// paragraph of its own below the message.
int ShowMessageWithReason(unsigned style, unsigned id, const char* reason, ...);

// The same for a message whose one argument is text a user typed: shown as
// typed, also the characters that Windows-1252 has no byte for.
int ShowMessageQuoting(unsigned style, unsigned id, const QString& typed);

// Messages and labels that name a file: the path is native (UTF-8) and is
// shown as it stands, also the letters that Windows-1252 has no byte for.
// The box's Windows-1252 text gets it through the quoting below, the one
// way a path enters such text.
int ShowMessagePath(unsigned style, unsigned id, std::string_view path);
// The same with a library's reason (UTF-8, when not empty) in a paragraph of
// its own below the message.
int ShowMessagePathWithReason(unsigned style, unsigned id, std::string_view path, std::string_view reason);

// Stands for the quoted text (a path or a typed text) among the arguments of
// a message that has others as well: format with it, then quote.
inline constexpr char kQuoteMarker[] = "\x1f\x1e\x1f";
// Shows a text formatted from string id with kQuoteMarker where the quoted
// text goes.
int ShowFormattedQuoting(unsigned style, unsigned id, std::string_view formatted, const QString& quoted);
// The same with a quoted text for each kQuoteMarker, in their order (a
// message that names two files).
int ShowFormattedQuoting(unsigned style, unsigned id, std::string_view formatted, const QStringList& quoted);

// A native path as widgets show it.
QString PathToQString(std::string_view path);
// A Windows-1252 text with the quoted text in place of its kQuoteMarker.
QString QuoteIntoText(std::string_view formatted, const QString& quoted);
QString QuoteIntoText(std::string_view formatted, const QStringList& quoted);
// The text of string id with the quoted text for its one "%s".
QString FormatResStringQuoting(unsigned id, const QString& quoted);

// The one refusal of a typed text that holds characters Windows-1252 has no
// byte for: it says so and quotes those characters (message 1294).
int ShowOutsideCharacterSet(unsigned style, const QString& typed);
// The same refusal of a name or text read from a file, with where it stands
// (UTF-8: the text, its line, the file as its path stands) in a paragraph of
// its own below.
int ShowOutsideCharacterSet(unsigned style, const QString& text, std::string_view where);

// True when boxes of this id carry a Help button.
bool MessageHasHelp(unsigned id);

// The application's current help context (what Help opens). ShowMessage and the
// dialog bases set it while they are up.
unsigned GetCurrentHelpContext();
void SetCurrentHelpContext(unsigned context);

// Makes a help context current while the object lives.
class HelpContextScope {
public:
    explicit HelpContextScope(unsigned context) : m_saved(GetCurrentHelpContext())
    {
        SetCurrentHelpContext(context);
    }
    ~HelpContextScope() { SetCurrentHelpContext(m_saved); }
    HelpContextScope(const HelpContextScope&) = delete;
    HelpContextScope& operator=(const HelpContextScope&) = delete;

private:
    unsigned m_saved;
};

// Opens the help page of a context id (0: the help's default topic).
void ShowHelpTopic(std::uint32_t contextId);

// True when the program's texts are in the given language ("English" matches
// in any case); false for null.
bool IsUiLanguage(const char* language);

} // namespace tarnwick
