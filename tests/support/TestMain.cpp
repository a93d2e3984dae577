// The main of every test program. Settings go to a fresh folder per process so
// that no test reads the user's configuration or another test's leftovers, and
// Qt runs without a display.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#ifdef TARNWICK_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    auto configHome = std::make_unique<testsupport::TempDir>();
    setenv("XDG_CONFIG_HOME", configHome->path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
