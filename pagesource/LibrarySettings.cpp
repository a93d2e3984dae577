/*
 * Keeps the company and product words that locate the library's INI settings in the user's scope,
 * and reads values of their "Settings" section through QSettings. The input character set is read
 * at construction and read again whenever the names change, since the names decide which settings
 * file is consulted.
 */
#include "pagesource/LibrarySettings.h"

#include "pagesource/LibraryStrings.h"

#include <QSettings>
#include <QString>

namespace pagefeed {

namespace {

QString FromWord(const std::string& word)
{
    return QString::fromUtf8(word.data(), qsizetype(word.size()));
}

} // namespace

CLibrarySettings::CLibrarySettings()
    : m_company(LibraryString(IDS_COMPANY))
    , m_product(LibraryString(IDS_PRODUCT))
{
    m_characterSet = ReadCharacterSetFlag();
}

std::string CLibrarySettings::ReadSetting(const char* key, const std::string& fallback) const
{
    // A fresh QSettings for each read, so values written to the file since the last read are seen.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, FromWord(m_company), FromWord(m_product));
    const QVariant value = settings.value(QStringLiteral("Settings/") + QLatin1String(key));
    if (!value.isValid())
        return fallback;
    return value.toString().toStdString();
}

int CLibrarySettings::ReadCharacterSetFlag() const
{
    const std::string set = ReadSetting(kKeyInputCharacterSet, "ASCII");
    // Only "ANSI", in any case, gives 0; the "ASCII" fallback and any other value give 1 (OEM).
    return QString::fromStdString(set).compare(QLatin1String("ANSI"), Qt::CaseInsensitive) == 0 ? 0 : 1;
}

bool CLibrarySettings::SetNames(const char* company, const char* product)
{
    if (!company && !product)
        return false;
    if (company)
        m_company = company;
    if (product) {
        m_product = product;
        // The product is the library's application name, shown on its boxes.
        SetMessageTitle(m_product);
    }
    // Rereads from the new location, replacing any flag set earlier with SetCharacterSetFlag.
    m_characterSet = ReadCharacterSetFlag();
    return true;
}

} // namespace pagefeed
