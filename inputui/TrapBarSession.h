#pragma once
// The editing of one template in the trap bar, without the window: the saved
// and the working template, the working field table, the combined table the
// report view shows while editing, the trap checks, the commit into the live
// template slot, OK and Cancel. The bar's widgets drive it and show its state.

#include "engine/PlLevel.h"
#include "engine/ReportDB.h"
#include "engine/SelectionBox.h"
#include "inputui/TrapDisplayChars.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class CLevelArray;
class CDisplayField;
class ITrapBarHost;

// Message ids of the trap bar's checks.
namespace trapmsg {
inline constexpr unsigned kInvalidValue = 4053;
inline constexpr unsigned kTrapLineOutside = 1264;
inline constexpr unsigned kZipWithFloating = 1404;
inline constexpr unsigned kZipOnPageHeader = 1298;
inline constexpr unsigned kZipFieldPerLine = 1356;
inline constexpr unsigned kZipNotAligned = 1233;
inline constexpr unsigned kEmptyTrap = 1227;
inline constexpr unsigned kIllegalName = 1292;
inline constexpr unsigned kNameRequired = 1217;
inline constexpr unsigned kTemplateNameUsed = 1284;
inline constexpr unsigned kNoFields = 1229;
inline constexpr unsigned kFloatingMustMatch = 1406;
inline constexpr unsigned kNextFieldLimits = 1336;
inline constexpr unsigned kWidthTruncated = 1302;
inline constexpr unsigned kTooManyFields = 1234;
inline constexpr unsigned kRecordLength = 1281;
inline constexpr unsigned kInternalLength = 1304;
inline constexpr unsigned kVariableNotFloating = 1409;
inline constexpr unsigned kWidthShortened = 1413;
} // namespace trapmsg

// A field the automatic definition proposes.
struct WizardFieldDescription {
    int line = 0;
    int start = 0;
    int width = 0;
    std::string sampleText;
    std::string suggestedName;
    int type = 10;
    int decimals = 0;
    double smallest = 0;
    double largest = 0;
    bool variableLength = false;
    int kind = 0;
    int number = 0;
    int widestLine = 0;
};

class CTrapBarSession {
public:
    // The lines of report page `page` (1-based) as the page holds them;
    // false when the page cannot be had.
    using PageLines = std::function<bool(int page, std::vector<std::string>& lines)>;

    CTrapBarSession(CLevelArray& levels, CReportDB& app, ITrapBarHost* host = nullptr,
                    CTrapDisplayChars chars = CTrapDisplayChars());
    ~CTrapBarSession();
    CTrapBarSession(const CTrapBarSession&) = delete;
    CTrapBarSession& operator=(const CTrapBarSession&) = delete;

    // ---- Opening ----
    // Fills the model from slot `index`: samples from the slot, else from the
    // selection (pages read through `pages`), else one blank line.
    void BeginEdit(int index, int maxTrapLength, const PBox& selection, const PageLines& pages);
    // The samples become the selected lines. A selection ending in a gap row
    // ends at the page's last report line. False when a page cannot be had.
    bool LoadSamplesFromSelection(const PBox& selection, const PageLines& pages);
    void SetSampleCount(int n);
    void SetBlankSample();

    // ---- The bar's controls as values ----
    const std::string& NameText() const { return m_nameText; }
    void SetNameText(std::string text);
    const std::string& TrapText() const { return m_trapText; }
    // Padded or cut to the maximum trap length.
    void SetTrapText(std::string_view displayText);
    const std::string& TrapLineText() const { return m_trapLineText; }
    void SetTrapLineText(std::string text);
    bool IsPageHeaderOn() const { return m_pageHeader; }
    bool IsPageHeaderEnabled() const { return m_pageHeaderEnabled; }
    void SetPageHeader(bool on);
    bool IsFloatingTrapOn() const { return m_floatingTrap; }
    // The Floating Trap box: refused (false, box stays off) for postal traps
    // and variable fields on the trap line; switching it off shortens overlapping fields.
    bool SetFloatingTrap(bool on);
    const CTrapDisplayChars& DisplayChars() const { return m_chars; }

    // ---- Trap ----
    bool ReadTrapLine(bool quiet);
    void CheckTrapLineRange();
    bool ValidateTrap(bool strict, bool quiet);
    int GetTargetTemplate() const;
    bool TrapMatchesSample() const;
    bool IsPostalTrap() const;
    bool IsTrapEmpty() const;
    bool PostalSampleFound() const;
    void RecomputeFloatingFields();
    void ResetTrap();
    void RecompileTrap();

    // ---- Re-evaluation ----
    // The bar's timer: delay in ms (0 at once); the model only remembers
    // that an update is due. The widget's timer calls OnTimer.
    void SetScheduler(std::function<void(int delayMs)> scheduler) { m_scheduler = std::move(scheduler); }
    void ScheduleUpdate(int delayMs);
    bool IsUpdateArmed() const { return m_armed; }
    void OnTimer();
    void ApplyTrap(bool fromTimer);
    // Writes the working template into its live slot; true when it moved.
    bool CommitTemplate();
    // Runs work (a save of the profile) with the live slots as the edit
    // found them: what is committed, without the working template that the
    // re-evaluations put there. The edit's slots are back afterwards.
    void WithCommittedTemplates(const std::function<void()>& work);

    // ---- Fields ----
    bool DefineField(int line, int start, int width);
    bool FieldsOverlap(const CDisplayField* field, int line, int start, int width) const;
    void RemoveOverlapping(const CDisplayField* field);
    void PropagatePostalWidth(const std::string& fieldName);
    bool ResizeFieldRight(const std::string& fieldName, int delta);
    bool MoveFieldLeftEdge(const std::string& fieldName, int delta);
    bool RemoveField(const std::string& fieldName);
    void RemoveAllFields();
    bool IsWorkFieldName(std::string_view name) const { return m_work.FindDisplayField(name) != nullptr; }
    // One field the automatic definition proposes, into the working table;
    // names are also tested against `names`, which receives a copy.
    bool AddWizardField(CReportDB& names, const WizardFieldDescription& description);
    void WidenFloatingFields(std::string_view line);
    // A table like the combined one: the other templates' fields and the working ones.
    void FillCombinedTable(CReportDB& table) const;

    // ---- A field's properties (Field Definition) ----
    // Before the sheet opens: a working field that still bears the name of
    // its place takes over the application's field at that place, or is
    // named from its sample text (names in use in `names` or the
    // application's table avoided) with its type guessed. Returns the
    // field's name afterwards (empty when there is no such field).
    std::string PrepareFieldForProperties(const std::string& fieldName, const CReportDB& names);
    // The widest the field may become: up to the next field of its line
    // (on a floating trap only one of the same anchor; not on a postal
    // trap), else to column 1000, at most 254.
    int MaxFieldWidth(const CDisplayField& field, const CDisplayField* next) const;
    // After OK: the edited copy replaces the working field (a rename is told
    // to the host's verification dialog; a postal trap's fields take a new
    // width). False when the working table refused the change.
    bool ApplyFieldProperties(const std::string& fieldName, const CDisplayField& edited);
    CReportDB& AppFields() { return m_app; }

    // ---- Checks and names ----
    bool ValidateDefinition();
    bool ValidateName();
    bool IsTemplateNameUsed(std::string_view name) const;
    bool DeriveTemplateName(std::string& name) const;
    bool SuggestTemplateName(std::string& name) const;

    // ---- Ending ----
    // True when the edit was applied (the bar closes).
    bool OnOK();
    void OnCancel();
    // A field hidden by a selection that never ended is the template's field
    // as it was: it gets its template back (as Esc would), so that no field
    // reaches the application's table with the hidden marker.
    void RevealHiddenFields();
    void ApplyFieldsToApp();
    static void RenumberDisplayColumns(CReportDB& table);

    // ---- State ----
    // The combined table while it is current (what the report view shows), else null.
    CReportDB* GetReportDB() { return m_combinedCurrent ? m_combined.get() : nullptr; }
    // The combined table while current, else the application's.
    CReportDB& GetActiveReportDB() { return m_combinedCurrent ? *m_combined : m_app; }
    CReportDB& WorkFields() { return m_work; }
    const CReportDB& WorkFields() const { return m_work; }
    PlLevel& Working() { return m_working; }
    const PlLevel& Working() const { return m_working; }
    const PlLevel& Saved() const { return m_saved; }
    int StartIndex() const { return m_startIndex; }
    int EditIndex() const { return m_editIndex; }
    int MaxTrapLength() const { return m_maxTrapLength; }
    bool WasRepaged() const { return m_repaged; }
    bool FieldsChanged() const { return m_fieldsChanged; }
    bool IsActive() const { return m_active; }

private:
    void ShowOnly(int level);
    void Repage();
    void RestoreDisplay();
    void RebuildCombined();
    int WorkUserBytes() const;
    int WorkInternalBytes() const;
    bool IsInternalField(const CTableField& field) const;
    CRealField* AppRealField(int level, int line, int start) const;
    bool WithinRecordLimits(int userBytes, int internalBytes) const;
    bool FieldNameTaken(const CReportDB& table, std::string_view name) const;
    CDisplayField* WorkDisplay(const std::string& name) const;
    void ApplyNewWidth(CDisplayField& display, int width);

    CLevelArray& m_levels;
    CReportDB& m_app;
    ITrapBarHost* m_host;
    CTrapDisplayChars m_chars;

    int m_startIndex = 0;
    int m_editIndex = 0;
    PlLevel m_saved;
    PlLevel m_working;
    CReportDB m_work;
    std::unique_ptr<CReportDB> m_combined;
    bool m_combinedCurrent = false;
    int m_otherFieldCount = 0;
    int m_otherUserBytes = 0;
    int m_otherInternalBytes = 0;
    int m_maxTrapLength = 1;

    std::string m_nameText;
    std::string m_trapText;
    std::string m_trapLineText = "1";
    bool m_pageHeader = false;
    bool m_pageHeaderEnabled = true;
    bool m_floatingTrap = false;

    bool m_initialising = false;
    bool m_repaged = false;
    bool m_movedOff = false;
    bool m_fieldsChanged = false;
    bool m_active = false;
    bool m_armed = false;
    std::function<void(int)> m_scheduler;
};

} // namespace tarnwick
