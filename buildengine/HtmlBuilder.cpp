/*
 * Writes an HTML page to a file one line at a time. Markup and escaped text collect as
 * Windows-1252 in m_pending, and each LineBreak or Flush strips XML-invalid bytes, converts the
 * buffer to UTF-8 and writes it out, while paths skip the buffer and go out as UTF-8. Open must
 * come first, and every writer does nothing while no file is open. A failed write sets m_failed,
 * after which nothing more is written, and Close then removes a regular file and returns false.
 * WriteHeadPolicy must be given the same script texts that WriteScript later writes, because the
 * policy lists their hashes.
 */
#include "buildengine/HtmlBuilder.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "core/WorkFiles.h"
#include "core/XmlText.h"

#include <QByteArray>
#include <QString>
#include <QCryptographicHash>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// LineBreak appends this only after the control-byte removal and the conversion, so it always
// survives both.
constexpr std::string_view kLineBreak = "\r\n";

// NotifyHost as the browser control expects it, then the handler that lets
// the page's links reach it although the page's policy runs no javascript:
// URL and no inline handler. Link messages are JSON-compatible strings.
constexpr std::string_view kNotifyHostScript =
    "function NotifyHost(nCode, strMsg)\n"
    "{\n"
    " external.Hyperlink(nCode, strMsg);\n"
    "}\n"
    "document.addEventListener('click', function (e)\n"
    "{\n"
    " var a = e.target && e.target.closest ? e.target.closest('a') : null;\n"
    " if (!a)\n"
    "  return;\n"
    " var div = a.getAttribute('data-div');\n"
    " if (div !== null && typeof ShowDiv === 'function')\n"
    " {\n"
    "  e.preventDefault();\n"
    "  ShowDiv(div);\n"
    "  return;\n"
    " }\n"
    " var m = /^javascript:NotifyHost\\((\\d+),(\"(?:[^\"\\\\]|\\\\.)*\")\\)$/.exec(a.getAttribute('href') || '');\n"
    " if (m)\n"
    " {\n"
    "  e.preventDefault();\n"
    "  NotifyHost(parseInt(m[1], 10), JSON.parse(m[2]));\n"
    " }\n"
    "});";

// Loops because write may take fewer bytes than asked. EINTR repeats the call with the bytes still
// left, and any other error returns false with the rest unwritten.
bool WriteAll(int fd, const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

void AppendHex(std::string& out, unsigned char c)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
    out += text;
}

} // namespace

CHtmlBuilder::~CHtmlBuilder()
{
    Abandon();
}

bool CHtmlBuilder::Open(const std::string& path)
{
    // Any page already open is discarded with its file, so a builder holds at most one page, and
    // the flags and buffer start fresh.
    Abandon();
    m_failed = false;
    m_pending.clear();
    if (path.empty()) {
        UniqueFd fd;
        auto made = CreateWorkFile("HTM", &fd);
        if (!made)
            return false;
        m_path = *made;
        m_fd = std::move(fd);
    } else {
        // O_NOFOLLOW refuses a symbolic link as the last component, O_TRUNC empties an existing
        // file, and 0600 makes a new file readable and writable only by its owner.
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd)
            return false;
        m_path = path;
        m_fd = std::move(fd);
    }
    struct stat info {};
    // Only a regular file is unlinked on failure or Abandon, so a path naming a device or a pipe
    // is never removed.
    m_regularFile = ::fstat(m_fd.get(), &info) == 0 && S_ISREG(info.st_mode);
    // Open still returns true if this write fails; the failure shows only when Close returns
    // false.
    WriteLine("<html>");
    return true;
}

bool CHtmlBuilder::Close()
{
    if (!IsOpen())
        return false;
    WriteLine("</html>");
    Flush();
    // The descriptor is taken out of m_fd so that close's own result can be checked; a close error
    // counts like a write error.
    const int fd = m_fd.release();
    if (::close(fd) != 0)
        m_failed = true;
    if (m_failed) {
        // A page cut short by a full disk would be shown as if complete.
        if (m_regularFile)
            ::unlink(m_path.c_str());
        return false;
    }
    return true;
}

bool CHtmlBuilder::EndBody()
{
    WriteLine("</body>");
    return Close();
}

void CHtmlBuilder::Abandon()
{
    // A builder never opened, or already closed, leaves its file alone.
    if (!IsOpen())
        return;
    m_fd.reset();
    m_pending.clear();
    if (m_regularFile)
        ::unlink(m_path.c_str());
}

void CHtmlBuilder::Flush()
{
    if (!IsOpen() || m_pending.empty())
        return;
    // Removal runs on the Windows-1252 bytes before conversion, so control bytes never reach the
    // UTF-8 file.
    DropXmlInvalidBytes(m_pending);
    const std::string utf8 = cp1252::toUtf8(m_pending);
    m_pending.clear();
    // After a failure the buffer is still emptied but nothing is written, so later lines cannot
    // land after a gap.
    if (!m_failed && !WriteAll(m_fd.get(), utf8))
        m_failed = true;
}

void CHtmlBuilder::Write(std::string_view markup)
{
    if (IsOpen())
        m_pending.append(markup);
}

void CHtmlBuilder::LineBreak()
{
    if (!IsOpen())
        return;
    // Dropping control characters must not take the line break itself.
    DropXmlInvalidBytes(m_pending);
    std::string utf8 = cp1252::toUtf8(m_pending);
    utf8.append(kLineBreak);
    m_pending.clear();
    if (!m_failed && !WriteAll(m_fd.get(), utf8))
        m_failed = true;
}

void CHtmlBuilder::WriteLine(std::string_view markup)
{
    Write(markup);
    LineBreak();
}

void CHtmlBuilder::WriteEscaped(std::string_view text)
{
    if (!IsOpen())
        return;
    // Each LF writes out the line so far with CR LF, and a CR is dropped, so a CR LF pair in the
    // text gives one break.
    for (char c : text) {
        switch (c) {
        case '\t':
            m_pending.push_back(' ');
            break;
        case '\n':
            LineBreak();
            break;
        case '\r':
            break;
        case '<':
            m_pending.append("&lt;");
            break;
        case '>':
            m_pending.append("&gt;");
            break;
        case '&':
            m_pending.append("&amp;");
            break;
        case '"':
            m_pending.append("&quot;");
            break;
        case '\'':
            m_pending.append("&#39;");
            break;
        // Other bytes, those above 0x7F among them, stay Windows-1252 until the line is converted.
        default:
            m_pending.push_back(c);
        }
    }
}

void CHtmlBuilder::WriteEscaped(const char* text)
{
    if (text)
        WriteEscaped(std::string_view(text));
}

void CHtmlBuilder::WriteString(unsigned id, ...)
{
    // Checked before va_start, so nothing is formatted for a missing or empty string.
    if (!HasResString(id) || LoadResString(id).empty())
        return;
    std::va_list args;
    va_start(args, id);
    const std::string text = FormatResStringV(id, args);
    va_end(args);
    // The whole formatted text is escaped, the arguments included, so markup in an argument shows
    // as text.
    WriteEscaped(text);
}

void CHtmlBuilder::WriteEscapedPath(std::string_view path)
{
    if (!IsOpen())
        return;
    // What came before is Windows-1252 and goes out first; the path is UTF-8
    // already (bytes that are no UTF-8 shown as replacement characters).
    Flush();
    // The escaped path goes straight to the file, not into m_pending, so it is never converted
    // from Windows-1252. EscapeHtml turns any line break in it into a blank, keeping it on the
    // current line.
    std::string escaped = EscapeHtml(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))
                                         .toUtf8()
                                         .toStdString());
    DropXmlInvalidBytes(escaped);
    if (!m_failed && !WriteAll(m_fd.get(), escaped))
        m_failed = true;
}

void CHtmlBuilder::WriteEscapedWithPath(std::string_view text, std::string_view path)
{
    std::size_t start = 0;
    for (;;) {
        // Splits the text at each mark: "A", mark, "B" writes escaped "A", then the path, then
        // escaped "B". Text with no mark is written whole in one call.
        const std::size_t mark = text.find(kPathMark, start);
        WriteEscaped(text.substr(start, mark == std::string_view::npos ? std::string_view::npos : mark - start));
        if (mark == std::string_view::npos)
            break;
        WriteEscapedPath(path);
        // The mark is a single byte, so the next piece starts right after it.
        start = mark + 1;
    }
}

void CHtmlBuilder::WriteStringWithPath(unsigned id, std::string_view path)
{
    if (!HasResString(id) || LoadResString(id).empty())
        return;
    // The path itself never goes through printf-style formatting, so a '%' in it stays as it is.
    const char mark[] = {kPathMark, '\0'};
    WriteEscapedWithPath(FormatResString(id, mark), path);
}

void CHtmlBuilder::WriteListItem(std::string_view text, bool escape)
{
    Write("<li>");
    if (escape) {
        // Escaped text gives "<li>text</li>" on one line. Unescaped markup gives "<li>markup" and
        // then "</li>" on a line of its own.
        WriteEscaped(text);
    } else {
        Write(text);
        LineBreak();
    }
    WriteLine("</li>");
}

void CHtmlBuilder::BeginList()
{
    WriteLine("<ul>");
}

void CHtmlBuilder::EndList()
{
    WriteLine("</ul>");
}

void CHtmlBuilder::EndParagraph()
{
    WriteLine("</p>");
}

void CHtmlBuilder::WriteHeadPolicy(std::initializer_list<std::string_view> scripts)
{
    WriteLine("<meta charset=\"utf-8\">");
    std::string sources;
    for (std::string_view script : scripts) {
        sources.push_back(' ');
        // Each script adds one quoted hash source: two scripts give script-src followed by two
        // 'sha256-…' sources, and none gives a bare script-src, which allows no script.
        sources.append(ScriptHashSource(script));
    }
    WriteLine("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src" + sources
              + "\">");
}

void CHtmlBuilder::WriteScript(std::string_view script)
{
    WriteLine("<script>");
    std::size_t start = 0;
    // The <= lets an empty script, or one ending in LF, still write a last empty line. This keeps
    // the element's text equal to the text that ScriptHashSource hashes.
    while (start <= script.size()) {
        const std::size_t end = script.find('\n', start);
        const std::string_view line =
            script.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        WriteLine(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    WriteLine("</script>");
}

void CHtmlBuilder::WriteNotifyHostScript()
{
    WriteScript(kNotifyHostScript);
}

std::string_view CHtmlBuilder::NotifyHostScript()
{
    return kNotifyHostScript;
}

std::string CHtmlBuilder::ScriptHashSource(std::string_view script)
{
    // The parser turns CR LF into LF, so the script element's text is a line
    // break, the lines each followed by one, as LF.
    std::string text = "\n";
    // For the script "a", LF, "b", the element holds CR LF, a, CR LF, b, CR LF, which the browser
    // reads as LF, a, LF, b, LF: exactly this text.
    text.append(script);
    text.push_back('\n');
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                 QCryptographicHash::Sha256);
    // The Base64 digest in single quotes, prefixed with sha256-, is the form a script-src source
    // takes.
    return "'sha256-" + digest.toBase64().toStdString() + "'";
}

std::string CHtmlBuilder::EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t':
        case '\n':
        case '\r':
            // A name is one line of the page.
            out.push_back(' ');
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '&':
            out.append("&amp;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '\'':
            out.append("&#39;");
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string CHtmlBuilder::EscapeJsString(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The short escapes are valid both in JavaScript and for JSON.parse, and the click
        // handler's pattern accepts any backslash pair inside the string.
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte == 0x7F || c == '<' || c == '>' || c == '&' || c == '\'') {
            AppendHex(out, byte);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string CHtmlBuilder::FormatNotifyHostLink(int code, std::string_view target, std::string_view text)
{
    const std::string href =
        "javascript:NotifyHost(" + std::to_string(code) + ",\"" + EscapeJsString(target) + "\")";
    // The href is HTML-escaped after the JavaScript escaping, so its double quotes become &quot;
    // in the attribute. The browser's attribute value is then the javascript: text that the click
    // handler's pattern matches.
    return "<a href=\"" + EscapeHtml(href) + "\">" + EscapeHtml(text) + "</a>";
}

} // namespace tarnwick
