#pragma once
// A path as the program writes it into a URI or a page, for expectations
// built from paths under folders of any name (a blank, "&", "%", "#",
// letters outside ASCII): tests name the form they expect instead of pasting
// the path as it is.

#include <QString>
#include <QUrl>

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// The file: URL of a path, its bytes percent-escaped as UTF-8 and "&" as
// "%26": how an exported file names a DTD, schema or stylesheet given as a path.
inline std::string fileUrl(const std::filesystem::path& path)
{
    const std::string native = path.string();
    const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(native.data(), static_cast<qsizetype>(native.size())));
    return url.toString(QUrl::FullyEncoded).replace(QLatin1String("&"), QLatin1String("%26")).toStdString();
}

// The characters of markup as references, the rest (a path's UTF-8
// included) as it is; the apostrophe as the writer spells it.
inline std::string markupEscaped(std::string_view text, std::string_view apostrophe)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += apostrophe; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// The text as an exported XML file holds it in an attribute value.
inline std::string xmlEscaped(std::string_view text)
{
    return markupEscaped(text, "&apos;");
}

// The text as an HTML page of the program holds it.
inline std::string htmlEscaped(std::string_view text)
{
    return markupEscaped(text, "&#39;");
}

} // namespace testsupport
