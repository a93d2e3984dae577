#pragma once
// The print settings of the input document: one page setup record per printout
// kind (0 report, 1 unused, 2 table, 3 summary), their margins in hundredths of
// the locale's unit (inches or centimetres), and the conversion of margins to
// inches for a printer.

#include <QString>

#include <array>

class QPrinter;
class QWidget;

namespace tarnwick {

struct PageSetupRecord {
    int left = 50, top = 50, right = 50, bottom = 50;
    bool showGridlines = true, showColumnTitles = true, showRowNumbers = true;
    int orientation = 2; // 1 portrait, 2 landscape

    bool operator==(const PageSetupRecord&) const = default;
};

inline constexpr int kPageSetupReport = 0;
inline constexpr int kPageSetupTable = 2;
inline constexpr int kPageSetupSummary = 3;

// True when the user's locale measures in U.S. units (also when it cannot be read).
bool UsesInches();

class CPageSetups {
public:
    explicit CPageSetups(bool inches = UsesInches()) : m_inches(inches) { ResetPageSetups(); }
    const PageSetupRecord* GetPageSetup(int kind) const;
    void SetPageSetup(int kind, const PageSetupRecord& record);
    int GetOrientation(int kind) const;
    void SetOrientation(int kind, int orientation);
    void ResetPageSetups();
    bool Inches() const { return m_inches; }
    // The kind's margins in inches as usable on a printer whose unprintable
    // left and top edges are offsetX and offsetY inches.
    void GetPrintMargins(int kind, double offsetX, double offsetY, double& left, double& top, double& right,
                         double& bottom) const;

private:
    bool m_inches;
    std::array<PageSetupRecord, 4> m_records;
};

// The one set of the running program.
CPageSetups& GetPageSetups();

// " 0.50": a stored margin as the dialog shows it, with the decimal character.
QString FormatMargin(int hundredths, char decimal);
// Reads a margin as typed: the decimal character, then a whole number text;
// false for anything that is not a number or lies outside 0..22 inches
// (0..56 cm). stored receives the hundredths.
bool ParseMargin(const QString& text, char decimal, bool inches, int& stored);

// The page setup dialog for the kind (0, 2 or 3); true when OK stored a record.
bool DoPageSetup(QWidget* parent, int kind);

} // namespace tarnwick
