// Texts of the Export XML, overwrite, output options and folder dialogs.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kTable[] = {
    {223, "Choose a folder"},
    {437, "Select a stylesheet."},
    {1070, "Do you want to replace the existing \"%s\"?"},
    {1074, "* A relative path is permitted.  The root is the output folder for exported files, currently %s."},
    {1078, "* A relative path is permitted.  The root is the output folder for exported files, which is not set (Output | Folders)."},
    {1414, "XML filename prefix may not be empty."},
    {1415, "Illegal character in name. The following characters may not appear in a file or directory name: "
           "< > : * ? \" / \\ |"},
    {1416, "No base folder for exported files is set. Choose one with \"Folder...\"."},
};
constexpr std::span<const StringRow> kRows{kTable};

} // namespace

StringTablePart ExportStrings() { return kRows; }

} // namespace resources
