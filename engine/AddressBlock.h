#pragma once
// An address block: which fields hold the lines of a postal address, which
// postal code formats to expect and which address fields take the parser's
// eleven results.

#include "engine/AddressField.h"
#include "engine/PostalAddress.h"
#include "engine/UKCounties.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CReportDB;
class CTableField;
class IFieldContext;

inline constexpr int kAddressInputCount = 12;

// Output indexes, 0 to kAddressOutputCount - 1.
inline constexpr int kAddressLine1 = 0;   // address lines 1 to 6 are 0 to 5
inline constexpr int kAddressCity = 6;
inline constexpr int kAddressRegion = 7;
inline constexpr int kAddressPostalCode = 8;
inline constexpr int kAddressCountry = 9;
inline constexpr int kAddressErrorCode = 10;

// Formats a new block starts with when the setting is missing: USA, Canada,
// Australia/New Zealand, UK and Dublin.
inline constexpr int kDefaultPostalFormatFlags = 31;
// "Settings"/"PostalCodeFormatFlags", for the dialogs' new blocks.
int GetDefaultPostalFormatFlags();

// States: -1 not validated, else the result of CheckDefinition. Parsing is
// allowed in states 0 and 2.
inline constexpr int kBlockNotValidated = -1;
inline constexpr int kBlockUsable = 0;
inline constexpr int kBlockNoName = 1;
inline constexpr int kBlockNoFormat = 2;
inline constexpr int kBlockNoInput = 3;
inline constexpr int kBlockInputMissing = 4;
inline constexpr int kBlockNoOutput = 5;
inline constexpr int kBlockOutputMissing = 6;
inline constexpr int kBlockCircular = 7;   // an input field depends on an output

// 7 (numeric) for the error code, 10 (character) for every other output.
int GetAddressOutputType(int index);

// String id of the word that names output 0 ("Line1"); output i has this id
// plus i ("ErrorCode" for 10). The dialogs make default field names of them.
inline constexpr unsigned kAddressOutputWordIds = 3104;
inline constexpr unsigned kAddressInputFieldsText = 3093;    // "Input Fields:"
inline constexpr unsigned kAddressOutputFieldsText = 3094;   // "Output Fields:"

// The field's own name is one of the names (case ignored), or the field is
// calculated and depends on one of them.
bool DependsOnAnyName(const CTableField* field, const std::vector<std::string>& names);

class CAddressBlock {
public:
    explicit CAddressBlock(int id = 0);
    // The copy builds its own county tables; resolved fields are not copied.
    CAddressBlock(const CAddressBlock& other);
    CAddressBlock& operator=(const CAddressBlock& other);
    ~CAddressBlock();

    const std::string& GetName() const { return m_name; }
    void SetName(std::string_view name) { m_name.assign(name); }
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    int GetFormatFlags() const { return m_formatFlags; }
    void SetFormatFlags(int flags) { m_formatFlags = flags; }
    // The template level, -1 when none.
    int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    int GetState() const { return m_state; }

    // ---- Field names ----
    // The non-empty names in slot order.
    std::vector<std::string> GetInputFieldNames() const;
    std::vector<std::string> GetOutputFieldNames() const;
    // The non-empty names fill the input slots from the first (at most 12);
    // the other slots are cleared, and so are all resolved inputs.
    void SetInputFieldNames(const std::vector<std::string>& names);
    // Empty outside 0 to 11.
    const std::string& GetInputFieldName(int slot) const;
    // Empty outside 0 to 10.
    const std::string& GetOutputFieldName(int index) const;
    // Ignored outside 0 to 10; the block is no longer validated.
    void SetOutputFieldName(int index, std::string_view name);
    bool HasInputField(std::string_view name) const;

    // Resolved by Validate (null: no such field, or not validated); valid
    // until the table changes. Parsing looks the names up afresh.
    CTableField* GetInputField(int slot) const;
    CTableField* GetOutputField(int index) const;

    // Length of a new output field: postal code 10, error code 18, others
    // the widest input (memo inputs by their display width), at least 32.
    int GetOutputFieldWidth(int index, const CReportDB* fields) const;

    // ---- Checks against a field table ----
    int CheckDefinition(const CReportDB* fields) const;
    // Resolves the names to fields of the table and stores CheckDefinition's
    // result as the state, which it returns.
    int Validate(const CReportDB* fields);
    // The first input slot named oldName (case ignored), else the first such
    // output, takes the new name and is resolved again; an empty new name
    // clears it.
    void RenameField(std::string_view oldName, std::string_view newName, const CReportDB* fields);

    // "Input Fields:" and the inputs, then "Output Fields:" and the outputs,
    // each name on its own line after a TAB.
    std::string GetDescription() const;

    // ---- Parsing one record ----
    void ClearResults();
    // Parses the current row's inputs and stores every output in the row
    // cache; false, storing nothing, when the state forbids parsing or an
    // input cannot be read.
    bool ParseAddress(IFieldContext& context);
    // The inputs' texts joined with CR LF; false when an input is missing or
    // has no value.
    bool CollectInputText(IFieldContext& context, std::string& out) const;
    void WriteOutputs(IFieldContext& context) const;
    // The results of the last parse.
    CPostalResults GetResults() const;

    const CUKCounties& GetCounties() const { return *m_counties; }

private:
    // The fields to read and fill for this context: those of the table being
    // evaluated when the context has one, else the resolved ones.
    void ResolveFor(const IFieldContext& context, std::array<CTableField*, kAddressInputCount>& inputs,
                    std::array<CTableField*, kAddressOutputCount>& outputs) const;
    void WriteResults(IFieldContext& context, const CPostalResults& results) const;

    std::string m_name;
    int m_id = 0;
    int m_formatFlags = 0;
    int m_level = -1;
    int m_state = kBlockNotValidated;
    std::array<std::string, kAddressInputCount> m_inputNames;
    std::array<CTableField*, kAddressInputCount> m_inputFields{};
    std::array<std::string, kAddressOutputCount> m_outputNames;
    std::array<CTableField*, kAddressOutputCount> m_outputFields{};
    std::unique_ptr<CUKCounties> m_counties;
    mutable std::mutex m_resultsLock;   // the table view and a build may parse at once
    CPostalResults m_results;
};

} // namespace tarnwick
