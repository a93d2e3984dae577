#pragma once
// The library's own settings: company and product words of its settings path and
// the input character set of reports opened from now on.

#include <string>

namespace pagefeed {

// Values of section "Settings" that the library reads.
inline constexpr const char* kKeyInputCharacterSet = "InputCharacterSet";
inline constexpr const char* kKeyInputExtension = "InputExtension";
inline constexpr const char* kKeyInputPath = "InputPath";
inline constexpr const char* kKeyPublishPath = "PublishPath";

class CLibrarySettings {
public:
    // Settings under "Quelltane"/"Pelicor" until the program names its own.
    CLibrarySettings();

    // Moves the settings; false (nothing changed) when both are null.
    bool SetNames(const char* company, const char* product);

    // A value of section "Settings"; the default when it is missing.
    std::string ReadSetting(const char* key, const std::string& fallback) const;

    // Non-zero: reports are OEM text; 0: ANSI.
    int CharacterSetFlag() const { return m_characterSet; }
    void SetCharacterSetFlag(int flag) { m_characterSet = flag; }

    const std::string& Company() const { return m_company; }
    const std::string& Product() const { return m_product; }

private:
    int ReadCharacterSetFlag() const;

    std::string m_company;
    std::string m_product;
    int m_characterSet = 1;
};

} // namespace pagefeed
