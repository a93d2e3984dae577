#pragma once
// The "Open Report" dialog: its filter list, the ".MOD" refusal, and the packing of
// the chosen names into the caller's buffer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pagefeed {

class CLibrarySettings;

struct DialogFilter {
    std::string description;             // e.g. "Print files (dat;prn;rpt;txt)"
    std::vector<std::string> extensions; // "*" stands for every file
};

struct FilterSet {
    std::vector<DialogFilter> filters;
    int index = 1;         // the entry that fits the default extension, from 1
    std::string extension; // the default extension; empty when it holds "*"
    std::string packed;    // the filter in its "description|patterns|...|" form
};

// The filter entries of strings 3 to 7, and a "Custom" entry when none of them
// names the default extension (given as the setting holds it).
FilterSet BuildOpenFilter(std::string_view defaultExtension);

// An entry in the dialog's own form: "Log files (log) (*.[lL][oO][gG])"; the
// patterns match the extension in any case and "*.*" becomes "*".
std::string DialogNameFilter(const DialogFilter& filter);

// True when the name's extension, upper-cased, begins with ".MOD".
bool HasRefusedExtension(std::string_view path);

// The chosen paths as the caller receives them: one path whole; several as the
// folder, a NUL, each name with a NUL and a final NUL, ending after the last name
// that fits. Never longer than outLength bytes.
std::string PackSelection(const std::vector<std::string>& paths, std::size_t outLength);

struct DialogState {
    std::string lastFolder;
    int lastFilterIndex = -1;
};

struct DialogRequest {
    void* owner = nullptr;
    std::string title;
    std::string folder;
    std::vector<std::string> nameFilters; // in the dialog's own form
    int filterIndex = 1;                  // from 1
    std::string defaultSuffix;
    bool multiple = false;
};

// Shows the dialog; true with the chosen paths and filter index when confirmed.
using FileChooser = std::function<bool(const DialogRequest&, std::vector<std::string>& chosen, int& filterIndex)>;

// The whole dialog road: filter, folder, the dialog (shown again after a refused
// name), and the result in out. An empty chooser means the real file dialog, which
// appears only on the thread of a running QApplication.
bool RunOpenDialog(DialogState& state, const CLibrarySettings& settings, void* owner, const char* inputFolder,
                   std::uint32_t flags, const char* publishFolder, char* out, std::uint32_t outLength,
                   const FileChooser& chooser = {});

} // namespace pagefeed
