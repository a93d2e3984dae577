/*
 * Builds an HTML page that analyses how report fields and templates map onto an XML output tree.
 * CollectAnalysis walks the element tree recursively into a CAnalysisLists: unmapped elements,
 * fixed values with empty text, items naming unknown fields, and the fields in use. WriteAnalysis
 * writes the report and profile, the validation and stylesheet lines, and the minimum-test lists.
 * When a report, a defined template, a tree and used fields all exist, it adds the relation checks
 * and the mapping analyser's checks. It ends with a three-line summary and, on success, sets
 * outPath to the page.
 */
#include "buildengine/MappingAnalysis.h"

#include "buildengine/HtmlBuilder.h"
#include "buildengine/KnitChecks.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/Url.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/ReportDBIter.h"
#include "schema/ElementPaths.h"
#include "schema/ElementTree.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Texts of the page.
enum : unsigned {
    kTextAttribute = 251,
    kTextUnmappedContent = 398,
    kTextReport = 416,
    kTextNoReport = 417,
    kTextProfile = 418,
    kTextNoTemplates = 419,
    kTextTreeEmpty = 420,
    kTextMinimumTests = 421,
    kTextEmptyFixed = 422,
    kTextUnusedFields = 423,
    kTextTemplatesTwiceEach = 424,
    kTextTemplatesWrongRepetition = 425,
    kTextFieldsWrongElement = 426,
    kTextInputOutputTests = 427,
    kTextAllOnce = 428,
    kTextMoreRepetitions = 429,
    kTextZeroRecordTables = 431,
    kTextAllRootsEmpty = 432,
    kTextNotValidating = 433,
    kTextValidatingWith = 434,
    kTextNoStylesheet = 435,
    kTextIncluding = 436,
    kTextValidation = 439,
    kTextNoValidationFile = 440,
    kTextStylesheet = 441,
    kTextNoStylesheetFile = 442,
    kTextFieldsTwiceDistinct = 446,
    kTextRelationshipsWarning = 450,
    kTextDirectionsTest = 451,
    kTextTableTests = 452,
    kTextSummary = 455,
    kTextOneToOneRepetitions = 459,
    kTextBadItems = 460,
    kTextUnknownField = 461,
    kTextFailed = 462,
    kTextOk = 463,
    kTextWarnings = 464,
    kTextNotPerformed = 465,
    kTextTablesNotBuilt = 466,
    kTextDirectionWarning = 469,
    kTextFewerRecords = 471,
    kTextUntitled = 2019,
};

// A linear search keeps the first-seen order and drops repeated texts.
void AddOnce(std::vector<std::string>& list, const std::string& text)
{
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

// The string with a Windows-1252 argument, as one paragraph.
void WriteParagraph(CHtmlBuilder& page, unsigned id, const std::string& argument = {})
{
    page.Write("<p>");
    page.WriteString(id, argument.c_str());
    page.EndParagraph();
}

void WriteEscapedList(CHtmlBuilder& page, unsigned headingId, const std::vector<std::string>& entries)
{
    page.WriteString(headingId);
    page.BeginList();
    // Entries are plain text, so they are written escaped; the link list below passes false
    // because its items are already markup.
    for (const std::string& entry : entries)
        page.WriteListItem(entry, true);
    page.EndList();
}

void WriteElementLinkList(CHtmlBuilder& page, unsigned headingId, const std::vector<CAnalysisLink>& links)
{
    page.WriteString(headingId);
    page.BeginList();
    for (const CAnalysisLink& link : links)
        page.WriteListItem(CHtmlBuilder::FormatNotifyHostLink(kHyperlinkElement, link.target, link.text), false);
    page.EndList();
}

bool AnyTemplateDefined(const CLevelArray& levels)
{
    // A template counts as defined once it has at least one sample.
    for (int level = 0; level < CLevelArray::GetSize(); ++level) {
        if (levels[level].GetSampleCount() > 0)
            return true;
    }
    return false;
}

// Fields with a display column, in display order, that no datum uses and no
// valid calculated field's formula depends on.
std::vector<std::string> FindUnusedFields(const CReportDB& fields, const std::vector<std::string>& used)
{
    // The valid calculated fields are gathered once, so every displayed field is tested against
    // the same list.
    std::vector<const CCalcField*> formulas;
    CReportDBIter all(&fields);
    for (CTableField* field = all.First(); field; field = all.Next()) {
        if (field->IsCalculated() && field->IsValid())
            formulas.push_back(static_cast<const CCalcField*>(field));
    }
    std::vector<std::string> unused;
    CDisplayFieldIter displayed(&fields);
    for (CDisplayField* display = displayed.First(); display; display = displayed.Next()) {
        const CTableField* field = display->GetField();
        // A display entry with no field behind it is neither used nor unused, so it is skipped.
        if (!field)
            continue;
        const std::string& name = field->GetName();
        if (std::find(used.begin(), used.end(), name) != used.end())
            continue;
        const bool inFormula = std::any_of(formulas.begin(), formulas.end(), [&](const CCalcField* formula) {
            // A calculated field's own formula does not count as a use. Example: calculated field
            // "Total" is unused unless some datum names it or another valid formula depends on
            // "Total".
            return formula != field && formula->DependsOnName(name);
        });
        if (!inFormula)
            unused.push_back(name);
    }
    return unused;
}

// The text names the file by the builder's path mark: the path is native
// text and goes into the page as it is, not through Windows-1252.
std::string ValidationText(const CAnalysisDocument& document)
{
    if (!document.validate)
        return LoadResString(kTextNotValidating);
    std::string folder = GetFolderSetting(kFolderXmlExport);
    // A trailing slash is added so the folder and the relative validation path join into one path.
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    const char mark[] = {CHtmlBuilder::kPathMark, '\0'};
    std::string located;
    // Only whether the lookup succeeds chooses the text; the file is named by the mark, not by the
    // found location.
    if (!LocateFileOrUrl(folder, document.validationPath, located, nullptr, false))
        return FormatResString(kTextNoValidationFile, mark);
    return FormatResString(kTextValidatingWith, mark);
}

std::string StylesheetText(const CAnalysisDocument& document)
{
    if (!document.includeStylesheet)
        return LoadResString(kTextNoStylesheet);
    const char mark[] = {CHtmlBuilder::kPathMark, '\0'};
    std::string located;
    // Unlike the validation file, the stylesheet is looked up with no base folder.
    if (!LocateFileOrUrl("", document.stylesheetPath, located, nullptr, false))
        return FormatResString(kTextNoStylesheetFile, mark);
    return FormatResString(kTextIncluding, mark);
}

// The XML writer leaves out an unmapped element with children, but writes an
// unmapped leaf like any other, with what its data items give. One whose
// data items give something (a field, or a fixed text) is mapped content.
bool IsWrittenUnmappedLeaf(const CElementTreeItem& item)
{
    // An unmapped element with children is never written, so it stays listed as unmapped.
    if (item.GetChildCount() > 0)
        return false;
    const auto& datums = item.GetNode().GetDatums();
    // A datum bound to a field, or a fixed datum with non-empty text, makes the leaf count as
    // written.
    return std::any_of(datums.begin(), datums.end(),
                       [](const auto& datum) { return !datum->IsFixed() || !datum->GetStaticValue().empty(); });
}

// The string with a text naming a path by the path mark, as one paragraph.
void WritePathParagraph(CHtmlBuilder& page, unsigned id, const std::string& text, std::string_view path)
{
    page.Write("<p>");
    // A missing or empty string for the id leaves an empty paragraph.
    if (HasResString(id) && !LoadResString(id).empty())
        page.WriteEscapedWithPath(FormatResString(id, text.c_str()), path);
    page.EndParagraph();
}

} // namespace

void CollectAnalysis(const CElementTreeItem& item, const std::string& path, const CReportDB* fields,
                     CAnalysisLists& lists)
{
    const CElementNode& node = item.GetNode();
    // Repeated names get "(2)", "(3)"...: each entry names its own attribute
    // or element, and a link selects that one.
    CUniqueNames attributes;
    // Only attributes are made unique; element-text datums keep their names.
    for (const auto& datum : node.GetDatums()) {
        std::string name = datum->GetName();
        if (datum->IsAttribute())
            attributes.MakeUnique(name, true);
        // Element text goes by its element's path, an attribute by its own.
        const std::string itemPath = datum->IsAttribute() ? path + "/" + name : path;
        if (datum->IsFixed()) {
            if (datum->GetStaticValue().empty()) {
                std::string text = itemPath;
                if (datum->IsAttribute())
                    text += " " + LoadResString(kTextAttribute);
                // The entry links to the element's path, while its text names the attribute and
                // its label.
                lists.emptyFixedValues.push_back({path, text});
            }
            continue;
        }
        const std::string& field = datum->GetFieldName();
        // Every field name is recorded once, even when several items use it. Without a field
        // table, every field-bound item is reported as unknown.
        AddOnce(lists.usedFields, field);
        if (!fields || !fields->FindField(field))
            lists.badItems.push_back(itemPath + " " + FormatResString(kTextUnknownField, field.c_str()));
    }
    const std::vector<std::string> names = UniqueChildNames(item);
    // The unique names run parallel to the children, so index i names child i.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const CElementTreeItem& child = *item.GetChildren()[i];
        const std::string childPath = path + "/" + names[i];
        // An unmapped element is listed and its subtree is not searched. An unmapped leaf that is
        // written is analysed like a mapped element.
        if (child.GetNode().GetTriggerMode() == kTriggerUnmapped && !IsWrittenUnmappedLeaf(child))
            lists.unmapped.push_back(childPath);
        else
            CollectAnalysis(child, childPath, fields, lists);
    }
}

// Example: "Orders\x.a/b,a/c" becomes a template link "Orders", the escaped "\x", " in ", then
// element links "a/b" and "a/c". An entry without a dot becomes element links only.
void FormatAnalysisLinks(std::string& entry)
{
    std::string result;
    const auto dot = entry.find('.');
    std::string_view paths = entry;
    if (dot != std::string::npos) {
        const std::string_view templatePart = std::string_view(entry).substr(0, dot);
        const auto slash = templatePart.find('\\');
        const std::string_view name = slash == std::string_view::npos ? templatePart : templatePart.substr(0, slash);
        result += CHtmlBuilder::FormatNotifyHostLink(kHyperlinkTemplate, name);
        if (slash != std::string_view::npos)
            result += CHtmlBuilder::EscapeHtml(templatePart.substr(slash));
        result += " in ";
        paths = std::string_view(entry).substr(dot + 1);
    }
    bool first = true;
    for (const std::string& path : SplitList(paths, ',')) {
        if (!first)
            result += ", ";
        first = false;
        result += CHtmlBuilder::FormatNotifyHostLink(kHyperlinkElement, path);
    }
    entry = std::move(result);
}

void WriteAnalysisLinkList(const std::vector<std::string>& entries, CHtmlBuilder& page, unsigned headingId)
{
    if (entries.empty())
        return;
    page.WriteString(headingId);
    page.BeginList();
    // Each entry is copied, so formatting it leaves the caller's list unchanged.
    for (std::string entry : entries) {
        FormatAnalysisLinks(entry);
        page.WriteListItem(entry, false);
    }
    page.EndList();
}

bool WriteAnalysis(const CAnalysisInputs& inputs, std::string& outPath)
{
    outPath.clear();
    // Without levels in the inputs, the program's level array is analysed.
    const CLevelArray& levels = inputs.levels ? *inputs.levels : GetLevelArray();
    const CElementTreeItem* root = inputs.tree ? inputs.tree->GetRootItem() : nullptr;

    CHtmlBuilder page;
    // On failure nothing is written and outPath stays empty.
    if (!page.Open())
        return false;

    page.WriteLine("<head>");
    // The head policy admits the notify-host script, which the link items rely on to reach the
    // host.
    page.WriteHeadPolicy({CHtmlBuilder::NotifyHostScript()});
    page.WriteNotifyHostScript();
    page.WriteLine("</head>");
    page.WriteLine("<body>");

    // Report and profile.
    page.Write("<p>");
    if (inputs.firstReport)
        page.WriteStringWithPath(kTextReport, *inputs.firstReport);
    else
        page.WriteString(kTextNoReport);
    page.WriteLine("<br>");
    if (inputs.document) {
        // The title is the profile's file name, native text.
        if (inputs.document->title.empty())
            page.WriteString(kTextProfile, LoadResString(kTextUntitled).c_str());
        else
            page.WriteStringWithPath(kTextProfile, inputs.document->title);
        page.WriteLine("<br>");
    }
    page.EndParagraph();

    const bool templatesDefined = AnyTemplateDefined(levels);
    if (!templatesDefined)
        WriteParagraph(page, kTextNoTemplates);

    if (inputs.document) {
        WritePathParagraph(page, kTextValidation, ValidationText(*inputs.document),
                           inputs.document->validationPath);
        WritePathParagraph(page, kTextStylesheet, StylesheetText(*inputs.document),
                           inputs.document->stylesheetPath);
    }

    // The output tree.
    CAnalysisLists lists;
    // With no tree the lists stay empty, so usedFields is empty and the further tests below cannot
    // run.
    if (root) {
        CollectAnalysis(*root, root->GetNode().GetName(), inputs.fields, lists);
    } else {
        WriteParagraph(page, kTextTreeEmpty);
    }

    // Minimum tests.
    bool minimumWarnings = false;
    if (!lists.unmapped.empty()) {
        std::vector<CAnalysisLink> links;
        for (const std::string& path : lists.unmapped)
            links.push_back({path, path});
        WriteElementLinkList(page, kTextUnmappedContent, links);
        minimumWarnings = true;
    }
    if (!lists.emptyFixedValues.empty()) {
        WriteElementLinkList(page, kTextEmptyFixed, lists.emptyFixedValues);
        minimumWarnings = true;
    }
    if (!lists.badItems.empty()) {
        WriteEscapedList(page, kTextBadItems, lists.badItems);
        minimumWarnings = true;
    }
    if (inputs.fields) {
        const std::vector<std::string> unused = FindUnusedFields(*inputs.fields, lists.usedFields);
        if (!unused.empty()) {
            WriteEscapedList(page, kTextUnusedFields, unused);
            minimumWarnings = true;
        }
    }

    // Further tests, when there is something to test.
    const bool furtherTests = inputs.firstReport && templatesDefined && root && !lists.usedFields.empty();
    bool inputOutputWarnings = false;
    bool inputOutputPerformed = false;
    bool tableWarnings = false;
    bool tablesPerformed = false;
    if (furtherTests) {
        CKnitChecks relations(levels, inputs.fields);
        std::vector<std::string> warnings;
        // Direction warnings are shown but change none of the summary results.
        if (relations.CheckRelationSettings(warnings) && !warnings.empty())
            WriteEscapedList(page, kTextDirectionWarning, warnings);
        // Out-of-date tables would give misleading counts, so every table test is skipped and the
        // summary reports the tables as not built.
        if (!inputs.tablesOutOfDate) {
            warnings.clear();
            if (relations.CheckRecordCounts(warnings) && !warnings.empty()) {
                WriteEscapedList(page, kTextRelationshipsWarning, warnings);
                tableWarnings = true;
            }
            warnings.clear();
            if (relations.CheckFirstOccurrences(warnings) && !warnings.empty()) {
                WriteEscapedList(page, kTextDirectionsTest, warnings);
                tableWarnings = true;
            }
        }

        if (inputs.mappingAnalysis) {
            std::unique_ptr<IMappingAnalysis> writer = inputs.mappingAnalysis(*inputs.tree);
            // A null writer returns false with outPath still empty.
            if (!writer)
                return false; // the page is abandoned with its builder
            if (writer->PrepareForAnalysis()) {
                inputOutputPerformed = true;
                if (!inputs.tablesOutOfDate) {
                    std::vector<std::string> zero;
                    bool allRootsEmpty = false;
                    if (writer->ListZeroRecordTables(zero, allRootsEmpty)) {
                        tablesPerformed = true;
                        // A list of zero-record tables is shown on its own without counting as a
                        // warning. Only the all-roots-empty case marks the table tests as warned.
                        if (!zero.empty()) {
                            WriteEscapedList(page, kTextZeroRecordTables, zero);
                            if (allRootsEmpty) {
                                WriteParagraph(page, kTextAllRootsEmpty);
                                tableWarnings = true;
                            }
                        }
                    }
                    std::vector<std::string> fewer;
                    // The result is not tested: whatever the list holds is written, and an empty
                    // list writes nothing.
                    writer->CheckRecordCounts(fewer);
                    WriteAnalysisLinkList(fewer, page, kTextFewerRecords);
                    tableWarnings = tableWarnings || !fewer.empty();
                }

                std::vector<std::string> templatesTwice, fieldsTwice;
                bool allOnce = false;
                writer->CheckRepetitions(templatesTwice, fieldsTwice, allOnce);
                WriteAnalysisLinkList(templatesTwice, page, kTextTemplatesTwiceEach);
                WriteAnalysisLinkList(fieldsTwice, page, kTextFieldsTwiceDistinct);
                // Every template and field appearing once is reported, and it counts as an
                // input-output warning.
                if (allOnce)
                    WriteParagraph(page, kTextAllOnce);

                std::vector<std::string> wrongTemplates, wrongFields;
                writer->CheckMappings(wrongTemplates, wrongFields);
                if (!wrongTemplates.empty())
                    WriteEscapedList(page, kTextTemplatesWrongRepetition, wrongTemplates);
                if (!wrongFields.empty())
                    WriteEscapedList(page, kTextFieldsWrongElement, wrongFields);

                std::vector<std::string> missing;
                writer->CheckMissingRepetitions(missing);
                if (!missing.empty())
                    WriteEscapedList(page, kTextMoreRepetitions, missing);

                std::vector<std::string> oneToOne;
                writer->ListOneToOneRepetitions(oneToOne);
                if (!oneToOne.empty())
                    WriteEscapedList(page, kTextOneToOneRepetitions, oneToOne);

                inputOutputWarnings = allOnce || !templatesTwice.empty() || !fieldsTwice.empty()
                                      || !wrongTemplates.empty() || !wrongFields.empty() || !missing.empty()
                                      || !oneToOne.empty();
            }
        }
    }

    // Summary.
    const std::string minimum = LoadResString(!furtherTests       ? kTextFailed
                                              : minimumWarnings ? kTextWarnings
                                                                : kTextOk);
    std::string inputOutput = LoadResString(kTextNotPerformed);
    std::string tables = LoadResString(kTextNotPerformed);
    // Input-output stays "not performed" when no analyser was given or PrepareForAnalysis failed.
    // Tables stay "not performed" when ListZeroRecordTables failed.
    if (furtherTests) {
        if (inputOutputPerformed)
            inputOutput = LoadResString(inputOutputWarnings ? kTextWarnings : kTextOk);
        if (inputs.tablesOutOfDate)
            tables = LoadResString(kTextTablesNotBuilt);
        else if (tablesPerformed)
            tables = LoadResString(tableWarnings ? kTextWarnings : kTextOk);
    }
    page.WriteString(kTextSummary);
    page.BeginList();
    page.WriteListItem(FormatResString(kTextMinimumTests, minimum.c_str()), true);
    page.WriteListItem(FormatResString(kTextInputOutputTests, inputOutput.c_str()), true);
    page.WriteListItem(FormatResString(kTextTableTests, tables.c_str()), true);
    page.EndList();
    // The path is set only after the body has been closed successfully.
    if (!page.EndBody())
        return false;
    outPath = page.GetPath();
    return true;
}

} // namespace tarnwick
