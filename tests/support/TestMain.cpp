// The main of every test program. Settings go to a fresh folder per process so
// that no test reads the user's configuration or another test's leftovers, and
// Qt runs without a display.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// The system's GL driver (Mesa's, under dri/) keeps a few blocks in its own
// globals and is unloaded before the leak check runs, which then finds them
// unreachable in a module it can no longer name. Kept loaded, they are
// reachable, as they are in every run of the program.
void KeepGlDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace
#endif

#ifdef TARNWICK_TEST_GUI
#include "resources/HelpMap.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <string>
using TestApplication = QApplication;

namespace {

// Every window a test shows that names a help context of its own must have
// a help page for it, opened at the top; every message box with Help, a place
// on a page that explains its message. The contexts are the windows' own,
// read as they are shown: a window whose context has no page fails the test
// that shows it.
class HelpContextCheck final : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType())
            return false;
        const QVariant message = object->property(resources::kMessageHelpContextProperty);
        if (message.isValid()) {
            if (resources::helpPageFor(message.toUInt()) == resources::kDefaultHelpPage)
                ADD_FAILURE() << "message box \"" << object->objectName().toStdString() << "\" opens help context "
                              << message.toUInt() << ", which no page explains";
            return false;
        }
        const QVariant context = object->property(resources::kHelpContextProperty);
        if (!context.isValid())
            return false;
        const unsigned id = context.toUInt();
        const std::string page(resources::helpPageFor(id));
        if (id == 0 || page == resources::kDefaultHelpPage || page.find('#') != std::string::npos) {
            ADD_FAILURE() << object->metaObject()->className() << " \"" << object->objectName().toStdString()
                          << "\" opens help context " << id << ", which has no page of its own";
        }
        return false;
    }
};

} // namespace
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
#ifdef TARNWICK_TEST_GUI
    // Windows are titled and fitted as the program names itself.
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    HelpContextCheck helpCheck;
    app.installEventFilter(&helpCheck);
#endif
    const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    KeepGlDriversLoaded();
#endif
    return result;
}
