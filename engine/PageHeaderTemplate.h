#pragma once
// Template 0 of the level array as the page source's page-header template.

#include "core/ExternalFile.h"
#include "engine/LevelArray.h"

namespace tarnwick {

class CLevelArrayPageHeader final : public IPageHeaderTemplate {
public:
    explicit CLevelArrayPageHeader(const CLevelArray& levels) : m_levels(levels) {}
    int GetTrapLine() const override { return m_levels[kPageHeaderLevel].GetTrapLine(); }
    int GetHeaderLength() const override { return m_levels[kPageHeaderLevel].GetCompiledLength(); }
    bool IsHeaderLine(const char* line) const override { return m_levels[kPageHeaderLevel].Matches(line); }

private:
    const CLevelArray& m_levels;
};

// Installs template 0 of the process-wide level array as the page-header template
// of every report opened from now on (start-up calls it once).
void InstallPageHeaderTemplate();

} // namespace tarnwick
