#pragma once
// Puts the process under a locale whose decimal character is a comma, so that
// tests can show that number parsing and printing do not follow the process
// locale. Uses an installed German locale, or compiles one into a temporary
// folder with localedef when the locale sources are there. Restores the
// previous locale, and the locale path it may have set, when it goes away:
// with LOCPATH left set, every later newlocale of the process (a library
// loaded by a later test) reads it and keeps a copy that is never freed.

#include "support/TempDir.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_saved = current ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
            if (tryLocale(name))
                return;
        if (const char* path = compiledLocaleFolder()) {
            if (const char* previous = std::getenv("LOCPATH"))
                m_savedPath = previous;
            m_pathSet = true;
            ::setenv("LOCPATH", path, 1);
            if (tryLocale("de_DE.UTF-8"))
                return;
        }
        std::setlocale(LC_ALL, m_saved.c_str());
    }
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_ALL, m_saved.c_str());
        if (!m_pathSet)
            return;
        if (m_savedPath)
            ::setenv("LOCPATH", m_savedPath->c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return m_active; }
    static constexpr const char* kMissing =
        "no locale with a decimal comma (install package locales-all, or locales with de_DE.UTF-8)";

private:
    bool tryLocale(const char* name)
    {
        if (!std::setlocale(LC_ALL, name))
            return false;
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        m_active = std::string(text) == "1,5";
        return m_active;
    }

    static const char* compiledLocaleFolder()
    {
        static std::unique_ptr<testsupport::TempDir> dir;
        static bool tried = false;
        if (!tried) {
            tried = true;
            auto made = std::make_unique<testsupport::TempDir>();
            const std::string command = "localedef -i de_DE -f UTF-8 '" + made->file("de_DE.UTF-8").string() +
                                        "' >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0)
                dir = std::move(made);
        }
        return dir ? dir->path().c_str() : nullptr;
    }

    std::string m_saved;
    std::optional<std::string> m_savedPath;
    bool m_pathSet = false;
    bool m_active = false;
};
