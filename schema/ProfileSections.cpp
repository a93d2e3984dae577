// The sections of a profile, read into the fresh mapping. Every value that
// indexes or sizes something is checked against its range here, and every
// name against the rules of its kind, so that a damaged profile stops with a
// message instead of reaching the engine.

#include "schema/ProfileReader.h"

#include "core/Formatter.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "core/WorkFiles.h"
#include "core/XmlText.h"
#include "core/FieldNames.h"
#include "engine/AddressField.h"
#include "engine/DisplayField.h"
#include "engine/FieldReferences.h"
#include "engine/FormulaField.h"
#include "engine/LookupField.h"
#include "engine/VariableInfo.h"
#include "schema/DtdParser.h"
#include "schema/ProfileMapping.h"

#include <algorithm>
#include <limits>

namespace tarnwick {

namespace {

// Message ids that the section readers report through Fail and SetError.
constexpr int kInvalidValue = 4053;
constexpr int kInvalidFieldName = 4044;
constexpr int kInvalidFieldType = 4045;
constexpr int kDuplicateName = 1207;
constexpr int kIllegalNameCharacter = 1292;
constexpr int kTemplateNameInUse = 1284;
constexpr int kInvalidElementName = 1410;
constexpr int kInvalidAttributeName = 1411;
constexpr int kInvalidProcessingInstructions = 1454;
constexpr int kTooManyFields = 1234;
constexpr int kRecordTooLong = 1281;
constexpr int kInternalFieldCount = 1303;
constexpr int kInternalRecordLength = 1304;

constexpr int kMaxDecimals = 15;
constexpr int kMaxDisplayWidth = kMaxUserRecordBytes;
constexpr int kMaxTextValue = 32767;   // start strings and sample lines
// Largest postal code format value: twelve flag bits.
constexpr int kMaxPostalFormatFlags = 0xFFF;

// "C integer" reading: blanks, a sign and the leading digits; 0 without
// digits. False when the digits overflow.
bool ReadInteger(std::string_view text, long long& out)
{
    // Example: "  -42abc" gives -42 and true; "abc" gives 0 and true, so an empty or non-numeric
    // value reads as zero and passes any range that includes 0.
    size_t i = 0;
    while (i < text.size() && cp1252::isSpace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Stops before value * 10 + digit would exceed the largest int, so the result always fits
        // an int; "2147483648" returns false.
        if (value > (std::numeric_limits<int>::max() - (text[i] - '0')) / 10)
            return false;
        value = value * 10 + (text[i] - '0');
    }
    out = negative ? -value : value;
    return true;
}

// A flag is set only by a leading capital Y; "y", " Y" and an empty value all count as unset.
bool IsFlagSet(const ProfileValue& value) { return !value.text.empty() && value.text.front() == 'Y'; }

// Like IsFlagSet, but blanks before the Y are allowed.
bool IsTrimmedFlagSet(const ProfileValue& value)
{
    const std::string_view trimmed = TrimWhitespace(value.text);
    return !trimmed.empty() && trimmed.front() == 'Y';
}

// The children of the element whose start tag was just read. Next() stops at
// each child's start tag in turn, passing by empty tags and the end tags of
// other names; it is false at the element's own end tag (Ended() tells that
// case), at the end of the input and after an error. The names must outlive
// the walk and must not be the reader's own tag name.
class ChildTags {
public:
    ChildTags(CProfileReader& reader, std::string_view name) : ChildTags(reader, name, name) {}
    // An element that may close under either of two names.
    ChildTags(CProfileReader& reader, std::string_view name, std::string_view otherName)
        : m_reader(reader), m_name(name), m_otherName(otherName)
    {
    }

    bool Next()
    {
        // When NextTag fails, the loop ends with m_ended still false, which callers read as an
        // element cut short.
        while (!m_ended && m_reader.NextTag()) {
            if (m_reader.TagKind() == kTagStart)
                return true;
            // Only the element's own end tag ends the walk. Callers must consume each child fully
            // (ReadText, SkipElement or a nested walk), or a child's content would be met here.
            if (m_reader.TagKind() == kTagEnd && (m_reader.TagName() == m_name || m_reader.TagName() == m_otherName))
                m_ended = true;
        }
        return false;
    }
    bool Ended() const { return m_ended; }

private:
    CProfileReader& m_reader;
    std::string_view m_name;
    std::string_view m_otherName;
    bool m_ended = false;
};

} // namespace

// ---- Helpers ----

bool CProfileReader::Fail(int id, const ProfileValue& value)
{
    // Reports the error at the value's start tag and returns false, so checks can end with return
    // Fail(...).
    SetError(id, value.text, value.position);
    return false;
}

bool CProfileReader::CheckNumber(const ProfileValue& value, long long low, long long high, long long& out)
{
    long long number = 0;
    // Values go through ReadInteger, so text with no digits reads as 0 and is accepted whenever 0
    // lies in the range.
    if (!ReadInteger(value.text, number) || number < low || number > high)
        return Fail(kInvalidValue, value);
    out = number;
    return true;
}

bool CProfileReader::ReadContainer(std::string_view name, std::initializer_list<Known> table)
{
    bool stop = false;
    ChildTags children(*this, name);
    // The tag name is copied: SkipElement calls NextTag, which overwrites m_tagName, and a view of
    // it would change under the comparison.
    while (!stop && children.Next())
        ReadKnownOrSkip(std::string(m_tagName), table, stop);
    // True only when the container's end tag was reached; a failed leaf sets stop, ends the loop
    // earlier and makes this false.
    return children.Ended();
}

void CProfileReader::ReadLists(std::string_view name, std::initializer_list<Listed> table)
{
    ChildTags children(*this, name);
    while (children.Next()) {
        // Copied for the same reason as in ReadContainer.
        const std::string tag = m_tagName;
        const auto listed =
            std::find_if(table.begin(), table.end(), [&tag](const Listed& entry) { return entry.name == tag; });
        if (listed == table.end()) {
            SkipElement(tag);
            continue;
        }
        // A failed leaf ends the lists; the caller reads the outcome from HasError.
        if (!ReadText(tag))
            return;
        listed->target->push_back(m_text);
    }
}

// ---- The profile ----

bool CProfileReader::ReadProfile(ProfileMapping& mapping)
{
    // Both counters are per profile: template sequence numbers and default field columns count
    // from 1 again on each read.
    m_tableFieldCount = 0;
    m_templateCount = 0;
    ChildTags children(*this, "profile");
    while (children.Next()) {
        const std::string tag = m_tagName;
        if (tag == "version") {
            if (ReadText(tag))
                m_version = m_text;
        } else if (tag == "level" || tag == "template") {
            ReadTemplate(mapping);
        } else if (tag == "address_block") {
            ReadAddressBlock(mapping);
        } else if (tag == "table_field") {
            ReadTableField(mapping);
        } else if (tag == "page_setup") {
            ReadPageSetup(mapping);
        } else if (tag == "settings") {
            ReadSettings(mapping);
        } else if (tag == "element_tree") {
            ReadElementTree(mapping);
        } else {
            // Sections of unknown names are skipped whole, so a profile with extra sections still
            // loads.
            SkipElement(tag);
        }
        // Section readers may also return false without an error. Only a set error stops here; a
        // section cut short at the end of input ends the walk, and the check below reports it.
        if (HasError())
            return false;
    }
    // A profile cut short (a file truncated by an earlier failed write, say)
    // must not load as if it were whole.
    if (!children.Ended() && !HasError())
        SetError(kDtdSyntaxError, {});
    return !HasError();
}

// ---- Settings ----

bool CProfileReader::ReadSettings(ProfileMapping& mapping)
{
    // ignored only consumes default_date_format; its value is never used.
    ProfileValue datePattern, firstYear, decimal, leading, formFeeds, ctrlChars, ascii, suppress, nullText, validate,
        validationFile, includeStylesheet, stylesheet, stylesheetType, includePi, piText, caseSensitive, ignored;
    if (!ReadContainer("settings", {{"date_pattern", &datePattern},
                                    {"first_year_of_century", &firstYear},
                                    {"decimal_char", &decimal},
                                    {"leading_chars", &leading},
                                    {"ignore_form_feeds", &formFeeds},
                                    {"ignore_ctrl_chars", &ctrlChars},
                                    {"input_ascii", &ascii},
                                    {"suppress_zeroes", &suppress},
                                    {"null_value_string", &nullText},
                                    {"validate", &validate},
                                    {"validation_file", &validationFile},
                                    {"include_stylesheet", &includeStylesheet},
                                    {"stylesheet", &stylesheet},
                                    {"stylesheet_type", &stylesheetType},
                                    {"include_pi", &includePi},
                                    {"pi_text", &piText},
                                    {"case_sensitive_traps", &caseSensitive},
                                    {"default_date_format", &ignored}}) ||
        HasError())
        return false;

    // The input date pattern holds at most seven characters.
    if (datePattern.text.size() > kMaxDatePatternLength)
        return Fail(kInvalidValue, datePattern);
    long long year = 0;
    // Example: 1950 becomes 50, 50 stays 50, 99 stays 99, while 1850 and 150 fail.
    if (!CheckNumber(firstYear, 0, 1999, year))
        return false;
    // The offset the program keeps (50 means 1950-2049); a year is turned into it.
    if (year >= 1900)
        year -= 1900;
    else if (year >= 100)
        return Fail(kInvalidValue, firstYear);
    // Taken after trimming: an empty value keeps the current decimal character, "," sets it, and
    // ",." fails.
    const std::string_view decimalChar = TrimWhitespace(decimal.text);
    if (decimalChar.size() > 1)
        return Fail(kInvalidValue, decimal);
    long long leadingChars = 0;
    if (!CheckNumber(leading, 0, kMaxLineColumns - 1, leadingChars))
        return false;
    if (!piText.text.empty() && !CParser::CheckProcessingInstructions(piText.text))
        return Fail(kInvalidProcessingInstructions, piText);

    // All checks are done above, so a rejected settings section stores nothing in the mapping.
    mapping.numbers.datePattern = datePattern.text;
    // A year that reads as 0 keeps the live offset, unless the text is exactly "1900", which also
    // gives 0. Example: "" and "0" keep it, while "1900" sets 0.
    if (year != 0 || (firstYear.present && TrimWhitespace(firstYear.text) == "1900"))
        mapping.numbers.startYearOffset = static_cast<int>(year);
    if (!decimalChar.empty())
        mapping.numbers.decimal = decimalChar.front();
    mapping.input.leadingCharacters = static_cast<int>(leadingChars);
    mapping.input.ignoreFormFeeds = IsFlagSet(formFeeds);
    mapping.input.ignoreLowAscii = IsFlagSet(ctrlChars);
    mapping.input.oemInput = IsFlagSet(ascii);
    mapping.input.caseSensitiveTraps = IsFlagSet(caseSensitive);
    mapping.suppressZeroes = IsFlagSet(suppress);
    mapping.nullValueText = nullText.text;
    // Each output option is set only when its file or text is non-empty; otherwise the options
    // copied from the live ones stay, their flag included.
    if (!validationFile.text.empty()) {
        mapping.output.validationFile = ProfilePathOf(validationFile);
        mapping.output.validate = IsFlagSet(validate);
    }
    if (!stylesheet.text.empty()) {
        mapping.output.SetStylesheet(ProfilePathOf(stylesheet), stylesheetType.text);
        mapping.output.includeStylesheet = IsFlagSet(includeStylesheet);
    }
    if (!piText.text.empty()) {
        mapping.output.processingInstructions = piText.text;
        mapping.output.includeProcessingInstructions = IsFlagSet(includePi);
    }
    return true;
}

bool CProfileReader::ReadPageSetup(ProfileMapping& mapping)
{
    ProfileValue maxLines, holeLines;
    if (!ReadContainer("page_setup", {{"max_page_lines", &maxLines}, {"hole_page_lines", &holeLines}}) ||
        HasError())
        return false;
    long long m = 0, h = 0;
    // A missing or out-of-range max_page_lines leaves both page values as they are; a bad
    // hole_page_lines only falls back to 0.
    if (!ReadInteger(maxLines.text, m) || m < 0 || m > 256)
        return true;   // both values are ignored
    // The hole must leave at least ten lines: with m = 66, h may be 0 to 56, and h = 60 becomes 0.
    if (!ReadInteger(holeLines.text, h) || h < 0 || h > m - 10)
        h = 0;
    mapping.input.pageBreakLine = static_cast<int>(m);
    // Stored as the lines left after the hole: m = 66 and h = 6 give 60.
    mapping.input.holePageLines = static_cast<int>(m - h);
    return true;
}

// ---- Templates ----

bool CProfileReader::ReadTemplate(ProfileMapping& mapping)
{
    ProfileValue number, mask, lines, trapLine, name, parent, direction, relationship, isFloat, filterOn, filter,
        suppressRepeated, isZip, zipStart, zipLength, sampleTag;
    // Defaults for leaves a profile may omit: the three flags read as No, and the zip start and
    // length as 0.
    isZip.text = isFloat.text = suppressRepeated.text = "N";
    zipStart.text = zipLength.text = "0";
    std::vector<std::string> samples;
    bool stop = false;
    // Older profiles spell a template "level".
    ChildTags children(*this, "template", "level");
    // stop is set when a known leaf could not be read; Ended then stays false and the template is
    // rejected below.
    while (!stop && children.Next()) {
        const std::string tag = m_tagName;
        if (tag == "sample") {
            // The sample tag's position is kept for errors about the samples as a whole.
            sampleTag.present = true;
            sampleTag.position = m_tagPosition;
            ReadLists(tag, {{"line", &samples}});
        } else if (tag == "zip") {
            ReadContainer("zip", {{"is_zip", &isZip}, {"start", &zipStart}, {"length", &zipLength}});
        } else {
            ReadKnownOrSkip(tag,
                            {{"number", &number},
                             {"mask", &mask},
                             {"no_of_lines", &lines},
                             {"trap_line", &trapLine},
                             {"name", &name},
                             {"parent", &parent},
                             {"direction", &direction},
                             {"relationship", &relationship},
                             {"is_float", &isFloat},
                             {"is_filter_on", &filterOn},
                             {"filter", &filter},
                             {"suppress_repeated_rows", &suppressRepeated}},
                            stop);
        }
        if (HasError())
            return false;
    }
    if (!children.Ended() || HasError())
        return false;

    // Counted before any check; the count becomes this template's sequence number.
    ++m_templateCount;
    long long index = 0, lineCount = 0, trap = 0, start = 0, length = 0;
    // The zip length's upper bound depends on the start, so the span ends within a line: start 100
    // leaves at most kMaxLineColumns - 100.
    if (!CheckNumber(number, 0, kLevelCount - 1, index) || !CheckNumber(lines, 0, kMaxRecordLines, lineCount) ||
        !CheckNumber(trapLine, 0, kMaxTrapLine, trap) || !CheckNumber(zipStart, 0, kMaxLineColumns - 1, start) ||
        !CheckNumber(zipLength, 0, kMaxLineColumns - start, length))
        return false;
    // The trap line lies within the record's lines: with 3 lines, traps 0 to 2 pass. With 0 lines,
    // the trap line is not compared.
    if (lineCount > 0 && trap >= lineCount)
        return Fail(kInvalidValue, trapLine);
    if (mask.text.size() > static_cast<size_t>(kMaxMaskColumns))
        return Fail(kInvalidValue, mask);
    // More sample lines than record lines is an error; fewer are padded with empty lines by the
    // resize below.
    if (samples.size() > static_cast<size_t>(lineCount))
        return Fail(kInvalidValue, sampleTag);
    for (const std::string& sample : samples)
        if (sample.size() > static_cast<size_t>(kMaxTextValue))
            return Fail(kInvalidValue, sampleTag);
    // The slot is chosen by the template number.
    PlLevel& record = mapping.levels[static_cast<int>(index)];
    // Each template number once: a second definition would silently replace the first.
    if (record.IsVisible())
        return Fail(kInvalidValue, number);
    // Names are compared without regard to case against every other used template; an empty name
    // skips the check.
    if (!name.text.empty()) {
        if (!IsValidTableName(name.text))
            return Fail(kIllegalNameCharacter, name);
        for (int other = 0; other < kLevelCount; ++other)
            if (other != index && mapping.levels[other].IsUsed() &&
                cp1252::equalsNoCase(mapping.levels[other].GetName(), name.text))
                return Fail(kTemplateNameInUse, name);
    }
    long long parentLevel = -1;
    // An empty parent leaves -1; a given parent must be a valid template number.
    if (!TrimWhitespace(parent.text).empty() && !CheckNumber(parent, 0, kLevelCount - 1, parentLevel))
        return false;

    samples.resize(static_cast<size_t>(lineCount));
    // Marking the slot visible is what the duplicate check above tests when a later template names
    // the same number.
    record.SetVisible(true);
    record.SetDefinition(static_cast<int>(index), name.text, mask.text, static_cast<int>(lineCount), samples,
                         static_cast<int>(trap), IsTrimmedFlagSet(isZip), static_cast<int>(start),
                         static_cast<int>(length));
    record.SetSequence(m_templateCount);
    // A parent that leads back to this template, at any distance, would make
    // every walk up the parents endless.
    if (!record.SetParent(static_cast<int>(parentLevel)))
        return Fail(kInvalidValue, parent);
    record.SetDirectionName(direction.text);
    record.SetRelationshipName(relationship.text);
    // The profile can only turn floating on; an unset flag leaves the record as it is.
    if (IsFlagSet(isFloat))
        record.SetFloating(true);
    record.SetFilterOn(IsFlagSet(filterOn));
    // A new filter gets a fresh criteria object under a new GUID name. ApplyFilterChange receives
    // the old criteria only when its filter field is already in the table, otherwise null.
    if (!filter.text.empty()) {
        const CCriteriaObject old = record.GetCriteria();
        CCriteriaObject fresh;
        fresh.SetExpression(filter.text);
        fresh.SetName(NewGuidName());
        const bool hasField = !old.GetName().empty() && mapping.fields.FindField(old.GetFilterFieldName());
        mapping.fields.ApplyFilterChange(hasField ? &old : nullptr, &fresh);
        record.GetCriteria() = fresh;
    }
    record.SetSuppressRepeatedRows(IsFlagSet(suppressRepeated));
    return true;
}

// ---- Address blocks ----

bool CProfileReader::ReadAddressBlock(ProfileMapping& mapping)
{
    ProfileValue name, formats, level, inputTag;
    std::vector<std::string> inputs;
    bool stop = false;
    ChildTags children(*this, "address_block");
    while (!stop && children.Next()) {
        const std::string tag = m_tagName;
        if (tag == "input_field") {
            inputTag.present = true;
            inputTag.position = m_tagPosition;
            // Breaking out leaves Ended false, so the check below ends the block without adding
            // it.
            if (!ReadText(tag))
                break;
            inputs.push_back(m_text);
        } else {
            ReadKnownOrSkip(tag, {{"name", &name}, {"postal_code_format", &formats}, {"level", &level}}, stop);
        }
    }
    // A block cut short, failed or without a name is not added. The result is false only when an
    // error is set, so a nameless block is dropped without a message.
    if (!children.Ended() || HasError() || name.text.empty())
        return !HasError();
    if (inputs.size() > static_cast<size_t>(kAddressInputCount))
        return Fail(kInvalidValue, inputTag);
    // Empty input names pass; any other must be a valid table name.
    for (const std::string& input : inputs)
        if (!input.empty() && !IsValidTableName(input))
            return Fail(kInvalidFieldName, inputTag);
    // Names must be unique among the blocks read so far.
    if (mapping.blocks.FindByName(name.text))
        return Fail(kDuplicateName, name);
    long long flags = 0, blockLevel = -1;
    if (!CheckNumber(formats, 0, kMaxPostalFormatFlags, flags))
        return false;
    // An empty level leaves -1; a given level may be -1 or any template number.
    if (!TrimWhitespace(level.text).empty() && !CheckNumber(level, -1, kLevelCount - 1, blockLevel))
        return false;
    auto block = std::make_unique<CAddressBlock>();
    block->SetName(name.text);
    block->SetFormatFlags(static_cast<int>(flags));
    block->SetLevel(static_cast<int>(blockLevel));
    block->SetInputFieldNames(inputs);
    // The list takes ownership of the block.
    mapping.blocks.Add(std::move(block));
    return true;
}

// ---- Table fields ----

bool CProfileReader::ReadTableField(ProfileMapping& mapping)
{
    ProfileValue name, size, decimal, fieldClass, displayLength, type, memo, expression, level, ditto, formatType,
        hide, sequence, inputLength, line, offset, startType, startString, stopType, stopNumber;
    // Defaults for omitted leaves: not memo, not hidden, no decimals.
    memo.text = hide.text = "N";
    decimal.text = "0";
    // Each optional sub-definition is noted by the presence of its tag and decides the kind of
    // field built below.
    bool variable = false;
    // Lookup and address definitions.
    bool isLookup = false, isAddress = false;
    ProfileValue lookupTag, inputField, defaultValue, caseSensitive, matchBehavior, notFound, nullAsNotFound,
        blockName, outputIndex;
    std::vector<std::string> inputValues, outputValues;

    bool stop = false;
    ChildTags children(*this, "table_field");
    while (!stop && children.Next()) {
        const std::string tag = m_tagName;
        if (tag == "input") {
            ReadContainer(tag, {{"length", &inputLength}, {"level", &level}, {"offset", &offset}, {"line", &line}});
        } else if (tag == "float") {
            // Floating positions are worked out again after loading.
            SkipElement(tag);
        } else if (tag == "variable_info") {
            variable = true;
            ReadContainer(tag, {{"start_type", &startType},
                                {"start_string", &startString},
                                {"stop_type", &stopType},
                                {"stop_number", &stopNumber}});
        } else if (tag == "lookup_field") {
            isLookup = true;
            lookupTag.position = m_tagPosition;
            // A repeated lookup_field starts its table afresh, so the last one counts.
            inputValues.clear();
            outputValues.clear();
            // inner plays stop's role for the lookup's own leaves.
            bool inner = false;
            ChildTags lookupChildren(*this, tag);
            while (!inner && lookupChildren.Next()) {
                const std::string child = m_tagName;
                if (child == "lookup_table") {
                    ReadLists(child, {{"iv", &inputValues}, {"ov", &outputValues}});
                } else {
                    ReadKnownOrSkip(child,
                                    {{"input_field", &inputField},
                                     {"default_value", &defaultValue},
                                     {"case_sensitive", &caseSensitive},
                                     {"match_behavior", &matchBehavior},
                                     {"input_not_found_behavior", &notFound},
                                     {"treat_null_as_not_found", &nullAsNotFound}},
                                    inner);
                }
                // Only a set error ends the lookup walk early; the outer loop then returns false.
                if (HasError())
                    break;
            }
        } else if (tag == "address_field") {
            isAddress = true;
            ReadContainer(tag, {{"block_name", &blockName}, {"output_field_index", &outputIndex}});
        } else {
            ReadKnownOrSkip(tag,
                            {{"name", &name},
                             {"size", &size},
                             {"decimal", &decimal},
                             {"class", &fieldClass},
                             {"display_length", &displayLength},
                             {"type", &type},
                             {"memo", &memo},
                             {"expression", &expression},
                             {"level", &level},
                             {"ditto", &ditto},
                             {"format_type", &formatType},
                             {"hide", &hide},
                             {"sequence", &sequence}},
                            stop);
        }
        if (HasError())
            return false;
    }
    if (!children.Ended() || HasError())
        return false;

    // The number of fields read so far, used as the column of a field without a sequence.
    ++m_tableFieldCount;
    long long column = 0, length = 0, decimals = 0, width = 0, classCode = 0, format = 0;
    // The sequence must parse without overflow; text with no digits reads as 0.
    if (!ReadInteger(sequence.text, column))
        return Fail(kInvalidValue, sequence);
    // A zero or negative sequence takes the read position: the third field read without one gets
    // column 3.
    if (column < 1)
        column = m_tableFieldCount;
    // A field named like a column of the work tables would break the build.
    if (!IsValidFieldName(name.text, 0) || IsReservedColumnName(name.text))
        return Fail(kInvalidFieldName, name);
    const std::string_view typeText = TrimWhitespace(type.text);
    // The type is its first letter after blanks; a letter that FieldTypeFromLetter maps to 0
    // fails.
    int fieldType = typeText.empty() ? 0 : FieldTypeFromLetter(typeText.front());
    if (fieldType == 0)
        return Fail(kInvalidFieldType, type);
    if (!CheckNumber(size, 0, kMaxFieldLength, length) || !CheckNumber(decimal, 0, kMaxDecimals, decimals) ||
        !CheckNumber(displayLength, 0, kMaxDisplayWidth, width))
        return false;
    if (!ReadInteger(fieldClass.text, classCode))
        return Fail(kInvalidValue, fieldClass);
    // Memo overrides the type letter and sets the length to 10, whatever size said.
    if (memo.text == "M") {
        fieldType = kFieldMemo;
        length = 10;
    }
    // format_type only has to parse here; its range is checked against the column's type after the
    // field is added.
    if (!ReadInteger(formatType.text, format))
        return Fail(kInvalidValue, formatType);

    std::unique_ptr<CTableField> field;
    // Class 2 builds a calculated field: a lookup, an address field or a formula. Any other class
    // builds a field placed in the input by level, line, offset and width.
    if (classCode == 2) {
        // Calculated fields default to kNoLevel; a given level is either a template number or
        // kNoLevel itself, and anything between fails.
        long long calcLevel = kNoLevel;
        if (!TrimWhitespace(level.text).empty()) {
            if (!CheckNumber(level, 0, kNoLevel, calcLevel))
                return false;
            if (calcLevel >= kLevelCount && calcLevel != kNoLevel)
                return Fail(kInvalidValue, level);
        }
        std::unique_ptr<CCalcField> calc;
        if (isLookup) {
            long long match = 0, missing = 0;
            // Each behavior is range-checked from its first constant to its last.
            if (!CheckNumber(matchBehavior, kMatchExact, kMatchPartial, match) ||
                !CheckNumber(notFound, kNotFoundPassThrough, kNotFoundDefault, missing))
                return false;
            // Each input value has its output value, so no row is read past its end.
            if (inputValues.size() != outputValues.size())
                return Fail(kInvalidValue, lookupTag);
            auto lookup = std::make_unique<CLookupField>(name.text, fieldType, static_cast<int>(length),
                                                         static_cast<int>(decimals), true);
            lookup->SetInputFieldName(inputField.text);
            lookup->SetDefaultText(defaultValue.text);
            lookup->SetCaseSensitive(IsFlagSet(caseSensitive));
            lookup->SetMatchBehavior(static_cast<int>(match));
            lookup->SetNotFoundBehavior(static_cast<int>(missing));
            lookup->SetNullAsNotFound(IsFlagSet(nullAsNotFound));
            lookup->SetTable(std::move(inputValues), std::move(outputValues));
            calc = std::move(lookup);
        } else if (isAddress) {
            auto address = std::make_unique<CAddressField>(name.text, fieldType, static_cast<int>(length),
                                                           static_cast<int>(decimals), true);
            // Without an output index the field is linked to no block. With one, a block of that
            // name already read in the profile gets this field as its output at that index; an
            // unknown block name links nothing and raises no error.
            if (!TrimWhitespace(outputIndex.text).empty()) {
                long long index = 0;
                if (!CheckNumber(outputIndex, 0, kAddressOutputCount - 1, index))
                    return false;
                address->SetOutputIndex(static_cast<int>(index));
                if (CAddressBlock* block = mapping.blocks.FindByName(blockName.text)) {
                    address->SetBlockId(block->GetId());
                    block->SetOutputFieldName(static_cast<int>(index), name.text);
                }
            }
            calc = std::move(address);
        } else {
            auto formula = std::make_unique<CFormulaField>(name.text, fieldType, static_cast<int>(length),
                                                           static_cast<int>(decimals), true);
            // The parse context covers the fields read so far; without table services it is null.
            const auto services = GetFieldTableServices();
            const auto context = services ? services->CreateParseContext(mapping.fields) : nullptr;
            // A formula may name a field the profile lists after it: its text
            // stays, to be compiled again once every field is read.
            if (!formula->Compile(expression.text, context.get()))
                formula->Compile(expression.text, nullptr);
            calc = std::move(formula);
        }
        // The level checked above is kept on every kind of calculated field.
        calc->SetLevel(static_cast<int>(calcLevel));
        field = std::move(calc);
    } else {
        // A lookup or address definition belongs to calculated fields only.
        if (isLookup || isAddress)
            return Fail(kInvalidValue, fieldClass);
        long long fieldLevel = 0, fieldLine = 0, fieldOffset = 0, fieldWidth = 0;
        // Each input position value is range-checked on its own first.
        if (!CheckNumber(level, 0, kLevelCount - 1, fieldLevel) ||
            !CheckNumber(line, 0, kMaxRecordLines - 1, fieldLine) ||
            !CheckNumber(offset, 0, kMaxLineColumns - 1, fieldOffset) ||
            !CheckNumber(inputLength, 0, kMaxTemplateWidth, fieldWidth))
            return false;
        // The span must fit a line: offset plus width may equal kMaxLineColumns but not exceed it.
        if (fieldOffset + fieldWidth > kMaxLineColumns)
            return Fail(kInvalidValue, inputLength);
        std::unique_ptr<CVariableInfo> rules;
        if (variable) {
            long long start = 0, stopKind = 0, count = 0;
            // Start and stop kinds are range-checked from their first constant to their last; the
            // stop number may reach kMaxRecordLines.
            if (!CheckNumber(startType, kStartLineNumber, kStartPreviousLine, start) ||
                !CheckNumber(stopType, kStopLines, kStopNone, stopKind) ||
                !CheckNumber(stopNumber, 0, kMaxRecordLines, count))
                return false;
            if (startString.text.size() > static_cast<size_t>(kMaxTextValue))
                return Fail(kInvalidValue, startString);
            rules = std::make_unique<CVariableInfo>();
            rules->SetStartType(static_cast<int>(start));
            // Other start types ignore start_string.
            if (start == kStartPreceding || start == kStartPreviousLine)
                rules->SetStartString(startString.text);
            rules->SetStopType(static_cast<int>(stopKind));
            rules->SetStopNumber(static_cast<int>(count));
        }
        field = std::make_unique<CRealField>(name.text, fieldType, static_cast<int>(length),
                                             static_cast<int>(decimals), true, static_cast<int>(fieldLevel),
                                             static_cast<int>(fieldLine), static_cast<int>(fieldOffset),
                                             static_cast<int>(fieldWidth), nullptr, IsTrimmedFlagSet(ditto),
                                             std::move(rules), false);
    }

    // AddField places the field at the given column with the given display width; a false result
    // is reported as a duplicate name.
    if (!mapping.fields.AddField(field, static_cast<int>(column), static_cast<int>(width), false))
        return Fail(kDuplicateName, name);
    // Date columns always get format 1. Other columns keep the profile's format when it lies from
    // 0 to the default for their type, and otherwise get 0.
    if (CDisplayField* display = mapping.fields.FindDisplayField(name.text)) {
        SetDefaultDisplayWidth(display);
        const short columnType = static_cast<short>(display->GetField()->GetType());
        if (columnType == kFieldDate)
            display->SetFormatType(1);
        else
            display->SetFormatType(format >= 0 && format <= GetDefaultFormatType(columnType, -1) ? static_cast<int>(format)
                                                                                                 : 0);
        if (hide.text == "Y")
            display->SetHidden(true);
    }
    // The table's limits hold for a loaded profile as for an edited one.
    mapping.fields.ComputeLimits();
    const int limits = mapping.fields.CheckLimits(0, 0, 0, 0);
    if (limits & kLimitUserFields)
        return Fail(kTooManyFields, name);
    if (limits & kLimitUserBytes)
        return Fail(kRecordTooLong, name);
    if (limits & kLimitInternalFields)
        return Fail(kInternalFieldCount, name);
    if (limits & kLimitInternalBytes)
        return Fail(kInternalRecordLength, name);
    return true;
}

// ---- The element tree ----

bool CProfileReader::ReadElementTree(ProfileMapping& mapping)
{
    // Without an element tree in the targets, the section is read past and hasElementTree stays
    // false, so Commit leaves any tree alone.
    if (!mapping.readsElementTree)
        return SkipElement("element_tree");
    mapping.hasElementTree = true;
    // Clearing first means a second element_tree section replaces the first.
    mapping.tree.Clear();
    ChildTags children(*this, "element_tree");
    while (children.Next()) {
        if (m_tagName == "element_node") {
            if (!ReadElementNode(mapping.tree, nullptr))
                return false;
        } else {
            // The name is copied for SkipElement, as in ReadContainer.
            SkipElement(std::string(m_tagName));
        }
        if (HasError())
            return false;
    }
    return children.Ended();
}

bool CProfileReader::ReadElementNode(CElementTree& tree, CElementTreeItem* parent, int depth)
{
    // Bounds the recursion: a node at kMaxElementDepth is an error at its start tag.
    if (depth >= kMaxElementDepth) {
        SetError(kInvalidValue, m_tagName, m_tagPosition);
        return false;
    }
    CElementTreeItem* item = nullptr;
    ChildTags children(*this, "element_node");
    while (children.Next()) {
        const std::string tag = m_tagName;
        const std::int64_t position = m_tagPosition;
        if (tag == "name") {
            if (!ReadText(tag))
                return false;
            // Wrapped as a ProfileValue so the name's errors point at its own start tag.
            ProfileValue name{m_text, true, position, {}, false};
            // A second name in the same node is a syntax error.
            if (item)
                return Fail(kDtdSyntaxError, name);
            if (!IsValidQName(name.text))
                return Fail(kInvalidElementName, name);
            item = tree.InsertElement(CElementNode(name.text), parent);
            // A null item from InsertElement ends this node's reading; the result is false only
            // when an error was set.
            if (!item)
                return !HasError();
            continue;
        }
        // What the writer puts after the name cannot stand before it.
        if ((tag == "trigger" || tag == "datum" || tag == "element_node") && !item) {
            SetError(kDtdSyntaxError, tag, position);
            return false;
        }
        if (tag == "trigger") {
            ProfileValue mode, level;
            std::vector<std::string> keys;
            ProfileValue keyTag;
            ChildTags triggerChildren(*this, tag);
            while (triggerChildren.Next()) {
                const std::string child = m_tagName;
                const std::int64_t childPosition = m_tagPosition;
                if (child == "key_field") {
                    if (!ReadText(child))
                        return false;
                    // Each key_field is checked as a table name as soon as it is read; keyTag
                    // keeps the last one.
                    keyTag = {m_text, true, childPosition, {}, false};
                    if (!IsValidTableName(m_text))
                        return Fail(kInvalidFieldName, keyTag);
                    keys.push_back(m_text);
                } else if (child == "type" || child == "level") {
                    if (!ReadText(child))
                        return false;
                    (child == "type" ? mode : level) = {m_text, true, childPosition, {}, false};
                } else {
                    SkipElement(child);
                }
            }
            if (HasError())
                return false;
            long long triggerMode = 0, triggerLevel = -1;
            // The mode must be a trigger mode. A level is required only for per-template and
            // per-key-value triggers and stays -1 otherwise.
            if (!CheckNumber(mode, kTriggerOnce, kTriggerUnmapped, triggerMode))
                return false;
            if ((triggerMode == kTriggerPerTemplate || triggerMode == kTriggerPerKeyValue) &&
                !CheckNumber(level, 0, kLevelCount - 1, triggerLevel))
                return false;
            item->GetNode().SetTrigger(static_cast<int>(triggerMode), static_cast<int>(triggerLevel), keys);
        } else if (tag == "datum") {
            ProfileValue name, kind, level, fieldName, staticValue, datatype, suppress;
            if (!ReadContainer("datum", {{"name", &name},
                                         {"type", &kind},
                                         {"level", &level},
                                         {"field_name", &fieldName},
                                         {"static_value", &staticValue},
                                         {"datatype", &datatype},
                                         {"suppress_if_empty", &suppress}}) ||
                HasError())
                return false;
            // Datum kinds take either the long or the one-letter spelling; any other text gives
            // kDatumNone.
            const int datumKind = kind.text == "attribute" || kind.text == "a" ? kDatumAttribute
                                  : kind.text == "element" || kind.text == "e" ? kDatumText
                                                                               : kDatumNone;
            if (datumKind == kDatumAttribute && !IsValidQName(name.text))
                return Fail(kInvalidAttributeName, name);
            // A datum that is not an attribute may have an empty name; a given one must be a valid
            // element name.
            if (datumKind != kDatumAttribute && !name.text.empty() && !IsValidQName(name.text))
                return Fail(kInvalidElementName, name);
            // One text per element.
            if (datumKind == kDatumText && item->GetNode().HasText())
                return Fail(kInvalidValue, kind);
            CDatum datum(name.text, datumKind);
            // A datum with a level is bound to the named field at that template; one without a
            // level becomes a fixed value holding static_value.
            if (!level.text.empty()) {
                long long datumLevel = 0;
                if (!CheckNumber(level, 0, kLevelCount - 1, datumLevel))
                    return false;
                datum.SetLevel(static_cast<int>(datumLevel));
                datum.SetFieldName(fieldName.text);
            } else {
                datum.SetLevel(kFixedValueLevel);
                datum.SetStaticValue(staticValue.text);
            }
            datum.SetSuppressIfEmpty(IsTrimmedFlagSet(suppress));
            datum.SetDatatype(datatype.text);
            item->GetNode().AddDatum(datum);
        } else if (tag == "element_node") {
            // Child nodes are inserted under this item, one level deeper.
            if (!ReadElementNode(tree, item, depth + 1))
                return false;
        } else {
            SkipElement(tag);
        }
        if (HasError())
            return false;
    }
    return children.Ended();
}

} // namespace tarnwick
