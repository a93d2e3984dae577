/*
 * Builds the "Open Report" dialog from the string table and the settings, shows it through a
 * chooser, and writes the chosen paths into the caller's buffer. BuildOpenFilter turns strings 3
 * to 7, plus a custom entry when needed, into DialogFilters, and DialogNameFilter renders each one
 * in the dialog's form. RunOpenDialog ties these together with DialogState, which carries the last
 * folder and filter index from one call to the next. A name whose extension begins with ".MOD"
 * brings a message and the dialog again; PackSelection then lays out one path, or a folder
 * followed by names.
 */
#include "pagesource/OpenDialog.h"

#include "pagesource/LibrarySettings.h"
#include "pagesource/LibraryStrings.h"
#include "pagesource/PageFeed.h"
#include "pagesource/WidgetBridge.h"

#include <algorithm>
#include <cstring>

namespace pagefeed {

namespace {

// Cap on the bytes written for a multiple selection, however large the caller's buffer is.
constexpr std::size_t kSelectionBufferSize = 16384;

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Does the description name the extension: after a blank, "(" or ";", and followed by ")" or ";"?
bool NamesExtension(std::string_view description, std::string_view extension)
{
    if (extension.empty())
        return false;
    for (std::size_t at = description.find(extension); at != std::string_view::npos;
         at = description.find(extension, at + 1)) {
        // A match at position 0 has no character before it, and one at the end has none after it;
        // both are skipped.
        if (at == 0)
            continue;
        const char before = description[at - 1];
        const std::size_t endAt = at + extension.size();
        if (endAt >= description.size())
            continue;
        const char after = description[endAt];
        // "rpt" in "Print files (dat;prn;rpt;txt)" has ';' on both sides and matches, while "at"
        // inside "dat" follows 'd' and does not.
        if ((before == ' ' || before == '(' || before == ';') && (after == ')' || after == ';'))
            return true;
    }
    return false;
}

DialogFilter FilterFromDescription(std::string_view description)
{
    DialogFilter filter{std::string(description), {}};
    // Splits the text between the first '(' and the last ')' on ';': "Log files (log)" gives
    // {"log"} and "All files (*)" gives {"*"}. Without a pair of parentheses there are no
    // extensions.
    const std::size_t open = description.find('(');
    const std::size_t close = description.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
        std::string_view list = description.substr(open + 1, close - open - 1);
        while (!list.empty()) {
            const std::size_t semi = list.find(';');
            filter.extensions.emplace_back(list.substr(0, semi));
            if (semi == std::string_view::npos)
                break;
            list.remove_prefix(semi + 1);
        }
    }
    return filter;
}

std::string PackedEntry(const DialogFilter& filter)
{
    std::string entry = filter.description + "|";
    for (std::size_t i = 0; i < filter.extensions.size(); ++i) {
        if (i)
            entry += ';';
        // "*" becomes "*.*" here.
        entry += "*." + filter.extensions[i];
    }
    return entry + "|";
}

std::string CaseFreePattern(const std::string& extension)
{
    if (extension == "*" || extension.empty())
        return "*";
    std::string pattern = "*.";
    for (const char c : extension) {
        const char lower = LowerAscii(c);
        const char upper = UpperAscii(c);
        // Only ASCII letters get a bracket pair: "log" gives "*.[lL][oO][gG]", and digits and
        // other bytes stay as they are.
        if (lower != upper) {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// The real dialog, from the widget module, on the application's thread only.
bool ShowFileDialog(const DialogRequest& request, std::vector<std::string>& chosen, int& filterIndex)
{
    if (!OnGuiThread())
        return false;
    const WidgetFunctions* widgets = GetWidgetFunctions();
    return widgets && widgets->chooseFiles(request, chosen, filterIndex);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // "/r.txt" gives "/", and "r.txt", with no slash, gives an empty folder.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

FilterSet BuildOpenFilter(std::string_view defaultExtension)
{
    FilterSet set;
    std::string extension;
    // Lower-cased so that a setting of "RPT" matches the lower-case lists in the strings.
    for (const char c : defaultExtension)
        extension += LowerAscii(c);
    set.index = 0;
    for (int id = IDS_FILTER_ALL; id <= IDS_FILTER_PORTABLE; ++id) {
        const std::string_view description = LibraryString(id);
        set.filters.push_back(FilterFromDescription(description));
        set.packed += PackedEntry(set.filters.back());
        // The first entry that names the extension wins, counted from 1: "rpt" gives 2 (print
        // files) and "*" gives 1 (all files).
        if (set.index == 0 && NamesExtension(description, extension))
            set.index = id - IDS_FILTER_ALL + 1;
    }
    if (set.index == 0) {
        // Appended as the sixth entry, holding only the default extension.
        set.filters.push_back(DialogFilter{"Custom (" + extension + ")", {extension}});
        set.packed += PackedEntry(set.filters.back());
        set.index = int(set.filters.size());
    }
    // The extra '|' closes the whole list.
    set.packed += '|';
    // A default holding '*' gives the dialog no default suffix.
    set.extension = extension.find('*') == std::string::npos ? extension : std::string();
    return set;
}

std::string DialogNameFilter(const DialogFilter& filter)
{
    std::string patterns;
    for (const auto& extension : filter.extensions) {
        const std::string pattern = CaseFreePattern(extension);
        // A "*" pattern swallows the others, so the entry then matches every file.
        if (pattern == "*") {
            patterns = "*";
            break;
        }
        if (!patterns.empty())
            patterns += ' ';
        patterns += pattern;
    }
    if (patterns.empty())
        patterns = "*";
    return filter.description + " (" + patterns + ")";
}

bool HasRefusedExtension(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension;
    for (const char c : name.substr(dot))
        extension += UpperAscii(c);
    // A prefix test on the upper-cased extension, so ".mod" and ".model" are both refused.
    return extension.rfind(".MOD", 0) == 0;
}

std::string PackSelection(const std::vector<std::string>& paths, std::size_t outLength)
{
    if (paths.empty() || outLength == 0)
        return {};
    if (paths.size() == 1) {
        // A single path is cut to outLength - 1 bytes and followed by its NUL.
        std::string whole = paths.front().substr(0, outLength - 1);
        whole += '\0';
        return whole;
    }
    const std::string folder = FolderOf(paths.front());
    std::string packed = folder;
    packed += '\0';
    // When the folder, its NUL and the final NUL cannot all fit, the result is a single NUL.
    if (packed.size() + 1 > outLength)
        return std::string(1, '\0');
    for (const auto& path : paths) {
        // For a path with no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is
        // used as the name.
        const std::string name = path.substr(path.rfind('/') + 1);
        // Each name with its NUL, and room kept for the final NUL.
        if (packed.size() + name.size() + 1 + 1 > outLength)
            break;
        packed += name;
        packed += '\0';
    }
    packed += '\0';
    return packed;
}

bool RunOpenDialog(DialogState& state, const CLibrarySettings& settings, void* owner, const char* inputFolder,
                   std::uint32_t flags, const char* publishFolder, char* out, std::uint32_t outLength,
                   const FileChooser& chooser)
{
    const FilterSet filter = BuildOpenFilter(settings.ReadSetting(kKeyInputExtension, "*"));
    if (state.lastFolder.empty()) {
        // Only when no folder is remembered: index 5, the portable report files entry, starts in
        // PublishPath; every other index starts in InputPath. Each falls back to the folder the
        // caller passed.
        if (filter.index == 5)
            state.lastFolder = settings.ReadSetting(kKeyPublishPath, publishFolder ? publishFolder : "");
        else
            state.lastFolder = settings.ReadSetting(kKeyInputPath, inputFolder ? inputFolder : "");
    }

    DialogRequest request;
    request.owner = owner;
    request.title = std::string(LibraryString(IDS_OPEN_TITLE));
    request.folder = state.lastFolder;
    for (const auto& f : filter.filters)
        request.nameFilters.push_back(DialogNameFilter(f));
    // The first call uses the index that fits the default extension; later calls use the index
    // chosen last.
    if (state.lastFilterIndex < 0)
        state.lastFilterIndex = filter.index;
    request.filterIndex = state.lastFilterIndex;
    request.defaultSuffix = filter.extension;
    request.multiple = flags == PGF_DIALOG_MULTIPLE;

    // The conditional yields a temporary FileChooser, either a copy of chooser or a wrapper of
    // ShowFileDialog, whose life the reference extends to the end of the function.
    const FileChooser& show = chooser ? chooser : FileChooser(ShowFileDialog);
    std::vector<std::string> chosen;
    int chosenIndex = request.filterIndex;
    for (;;) {
        chosen.clear();
        // Cancelling or choosing nothing returns false, with out and the state untouched.
        if (!show(request, chosen, chosenIndex) || chosen.empty())
            return false;
        if (std::none_of(chosen.begin(), chosen.end(), [](const std::string& p) { return HasRefusedExtension(p); }))
            break;
        ShowLibraryMessage(IDS_EXTENSION_NOT_ALLOWED, FormatLibraryString(IDS_EXTENSION_NOT_ALLOWED, "mod"));
    }

    // An index below 1 from the chooser keeps the one remembered.
    if (chosenIndex >= 1)
        state.lastFilterIndex = chosenIndex;
    state.lastFolder = FolderOf(chosen.front());
    if (out && outLength > 0) {
        const std::size_t room =
            request.multiple && chosen.size() > 1 ? std::min<std::size_t>(outLength, kSelectionBufferSize) : outLength;
        const std::string packed = PackSelection(chosen, room);
        // Copies the packed bytes with their NULs; PackSelection keeps them within room, so within
        // outLength.
        std::memcpy(out, packed.data(), packed.size());
    }
    return true;
}

} // namespace pagefeed
