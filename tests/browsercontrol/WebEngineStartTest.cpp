// The web engine ends the process when it starts as root with its sandbox on, so
// the browser window is not made then, unless whoever started the program turned
// the sandbox off.

#include "browsercontrol/BrowserWrapper.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

using tarnwick::CBrowserWrapper;

TEST(WebEngineStart, AsRootOnlyWithTheSandboxTurnedOff)
{
    unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (::geteuid() != 0) {
        EXPECT_TRUE(CBrowserWrapper::WebEngineCanRun());
        return;
    }
    EXPECT_FALSE(CBrowserWrapper::WebEngineCanRun());
    CBrowserWrapper wrapper;
    EXPECT_FALSE(wrapper.Show(nullptr, "Tarnwick", "Splash.htm", false));
    EXPECT_FALSE(wrapper.HasControl());

    setenv("QTWEBENGINE_DISABLE_SANDBOX", "0", 1);
    EXPECT_FALSE(CBrowserWrapper::WebEngineCanRun());
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    EXPECT_TRUE(CBrowserWrapper::WebEngineCanRun());
    unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 1);
    EXPECT_TRUE(CBrowserWrapper::WebEngineCanRun());
    unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}
