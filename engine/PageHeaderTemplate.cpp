/*
 * Installs a function-static adapter over template 0 as the page-header template.
 */
#include "engine/PageHeaderTemplate.h"

namespace tarnwick {

void InstallPageHeaderTemplate()
{
    static CLevelArrayPageHeader header(GetLevelArray());
    SetPageHeaderTemplate(&header);
}

} // namespace tarnwick
