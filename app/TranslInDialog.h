#pragma once
// CTranslInDialog ("Input Options"): how reports are read and how the
// numbers and dates in them are understood: the date format and the window of
// two-digit years, the decimal character, form feeds, print control and
// leading characters, the forced page break, the input character set and
// whether traps are case-sensitive.
//
// OK applies the values to the running program (the profile is marked
// changed; a changed input setting stops a running extraction, marks the
// work tables out of date and re-pages the report); "&Update" saves them as
// the defaults in section "Settings" without applying them; "&Reset" loads
// those defaults into the dialog without saving. OK with nothing changed ends
// the dialog as if cancelled. The caller updates the document's views after OK.

#include "dialogbase/HelpDialog.h"

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace tarnwick {

class CExtFileList;
class CReportDB;
class CSpinButton;

class CTranslInDialog : public CHelpDialog {
    Q_OBJECT
public:
    // Control ids (objectNames).
    static constexpr int kIdDateFormat = 8221;
    static constexpr int kIdStartYear = 8222;
    static constexpr int kIdEndYear = 8223;
    static constexpr int kIdPeriod = 8225;
    static constexpr int kIdComma = 8226;
    static constexpr int kIdLeading = 8227;
    static constexpr int kIdReset = 8228;
    static constexpr int kIdUpdate = 8229;
    static constexpr int kIdBreakLine = 8230;
    static constexpr int kIdFormFeeds = 8231;
    static constexpr int kIdLowAscii = 8232;
    static constexpr int kIdLeadingSpin = 8233;
    static constexpr int kIdBreakLineSpin = 8234;
    static constexpr int kIdCharacterSet = 8235;
    static constexpr int kIdCaseSensitive = 1103;
    static constexpr unsigned kHelpContext = 240;

    // fields: the application's field table (its extraction is stopped, its
    // tables marked out of date and its calculated fields kept in step);
    // files: the input file list whose report is re-paged (null: the
    // process-wide one).
    CTranslInDialog(QWidget* parent, CReportDB& fields, CExtFileList* files = nullptr);
    ~CTranslInDialog() override;

    // The values from the running program (current) or from the saved
    // defaults, into the dialog's fields and controls.
    void LoadValues(bool fromCurrent);
    // The controls into the fields, stopping at the first value out of range
    // (a beep, message 4053 and the focus on it).
    bool ReadControls();
    // "&Update": the values read from the controls written as the defaults.
    void OnUpdate();
    // "&Reset": the defaults shown.
    void OnReset();

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void ShowValues();
    void OnStartYearChanged();

    CReportDB& m_fields;
    CExtFileList* m_files;

    // The edited values.
    int m_leading = 0;
    char m_decimal = '.';
    std::string m_datePattern;
    int m_startYear = 50;       // years after 1900
    int m_startYearShown = 50;  // as loaded last
    int m_breakLine = 100;
    int m_lookAhead = 10;
    bool m_ignoreFormFeeds = false;
    bool m_ignoreLowAscii = false;
    bool m_caseSensitive = true;
    bool m_ascii = true;

    QComboBox* m_dateFormat = nullptr;
    QLineEdit* m_startYearEdit = nullptr;
    QLineEdit* m_endYearEdit = nullptr;
    QRadioButton* m_period = nullptr;
    QRadioButton* m_comma = nullptr;
    QCheckBox* m_formFeeds = nullptr;
    QCheckBox* m_lowAscii = nullptr;
    QLineEdit* m_leadingEdit = nullptr;
    CSpinButton* m_leadingSpin = nullptr;
    QLineEdit* m_breakLineEdit = nullptr;
    CSpinButton* m_breakLineSpin = nullptr;
    QComboBox* m_characterSet = nullptr;
    QCheckBox* m_caseSensitiveBox = nullptr;
};

} // namespace tarnwick
