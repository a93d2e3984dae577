#pragma once
// The library's own string table (English) and its message boxes.

#include <functional>
#include <string>
#include <string_view>

namespace pagefeed {

enum StringId : int {
    IDS_LONG_LINES = 1,
    IDS_OPEN_TITLE = 2,
    IDS_FILTER_ALL = 3,
    IDS_FILTER_PRINT = 4,
    IDS_FILTER_HTML = 5,
    IDS_FILTER_LOG = 6,
    IDS_FILTER_PORTABLE = 7,
    IDS_PRODUCT = 10,
    IDS_EXTENSION_NOT_ALLOWED = 11,
    IDS_DISK_FULL = 13,
    IDS_COMPANY = 14,
    IDS_SIZE_LIMIT = 15,
    IDS_APP_TITLE = 57344,
};

// The text of a string id; empty for an id the table lacks.
std::string_view LibraryString(int id);

// The text of a string id with its one printf-style argument (%d or %s) filled in.
std::string FormatLibraryString(int id, std::string_view argument);

// Shows a stop box with the library's title. Boxes appear only when called on the
// thread of a running QApplication; elsewhere nothing is shown.
void ShowLibraryMessage(int id, const std::string& text);

// Makes the message state now, so that it outlives whatever is made after it
// (reports still open at unload are closed by destructors that may give a message).
void PrepareMessages();

// The title of the boxes: the application title (string 57344) until the program
// names its product.
void SetMessageTitle(const std::string& title);

// Replaces the boxes (tests record them instead); an empty sink restores them.
using MessageSink = std::function<void(int id, const std::string& text)>;
void SetMessageSink(MessageSink sink);

} // namespace pagefeed
