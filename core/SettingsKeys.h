#pragma once
// Names of the program's settings, spelled as the program has always spelled
// them, and a small accessor over QSettings (INI file of "Quelltane"/"Tarnwick").
// Registry sections are groups; "Export\OLEDB" is the group "Export/OLEDB".

#include <QSettings>

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

namespace keys {

// Sections (groups).
inline constexpr char kSettings[] = "Settings";
inline constexpr char kInputView[] = "InputView";
inline constexpr char kColors[] = "Colors";
inline constexpr char kExportOleDb[] = "Export/OLEDB";

// Section "Settings".
inline constexpr char kDebuggingLog[] = "DebuggingLog";
inline constexpr char kHelpPath[] = "HelpPath";
inline constexpr char kDllPath[] = "DllPath";
inline constexpr char kSplashScreen[] = "SplashScreen";
inline constexpr char kDecimalDelimiter[] = "DecimalDelimiter";
inline constexpr char kArgumentSeparator[] = "ArgumentSeparator";
inline constexpr char kInputDatePattern[] = "InputDatePattern";
inline constexpr char kStartYear[] = "StartYear";
inline constexpr char kDateTimeExtractionPattern[] = "DateTimeExtractionPattern";
inline constexpr char kExtendedPostalRecognition[] = "ExtendedPostalRecognition";
inline constexpr char kPostalCodeFormatFlags[] = "PostalCodeFormatFlags";
inline constexpr char kAdditionalUKCounties[] = "AdditionalUKCounties";
inline constexpr char kExcludedUKCounties[] = "ExcludedUKCounties";
inline constexpr char kMaxCachePages[] = "MaxCachePages";
inline constexpr char kForcePageBreakAtLine[] = "ForcePageBreakAtLine";
inline constexpr char kForcePageBreakLookAhead[] = "ForcePageBreakLookAhead";
inline constexpr char kLeadingCharacters[] = "LeadingCharacters";
inline constexpr char kIgnoreFormFeeds[] = "IgnoreFormFeeds";
inline constexpr char kIgnoreLowAscii[] = "IgnoreLowAscii";
inline constexpr char kInputCharacterSet[] = "InputCharacterSet";
inline constexpr char kDiskSpaceThreshold[] = "DiskSpaceThreshold";
// Paragraph tags inside tables of an HTML report break lines like <br>.
inline constexpr char kTableParagraphTagsLikeBR[] = "TableParagraphTagsLikeBR";
inline constexpr char kCaseSensitiveTraps[] = "CaseSensitiveTraps";
inline constexpr char kInputExtension[] = "InputExtension";
inline constexpr char kPublishPath[] = "PublishPath";

// Folder settings (also the texts of string ids 4430-4435).
inline constexpr char kInputPath[] = "InputPath";
inline constexpr char kProfilePath[] = "ProfilePath";
inline constexpr char kDTDPath[] = "DTDPath";
inline constexpr char kXMLExportPath[] = "XMLExportPath";
inline constexpr char kWorkPath[] = "WorkPath";
inline constexpr char kStylesheetPath[] = "StylesheetPath";

// Section "Export/OLEDB[/<provider>]".
inline constexpr char kUseSQLInsert[] = "UseSQLInsert";
inline constexpr char kUseSQLCreateTable[] = "UseSQLCreateTable";
inline constexpr char kRowsPerTransaction[] = "RowsPerTransaction";
inline constexpr char kUseSQLDropView[] = "UseSQLDropView";
inline constexpr char kUseSQLCreateIndex[] = "UseSQLCreateIndex";

// Section "InputView".
inline constexpr char kWhiteLines[] = "WhiteLines";
inline constexpr char kUseGreenBar[] = "UseGreenBar";
inline constexpr char kFont[] = "Font";
inline constexpr char kFontSize[] = "FontSize";
inline constexpr char kHighlightedTextColor[] = "HighlightedTextColor";
inline constexpr char kHighlightedBkColor[] = "HighlightedBkColor";
inline constexpr char kGreenbarColor[] = "GreenbarColor";
// The trap editor's display characters (signed character codes).
inline constexpr char kMapAlphaTrapTo[] = "MapAlphaTrapTo";
inline constexpr char kMapBlankTrapTo[] = "MapBlankTrapTo";
inline constexpr char kMapNonblankTrapTo[] = "MapNonblankTrapTo";
inline constexpr char kMapNumericTrapTo[] = "MapNumericTrapTo";

// Section "Colors": the trap and sample editors.
inline constexpr char kTrapLineTextColor[] = "TrapLineTextColor";
inline constexpr char kTrapLineColor[] = "TrapLineColor";
inline constexpr char kFixedFieldText[] = "FixedFieldText";
inline constexpr char kFixedFieldBackground[] = "FixedFieldBackground";
inline constexpr char kFloatingFieldText[] = "FloatingFieldText";
inline constexpr char kFloatingFieldBackground[] = "FloatingFieldBackground";
inline constexpr char kVariableFieldText[] = "VariableFieldText";
inline constexpr char kVariableFieldBackground[] = "VariableFieldBackground";
// Section "Colors": entries of check-box lists that are not valid, and
// characters the expression control's scanner does not know.
inline constexpr char kInvalidText[] = "InvalidText";
// Section "Colors": the expression control's functions and comments.
inline constexpr char kExpressionFunctions[] = "Functions";
inline constexpr char kExpressionComments[] = "Comments";
// Section "Settings": installed families that suit a report though they do not
// call themselves fixed-pitch.
inline constexpr char kFixedFonts[] = "FixedFonts";

inline constexpr char kOrganization[] = "Quelltane";
inline constexpr char kApplication[] = "Tarnwick";

} // namespace keys

namespace settings {

// A fresh QSettings on the program's INI file. Each call sees the file's
// current contents, so values changed elsewhere take effect at once.
std::unique_ptr<QSettings> open();

// Reads a value of a section. Texts come back in Windows-1252 (readText) or as
// native UTF-8 paths (readPath); a comma list stored without quotes (which the
// INI format hands back as a list) is joined with "," again.
std::string readText(std::string_view section, std::string_view key, std::string_view defaultText = {});
std::string readPath(std::string_view section, std::string_view key, std::string_view defaultPath = {});
int readInt(std::string_view section, std::string_view key, int defaultValue);
bool contains(std::string_view section, std::string_view key);

void writeText(std::string_view section, std::string_view key, std::string_view text);
void writePath(std::string_view section, std::string_view key, std::string_view path);
void writeInt(std::string_view section, std::string_view key, int value);
void remove(std::string_view section, std::string_view key);

// The one reader of comma lists such as "0,255,255": the stored value as text
// whether the INI reader made a list of it or a plain string.
QString commaListText(const QVariant& value);

} // namespace settings

} // namespace tarnwick
