// Tarnwick: turns text reports into XML.

#include "app/Application.h"
#include "browsercontrol/BrowserWrapper.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The web engine needs both before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    tarnwick::CBrowserWrapper::RegisterPageScheme();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quelltane"));
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    return tarnwick::CKestraApp::Run(QApplication::arguments());
}
