#pragma once
// Suites that open reports load the page-source library once and install the
// page header template, as the program does when it starts.

#include "core/PageSourceBinding.h"
#include "engine/PageHeaderTemplate.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace testsupport {

inline void LoadPageSource()
{
    const auto path = (buildLibraryDir() / tarnwick::kPageSourceLibraryName).string();
    ASSERT_TRUE(tarnwick::LoadPageSourceLibrary(path)) << path;
    tarnwick::InstallPageHeaderTemplate();
}

inline void UnloadPageSource() { tarnwick::UnloadPageSourceLibrary(); }

} // namespace testsupport
