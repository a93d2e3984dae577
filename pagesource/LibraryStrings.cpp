/*
 * Holds the library's fixed English strings, looked up by id, and delivers messages either to a
 * sink set by the program or to a box from the widget module. The sink and the box title are
 * function-local statics; PrepareMessages builds both early, so they are destroyed after anything
 * made later.
 */
#include "pagesource/LibraryStrings.h"

#include "pagesource/WidgetBridge.h"

namespace pagefeed {

namespace {

struct Entry {
    int id;
    std::string_view text;
};

constexpr Entry kStrings[] = {
    {IDS_LONG_LINES, "Input file has lines longer than the %d character maximum. They will be truncated."},
    {IDS_OPEN_TITLE, "Open Report"},
    {IDS_FILTER_ALL, "All files (*)"},
    {IDS_FILTER_PRINT, "Print files (dat;prn;rpt;txt)"},
    {IDS_FILTER_HTML, "HTML files (htm;html;asp)"},
    {IDS_FILTER_LOG, "Log files (log)"},
    {IDS_FILTER_PORTABLE, "Portable report files (prf)"},
    {IDS_PRODUCT, "Pelicor"},
    {IDS_EXTENSION_NOT_ALLOWED, "Files with extension %s not allowed here"},
    {IDS_DISK_FULL, "Insufficient room on disk for file."},
    {IDS_COMPANY, "Quelltane"},
    {IDS_SIZE_LIMIT, "File size exceeds limit of 2 GB. Only the first 2 GB of the file will be loaded."},
    {IDS_APP_TITLE, "Pelicor"},
};

MessageSink& Sink()
{
    static MessageSink sink;
    return sink;
}

std::string& Title()
{
    // Starts as the application title string; SetMessageTitle overwrites it.
    static std::string title(LibraryString(IDS_APP_TITLE));
    return title;
}

} // namespace

std::string_view LibraryString(int id)
{
    // Linear search of the short table; an id it lacks gives an empty view.
    for (const auto& entry : kStrings)
        if (entry.id == id)
            return entry.text;
    return {};
}

std::string FormatLibraryString(int id, std::string_view argument)
{
    std::string text(LibraryString(id));
    // Only the first marker is filled, and "%d" is looked for before "%s": string 1 with "80"
    // reads "...longer than the 80 character maximum...". A text with neither marker comes back
    // unchanged.
    for (std::string_view marker : {"%d", "%s"}) {
        if (const auto at = text.find(marker); at != std::string::npos) {
            text.replace(at, marker.size(), argument);
            break;
        }
    }
    return text;
}

void ShowLibraryMessage(int id, const std::string& text)
{
    // A sink, once set, receives every message, on any thread.
    if (const auto& sink = Sink()) {
        sink(id, text);
        return;
    }
    // With no sink, a message off the GUI thread, or without widget functions, is dropped
    // silently.
    if (!OnGuiThread())
        return;
    if (const WidgetFunctions* widgets = GetWidgetFunctions())
        widgets->showMessage(Title(), text);
}

void PrepareMessages()
{
    Sink();
    Title();
}

void SetMessageTitle(const std::string& title)
{
    Title() = title;
}

void SetMessageSink(MessageSink sink)
{
    Sink() = std::move(sink);
}

} // namespace pagefeed
