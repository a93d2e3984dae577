/*
 * Keeps the page setup records of the four printout kinds in one fixed array, turns their margins
 * from hundredths of inches or centimetres into printer inches, and converts margins to and from
 * the text of the page setup dialog. Every accessor checks the kind against 0..3 itself, so a kind
 * outside that range reads as absent and writes to it are dropped.
 */
#include "inputui/PageSetup.h"

#include "core/NumberUtils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarnwick {

// Any measurement system other than metric counts as inches, the UK's imperial one included.
bool UsesInches() { return QLocale().measurementSystem() != QLocale::MetricSystem; }

const PageSetupRecord* CPageSetups::GetPageSetup(int kind) const
{
    return kind >= 0 && kind < 4 ? &m_records[static_cast<size_t>(kind)] : nullptr;
}

void CPageSetups::SetPageSetup(int kind, const PageSetupRecord& record)
{
    if (kind >= 0 && kind < 4)
        m_records[static_cast<size_t>(kind)] = record;
}

int CPageSetups::GetOrientation(int kind) const
{
    const PageSetupRecord* r = GetPageSetup(kind);
    // An unknown kind reads as portrait (1).
    return r ? r->orientation : 1;
}

void CPageSetups::SetOrientation(int kind, int orientation)
{
    if (kind >= 0 && kind < 4)
        m_records[static_cast<size_t>(kind)].orientation = orientation;
}

void CPageSetups::ResetPageSetups()
{
    // Default margins are 50 hundredths of an inch (0.5 in) or 100 hundredths of a centimetre (1
    // cm). Only the summary kind starts portrait; the others start landscape.
    const int margin = m_inches ? 50 : 100;
    for (size_t k = 0; k < m_records.size(); ++k) {
        PageSetupRecord r;
        r.left = r.top = r.right = r.bottom = margin;
        r.orientation = k == kPageSetupSummary ? 1 : 2;
        m_records[k] = r;
    }
}

void CPageSetups::GetPrintMargins(int kind, double offsetX, double offsetY, double& left, double& top,
                                  double& right, double& bottom) const
{
    const PageSetupRecord* r = GetPageSetup(kind);
    if (!r) {
        left = top = right = bottom = 0;
        return;
    }
    // Gives inches per stored hundredth. A metric margin of 100 gives 100 * 0.01 / 2.54 ≈ 0.394
    // in, and with offsetX 0.25 the left margin becomes 0.144. A margin below its offset clamps to
    // 0.
    const double unit = m_inches ? 0.01 : 0.01 / 2.54;
    left = std::max(r->left * unit - offsetX, 0.0);
    top = std::max(r->top * unit - offsetY, 0.0);
    right = std::max(r->right * unit, offsetX);
    bottom = std::max(r->bottom * unit, offsetY);
}

CPageSetups& GetPageSetups()
{
    static CPageSetups setups;
    return setups;
}

QString FormatMargin(int hundredths, char decimal)
{
    char text[32];
    // Five characters wide with two decimals: 50 gives " 0.50" and 1234 gives "12.34". With ',' as
    // the decimal character the first becomes " 0,50".
    std::snprintf(text, sizeof text, "%*.*f", 5, 2, RoundToDecimals(hundredths * 0.01, 2));
    QString result = QString::fromLatin1(text);
    if (decimal != '.')
        result.replace(QLatin1Char('.'), QLatin1Char(decimal));
    return result;
}

bool ParseMargin(const QString& text, char decimal, bool inches, int& stored)
{
    QString t = text.trimmed();
    if (decimal != '.')
        t.replace(QLatin1Char(decimal), QLatin1Char('.'));
    // The whole text must be a number: "abc" or "1,5x" is refused, never read as 0.
    bool ok = false;
    const double x = QLocale::c().toDouble(t, &ok);
    // The limit depends on the unit, 22 for inches and 56 for centimetres. A negative, infinite or
    // NaN value is refused before anything is stored.
    if (!ok || !std::isfinite(x) || x < 0.0 || x > (inches ? 22.0 : 56.0))
        return false;
    // The value is rounded to whole hundredths: "1,5" with ',' as the decimal character reads 1.5
    // and stores 150.
    stored = static_cast<int>(RoundToDecimals(x * 100.0, 0));
    return true;
}

} // namespace tarnwick
