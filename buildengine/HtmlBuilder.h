#pragma once
// CHtmlBuilder: writes one HTML page of the program (the mapping analysis, the
// schema log) into a new file of the private work folder. Text is Windows-1252
// inside the program and UTF-8 in the file; lines end with CR LF and bytes
// that HTML pages must not hold (control characters) are dropped.
//
// Pages are shown in the browser control, whose script object is reached
// through links of the form javascript:NotifyHost(code,"text"). Every name or
// path that goes into a page is HTML-escaped, and inside such a link
// JavaScript-string-escaped first. The page's Content-Security-Policy allows
// only the scripts the page itself carries (by their hashes): inline handlers
// and javascript: URLs do not run, so the page's own script catches clicks on
// those links and calls NotifyHost itself.
//
// A page destroyed before Close leaves no file behind.

#include "core/UniqueFd.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tarnwick {

// Codes a page passes to NotifyHost: select an output element by its path,
// or a template by its name.
inline constexpr int kHyperlinkElement = 175;
inline constexpr int kHyperlinkTemplate = 176;

class CHtmlBuilder {
public:
    CHtmlBuilder() = default;
    // Abandons a page that is still open.
    virtual ~CHtmlBuilder();
    CHtmlBuilder(const CHtmlBuilder&) = delete;
    CHtmlBuilder& operator=(const CHtmlBuilder&) = delete;

    // An empty path makes a new file "XXXXXXXX.HTM" in the work folder,
    // created exclusively; another path is created or emptied (never through
    // a link). Writes "<html>". False when no file can be made.
    bool Open(const std::string& path = {});
    // Writes "</html>" and closes the file. False when no page is open, and
    // when a write or the close failed: the page is incomplete and its file
    // is removed.
    bool Close();
    // "</body>", then Close.
    bool EndBody();
    // Closes an open page and removes its file.
    void Abandon();

    bool IsOpen() const { return m_fd.valid(); }
    const std::string& GetPath() const { return m_path; }

    // ---- Writing -------------------------------------------------------------
    // The program's own markup, as it is.
    void Write(std::string_view markup);
    void WriteLine(std::string_view markup);
    void LineBreak();
    // Text for the page: tab as a blank, LF as a line break, CR dropped, and
    // the characters of markup ("<", ">", "&" and both quotes) as references.
    void WriteEscaped(std::string_view text);
    void WriteEscaped(const char* text);
    // The string of id formatted with printf arguments (Windows-1252 texts),
    // escaped; nothing when the string is missing or empty.
    void WriteString(unsigned id, ...);
    // A native path (UTF-8, never Windows-1252) escaped for the page.
    void WriteEscapedPath(std::string_view path);
    // The text (Windows-1252) escaped, each kPathMark in it standing for the
    // path, which is written as WriteEscapedPath writes it.
    void WriteEscapedWithPath(std::string_view text, std::string_view path);
    // The string of id with its "%s" taken by the path; nothing when the
    // string is missing or empty.
    void WriteStringWithPath(unsigned id, std::string_view path);
    // Stands for a path in a text formatted before the path is written.
    static constexpr char kPathMark = '\x01';
    // "<li>", the text escaped, or the markup as it is and a line break, "</li>".
    void WriteListItem(std::string_view text, bool escape);
    void BeginList();
    void EndList();
    void EndParagraph();

    // The character set and the Content-Security-Policy that allows exactly
    // the given scripts (texts as passed to WriteScript). Goes into the head.
    void WriteHeadPolicy(std::initializer_list<std::string_view> scripts);
    // A script element holding the script's lines.
    void WriteScript(std::string_view script);
    // The script with NotifyHost and the click handler of the page's links.
    void WriteNotifyHostScript();

    // ---- Texts ---------------------------------------------------------------
    // The characters of markup as references; tab, LF and CR as blanks.
    static std::string EscapeHtml(std::string_view text);
    // The contents of a double-quoted JavaScript string (also valid JSON):
    // backslash and double quote escaped, controls and the characters of
    // markup as \u00XX.
    static std::string EscapeJsString(std::string_view text);
    // <a href="javascript:NotifyHost(code,&quot;target&quot;)">text</a>, the
    // target escaped for the string and the attribute, the text for the page.
    static std::string FormatNotifyHostLink(int code, std::string_view target, std::string_view text);
    static std::string FormatNotifyHostLink(int code, std::string_view target)
    {
        return FormatNotifyHostLink(code, target, target);
    }
    // 'sha256-<base64>' of a script as the browser reads it from WriteScript.
    static std::string ScriptHashSource(std::string_view script);
    static std::string_view NotifyHostScript();

private:
    void Flush();

    UniqueFd m_fd;
    std::string m_path;
    std::string m_pending; // Windows-1252 text of the current line
    bool m_failed = false;
    bool m_regularFile = false;
};

} // namespace tarnwick
