/*
 * Builds an XML profile as text in the writer's m_out buffer. WriteProfile writes the settings,
 * page setup, templates and address blocks, then the table fields and element tree when they are
 * given, always in that order. Every element goes through the four small tag writers, which indent
 * by one space per nesting level, end each line with "\n", and write nothing for a tag whose name
 * fails IsValidQName. WriteElement escapes values as XML text, while WritePathElement writes
 * non-ASCII UTF-8 characters as numeric character references. ToFileLineEnds turns the finished
 * "\n" line ends into "\r\n".
 */
#include "schema/ProfileWriter.h"

#include "core/Formatter.h"
#include "core/InputSettings.h"
#include "core/ReportServices.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "core/XmlText.h"
#include "engine/AddressBlockList.h"
#include "engine/AddressField.h"
#include "engine/DisplayField.h"
#include "engine/FieldReferences.h"
#include "engine/LevelArray.h"
#include "engine/LookupField.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/TemplateTree.h"
#include "engine/VariableInfo.h"
#include "schema/ElementTree.h"

#include <QList>
#include <QStringDecoder>

#include <array>
#include <charconv>

namespace tarnwick {

namespace {

const char* YesNo(bool value) { return value ? "Y" : "N"; }

// The length the reader gives the field: reading a profile sets every field to
// its type's default length, so a field made with another length (a new
// formula field is made with 20 whatever its type) is saved with that one, and
// a reopened profile saves the same bytes.
int LengthAsRead(const CDisplayField& display)
{
    // SetDefaultDisplayWidth is applied to this copy rather than to the caller's display field.
    CDisplayField copy(display, true);
    SetDefaultDisplayWidth(&copy);
    // If the copy ends up with no field, the length of the original display's field is used
    // instead.
    return copy.GetField() ? copy.GetField()->GetLength() : display.GetField()->GetLength();
}

} // namespace

// Puts a '\r' before every '\n', so "a\nb" becomes "a\r\nb"; the reserve adds one byte per 16 as a
// guess at how many line ends there are.
std::string ToFileLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Returns false and appends nothing when the name is not a valid qualified name; the callers in
// this file ignore the result.
bool CProfileWriter::WriteStartTag(int indent, std::string_view name)
{
    if (!IsValidQName(name))
        return false;
    m_out.append(static_cast<size_t>(indent), ' ');
    m_out += '<';
    m_out += name;
    m_out += ">\n";
    return true;
}

bool CProfileWriter::WriteEndTag(int indent, std::string_view name)
{
    if (!IsValidQName(name))
        return false;
    m_out.append(static_cast<size_t>(indent), ' ');
    m_out += "</";
    m_out += name;
    m_out += ">\n";
    return true;
}

// The text is appended exactly as given, so the caller must already have escaped it; only the name
// is checked.
bool CProfileWriter::WriteEscapedElement(int indent, std::string_view name, std::string_view text)
{
    if (!IsValidQName(name))
        return false;
    m_out.append(static_cast<size_t>(indent), ' ');
    m_out += '<';
    m_out += name;
    m_out += '>';
    m_out += text;
    m_out += "</";
    m_out += name;
    m_out += ">\n";
    return true;
}

bool CProfileWriter::WriteElement(int indent, std::string_view name, std::string_view value)
{
    std::string text;
    AppendEscapedXmlText(text, value);
    // Escaping happens here, before the check on the name, so an invalid name still costs the
    // escaping work but writes nothing.
    return WriteEscapedElement(indent, name, text);
}

bool CProfileWriter::WritePathElement(int indent, std::string_view name, std::string_view path)
{
    // A stateless decoder is used, so each call decodes the whole path on its own with no
    // carry-over from an earlier call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString characters = decoder.decode(QByteArrayView(path.data(), static_cast<qsizetype>(path.size())));
    // A name whose bytes are no UTF-8 has no characters to write: its bytes
    // are written as before, each as the Windows-1252 character of that byte.
    if (decoder.hasError() || cp1252::isAscii(path))
        return WriteElement(indent, name, path);
    std::string text;
    // Characters below 0x80 are escaped as ordinary text; every other character becomes a decimal
    // reference, for example U+00E9 is written as "&#233;".
    for (const char32_t codePoint : characters.toUcs4()) {
        if (codePoint < 0x80) {
            AppendEscapedXmlText(text, std::string(1, static_cast<char>(codePoint)));
        } else {
            // Sixteen bytes are enough for the decimal digits of any code point.
            char digits[16];
            const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(codePoint));
            text += "&#";
            text.append(digits, result.ptr);
            text += ';';
        }
    }
    return WriteEscapedElement(indent, name, text);
}

bool CProfileWriter::WriteNumber(int indent, std::string_view name, long long value)
{
    // Twenty-four bytes hold any long long in decimal, including the sign of the most negative
    // value.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return WriteElement(indent, name, std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

bool CProfileWriter::WriteFlag(int indent, std::string_view name, bool value)
{
    // Flags are always written as "Y" or "N".
    return WriteElement(indent, name, YesNo(value));
}

void CProfileWriter::WriteProfile(const ProfileTargets& targets)
{
    WriteStartTag(0, "profile");
    // The version text is fixed and does not depend on the targets.
    WriteElement(1, "version", "1.00");
    WriteSettings(1, targets.output);
    WritePageSetup(1);
    // When the targets give no level array or address block list, the program-wide ones are
    // written instead.
    const CLevelArray& levels = targets.levels ? *targets.levels : GetLevelArray();
    WriteTemplates(1, levels, targets.templateTree);
    WriteAddressBlocks(1, targets.addressBlocks ? *targets.addressBlocks : GetAddressBlockList());
    // Table fields and the element tree are left out entirely when their targets are null.
    if (targets.fields)
        WriteTableFields(1, *targets.fields);
    if (targets.elementTree)
        WriteElementTree(1, *targets.elementTree);
    WriteEndTag(0, "profile");
}

void CProfileWriter::WriteSettings(int indent, const ProfileOutputOptions* output)
{
    const NumberDateSettings numbers = GetNumberDateSettings();
    const CInputSettings& input = GetInputSettings();
    const CGInputDoc& print = GetInputDoc();
    const int depth = indent + 1;
    WriteStartTag(indent, "settings");
    WriteElement(depth, "date_pattern", numbers.datePattern);
    WriteNumber(depth, "first_year_of_century", numbers.startYearOffset);
    // The decimal character is written as a one-character string.
    WriteElement(depth, "decimal_char", std::string(1, numbers.decimal));
    WriteNumber(depth, "leading_chars", input.leadingCharacters);
    WriteFlag(depth, "ignore_form_feeds", input.ignoreFormFeeds);
    WriteFlag(depth, "ignore_ctrl_chars", input.ignoreLowAscii);
    WriteFlag(depth, "input_ascii", input.oemInput);
    WriteFlag(depth, "suppress_zeroes", print.suppressZeroes);
    WriteElement(depth, "null_value_string", print.nullValueText);
    // Each output option group is written only when its path or text is non-empty, so a flag never
    // appears without the value it controls.
    if (output) {
        if (!output->validationFile.empty()) {
            WriteFlag(depth, "validate", output->validate);
            WritePathElement(depth, "validation_file", output->validationFile);
        }
        if (!output->stylesheet.empty()) {
            WriteFlag(depth, "include_stylesheet", output->includeStylesheet);
            WritePathElement(depth, "stylesheet", output->stylesheet);
            WriteElement(depth, "stylesheet_type", output->GetStylesheetType());
        }
        if (!output->processingInstructions.empty()) {
            WriteFlag(depth, "include_pi", output->includeProcessingInstructions);
            WriteElement(depth, "pi_text", output->processingInstructions);
        }
    }
    // This flag comes after any output options, so the order of the elements inside settings
    // depends on which output groups were written.
    WriteFlag(depth, "case_sensitive_traps", input.caseSensitiveTraps);
    WriteEndTag(indent, "settings");
}

void CProfileWriter::WritePageSetup(int indent)
{
    const CInputSettings& input = GetInputSettings();
    WriteStartTag(indent, "page_setup");
    WriteNumber(indent + 1, "max_page_lines", input.pageBreakLine);
    // This element stores the difference between the two settings, not holePageLines itself: with
    // pageBreakLine 66 and holePageLines 6, the value written is 60.
    WriteNumber(indent + 1, "hole_page_lines", input.pageBreakLine - input.holePageLines);
    WriteEndTag(indent, "page_setup");
}

void CProfileWriter::WriteTemplates(int indent, const CLevelArray& levels, const ITemplateTree* tree)
{
    // Without a tree, every level is offered in number order, from 0 to kLevelCount - 1.
    if (!tree) {
        for (int level = 0; level < kLevelCount; ++level)
            WriteTemplate(indent, levels, level);
        return;
    }
    // Depth first from the root item; siblings of the root are not visited.
    // The walk is bounded so that a damaged tree cannot loop for ever, and
    // writes each template once.
    struct Walk {
        const ITemplateTree& tree;
        CProfileWriter& writer;
        const CLevelArray& levels;
        int indent;
        // One entry per level, marking a template already written, so that a level appearing twice
        // in the tree is written only once.
        std::array<bool, kLevelCount> written{};
        // This is decremented on every visit, and the loops stop once it drops below zero.
        int budget = 100000;
        void visit(TreeItem item, int depth)
        {
            if (item == kNoTreeItem || --budget < 0 || depth > 1000)
                return;
            const int level = tree.GetItemData(item);
            // Item data outside the valid level range is ignored rather than used as an index.
            if (IsValidLevel(level) && !written[static_cast<std::size_t>(level)]) {
                written[static_cast<std::size_t>(level)] = true;
                writer.WriteTemplate(indent, levels, level);
            }
            // The budget test here stops the walk over siblings as soon as it runs out deep inside
            // the recursion.
            for (TreeItem child = tree.GetChildItem(item); child != kNoTreeItem && budget >= 0;
                 child = tree.GetNextSiblingItem(child))
                visit(child, depth + 1);
        }
    } walk{*tree, *this, levels, indent};
    walk.visit(tree->GetRootItem(), 0);
    // A template the tree does not show yet (a new one still in the trap bar)
    // is not lost: it follows in number order.
    for (int level = 0; level < kLevelCount; ++level)
        if (!walk.written[static_cast<std::size_t>(level)])
            WriteTemplate(indent, levels, level);
}

void CProfileWriter::WriteTemplate(int indent, const CLevelArray& levels, int level)
{
    const PlLevel& record = levels[level];
    // A template with no lines writes nothing at all, not even an empty template element.
    if (record.GetNoOfLines() <= 0)
        return;
    const int depth = indent + 1;
    WriteStartTag(indent, "template");
    WriteNumber(depth, "number", level);
    WriteElement(depth, "mask", record.GetMask());
    WriteNumber(depth, "no_of_lines", record.GetNoOfLines());
    WriteStartTag(depth, "sample");
    // One line element is written per sample line, so their count always matches no_of_lines.
    for (int line = 0; line < record.GetNoOfLines(); ++line)
        WriteElement(depth + 1, "line", record.GetSampleLine(line));
    WriteEndTag(depth, "sample");
    WriteNumber(depth, "trap_line", record.GetTrapLine());
    if (record.IsPostal()) {
        WriteStartTag(depth, "zip");
        WriteElement(depth + 1, "is_zip", "Y");
        WriteNumber(depth + 1, "start", record.GetPostalStart());
        WriteNumber(depth + 1, "length", record.GetPostalLength());
        WriteEndTag(depth, "zip");
    }
    WriteElement(depth, "name", record.GetName());
    // A negative parent is written as an empty element rather than as a number.
    if (record.GetParent() >= 0)
        WriteNumber(depth, "parent", record.GetParent());
    else
        WriteElement(depth, "parent", "");
    WriteElement(depth, "direction", record.GetDirectionName());
    WriteElement(depth, "relationship", record.GetRelationshipName());
    if (record.IsFloating())
        WriteElement(depth, "is_float", "Y");
    // The filter flag is written only together with a non-empty expression.
    if (!record.GetCriteria().GetExpression().empty()) {
        WriteFlag(depth, "is_filter_on", record.IsFilterOn());
        WriteElement(depth, "filter", record.GetCriteria().GetExpression());
    }
    // This and is_float are written only when true; there is never an "N" form.
    if (record.GetSuppressRepeatedRows())
        WriteElement(depth, "suppress_repeated_rows", "Y");
    WriteEndTag(indent, "template");
}

void CProfileWriter::WriteTableFields(int indent, const CReportDB& fields)
{
    // Report fields first, then calculated ones, each in the table's order.
    for (const bool calculated : {false, true}) {
        for (int i = 0; i < fields.GetFieldCount(); ++i) {
            const CTableField* field = fields.GetField(i);
            if (!field->IsDisplayed() || field->IsCalculated() != calculated)
                continue;
            // A field that is neither calculated nor real is skipped.
            if (!calculated && !field->IsReal())
                continue;
            // A displayed field with no matching display field is skipped silently.
            if (const CDisplayField* display = fields.FindDisplayFieldFor(field))
                WriteTableField(indent, *display);
        }
    }
}

void CProfileWriter::WriteTableField(int indent, const CDisplayField& display)
{
    const CTableField& field = *display.GetField();
    const int depth = indent + 1;
    // A memo field is written with type letter 'C' plus a separate memo element set to "M".
    const bool memo = field.GetType() == kFieldMemo;
    const auto* real = field.IsReal() ? static_cast<const CRealField*>(&field) : nullptr;

    WriteStartTag(indent, "table_field");
    WriteElement(depth, "name", field.GetName());
    // A memo's size is the real field's width, or the field length when the field is not real;
    // every other type uses the length the reader would give it.
    WriteNumber(depth, "size", memo ? (real ? real->GetWidth() : field.GetLength()) : LengthAsRead(display));
    if (field.GetDecimals() > 0)
        WriteNumber(depth, "decimal", field.GetDecimals());
    // Calculated fields are written with class 2 and all others with class 1.
    WriteNumber(depth, "class", field.IsCalculated() ? 2 : 1);
    WriteElement(depth, "type", std::string(1, memo ? 'C' : field.GetTypeLetter()));
    WriteNumber(depth, "display_length", display.GetDisplayWidth());
    if (memo)
        WriteElement(depth, "memo", "M");

    // The field's kind decides which subclass the static casts assume: calculated fields are
    // treated as CCalcField, and lookup or address kinds as their own types.
    if (field.IsCalculated()) {
        const auto& calc = static_cast<const CCalcField&>(field);
        WriteNumber(depth, "level", calc.GetLevel());
        if (display.IsHidden())
            WriteElement(depth, "hide", "Y");
        WriteNumber(depth, "sequence", display.GetColumn());
        if (calc.GetCalcKind() == kCalcLookup) {
            const auto& lookup = static_cast<const CLookupField&>(calc);
            const int inner = depth + 1;
            WriteStartTag(depth, "lookup_field");
            WriteElement(inner, "input_field", lookup.GetInputFieldName());
            if (!lookup.GetDefaultText().empty())
                WriteElement(inner, "default_value", lookup.GetDefaultText());
            if (lookup.IsCaseSensitive())
                WriteElement(inner, "case_sensitive", "Y");
            WriteNumber(inner, "match_behavior", lookup.GetMatchBehavior());
            WriteNumber(inner, "input_not_found_behavior", lookup.GetNotFoundBehavior());
            if (lookup.GetNullAsNotFound())
                WriteElement(inner, "treat_null_as_not_found", "Y");
            const auto& inputs = lookup.GetInputTexts();
            const auto& outputs = lookup.GetOutputTexts();
            if (!inputs.empty()) {
                WriteStartTag(inner, "lookup_table");
                // One iv/ov pair is written per input row; a row with no matching output text gets
                // an empty ov.
                for (size_t row = 0; row < inputs.size(); ++row) {
                    WriteElement(inner + 1, "iv", inputs[row]);
                    WriteElement(inner + 1, "ov", row < outputs.size() ? outputs[row] : std::string());
                }
                WriteEndTag(inner, "lookup_table");
            }
            WriteEndTag(depth, "lookup_field");
        } else if (calc.GetCalcKind() == kCalcAddress) {
            const auto& address = static_cast<const CAddressField&>(calc);
            WriteStartTag(depth, "address_field");
            WriteElement(depth + 1, "block_name", address.GetBlockName());
            WriteNumber(depth + 1, "output_field_index", address.GetOutputIndex());
            WriteEndTag(depth, "address_field");
        } else {
            WriteElement(depth, "expression", calc.GetExpression());
        }
    } else if (real) {
        WriteStartTag(depth, "input");
        WriteNumber(depth + 1, "length", real->GetWidth());
        WriteNumber(depth + 1, "level", real->GetLevel());
        WriteNumber(depth + 1, "line", real->GetLine());
        WriteNumber(depth + 1, "offset", real->GetOffset());
        WriteEndTag(depth, "input");
        WriteFlag(depth, "ditto", real->GetDitto());
        const int formatType = display.GetFormatType();
        WriteNumber(depth, "format_type",
                    formatType > GetDefaultFormatType(static_cast<short>(field.GetType()), 4) ? 0 : formatType);
        if (display.IsHidden())
            WriteElement(depth, "hide", "Y");
        WriteNumber(depth, "sequence", display.GetColumn());
        // Variable rules and the float block are written only when the real field has them.
        if (const CVariableInfo* rules = real->GetVariableInfo()) {
            WriteStartTag(depth, "variable_info");
            WriteNumber(depth + 1, "start_type", rules->GetStartType());
            WriteElement(depth + 1, "start_string", rules->GetStartString());
            WriteNumber(depth + 1, "stop_type", rules->GetStopType());
            WriteNumber(depth + 1, "stop_number", rules->GetStopNumber());
            WriteEndTag(depth, "variable_info");
        }
        if (real->IsFloating()) {
            WriteStartTag(depth, "float");
            WriteElement(depth + 1, "is_float", "Y");
            WriteNumber(depth + 1, "anchor", real->GetFloatAnchor());
            WriteNumber(depth + 1, "offset", real->GetFloatOffset());
            WriteEndTag(depth, "float");
        }
    }
    WriteEndTag(indent, "table_field");
}

void CProfileWriter::WriteAddressBlocks(int indent, const CAddressBlockList& blocks)
{
    // Each block's input field names are written in list order, and an empty list writes nothing.
    for (int i = 0; i < blocks.GetCount(); ++i) {
        const CAddressBlock& block = *blocks.GetAt(i);
        WriteStartTag(indent, "address_block");
        WriteElement(indent + 1, "name", block.GetName());
        WriteNumber(indent + 1, "postal_code_format", block.GetFormatFlags());
        WriteNumber(indent + 1, "level", block.GetLevel());
        for (const std::string& input : block.GetInputFieldNames())
            WriteElement(indent + 1, "input_field", input);
        WriteEndTag(indent, "address_block");
    }
}

void CProfileWriter::WriteElementTree(int indent, const CElementTree& tree)
{
    const CElementTreeItem* root = tree.GetRootItem();
    // A tree with no root writes nothing, not even an empty element_tree element.
    if (!root)
        return;
    WriteStartTag(indent, "element_tree");
    WriteElementNode(indent + 1, *root);
    WriteEndTag(indent, "element_tree");
}

void CProfileWriter::WriteElementNode(int indent, const CElementTreeItem& item)
{
    // Iterative, so that a deep tree cannot exhaust the stack: each entry is
    // an item to open or, with `close`, one whose end tag is due.
    struct Step {
        const CElementTreeItem* item;
        int indent;
        bool close;
    };
    // The stack starts with the item passed in, which is opened first at the given indent.
    std::vector<Step> steps{{&item, indent, false}};
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        if (step.close) {
            WriteEndTag(step.indent, "element_node");
            continue;
        }
        const CElementNode& node = step.item->GetNode();
        const int depth = step.indent + 1;
        WriteStartTag(step.indent, "element_node");
        WriteElement(depth, "name", node.GetName());
        // The trigger block is left out when the mode is kTriggerOnce; a level is added only for
        // per-template and per-key-value modes, and key fields only for per-key-value mode.
        if (node.GetTriggerMode() != kTriggerOnce) {
            WriteStartTag(depth, "trigger");
            WriteNumber(depth + 1, "type", node.GetTriggerMode());
            if (node.GetTriggerMode() == kTriggerPerTemplate || node.GetTriggerMode() == kTriggerPerKeyValue)
                WriteNumber(depth + 1, "level", node.GetTriggerLevel());
            if (node.GetTriggerMode() == kTriggerPerKeyValue)
                for (const std::string& key : node.GetKeyFields())
                    WriteElement(depth + 1, "key_field", key);
            WriteEndTag(depth, "trigger");
        }
        for (const auto& datum : node.GetDatums()) {
            WriteStartTag(depth, "datum");
            WriteElement(depth + 1, "name", datum->GetName());
            // A text datum is written as "e", an attribute as "a", and anything else as an empty
            // type.
            WriteElement(depth + 1, "type", datum->IsText() ? "e" : datum->IsAttribute() ? "a" : "");
            // A negative level marks a static datum, whose value is written only when non-empty;
            // otherwise the level and field name are written.
            if (datum->GetLevel() < 0) {
                if (!datum->GetStaticValue().empty())
                    WriteElement(depth + 1, "static_value", datum->GetStaticValue());
            } else {
                WriteNumber(depth + 1, "level", datum->GetLevel());
                WriteElement(depth + 1, "field_name", datum->GetFieldName());
            }
            if (!datum->GetDatatype().empty())
                WriteElement(depth + 1, "datatype", datum->GetDatatype());
            if (datum->GetSuppressIfEmpty())
                WriteElement(depth + 1, "suppress_if_empty", "Y");
            WriteEndTag(depth, "datum");
        }
        // The close step is pushed before the children, so it pops only after all of them: for a
        // root with children X and Y, the order is root, X and its subtree, Y and its subtree,
        // then root's end tag.
        steps.push_back({step.item, step.indent, true});
        const auto& children = step.item->GetChildren();
        // Children are pushed in reverse so that the first child is popped, and written, first.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            steps.push_back({child->get(), depth, false});
    }
}

} // namespace tarnwick
