// A Qt plugin the tests on a real X server load into the program (named in
// QT_QPA_GENERIC_PLUGINS): it only looks. Five times a second it writes where
// the main window's bars, tabs and web views are on the screen into the file
// PLACES_AGENT_FILE names, so that the test can read the X server's pixels of
// exactly those bars and click a tab as a user would. One line each, screen coordinates:
//
//   main <native window id> <x> <y> <width> <height>
//   bar menubar|toolbar|treebar|statusbar <x> <y> <width> <height>
//   tab <index> <current 0/1> <x> <y> <width> <height> <text>
//   web <object name> <x> <y> <width> <height> <url>      (each web view shown)

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMenuBar>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabBar>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>

namespace {

QString Place(const QWidget* widget, const QRect& rect)
{
    const QPoint at = widget->mapToGlobal(rect.topLeft());
    return QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(rect.width()).arg(rect.height());
}

QString Place(const QWidget* widget) { return Place(widget, widget->rect()); }

class PlacesWriter final : public QObject {
public:
    explicit PlacesWriter(QString path) : m_path(std::move(path))
    {
        connect(&m_timer, &QTimer::timeout, this, &PlacesWriter::Write);
        m_timer.start(200);
    }

private:
    void Write()
    {
        QString text;
        QTextStream out(&text);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* main = qobject_cast<QMainWindow*>(top);
            if (!main || !main->isVisible())
                continue;
            out << "main " << main->internalWinId() << ' ' << Place(main) << '\n';
            if (main->menuBar() && main->menuBar()->isVisible())
                out << "bar menubar " << Place(main->menuBar()) << '\n';
            for (QToolBar* bar : main->findChildren<QToolBar*>())
                if (bar->isVisible())
                    out << "bar toolbar " << Place(bar) << '\n';
            for (QDockWidget* dock : main->findChildren<QDockWidget*>())
                if (dock->isVisible())
                    out << "bar treebar " << Place(dock) << '\n';
            if (main->statusBar() && main->statusBar()->isVisible())
                out << "bar statusbar " << Place(main->statusBar()) << '\n';
            if (QWidget* central = main->centralWidget()) {
                for (QTabBar* tabs : central->findChildren<QTabBar*>()) {
                    if (!tabs->isVisible())
                        continue;
                    for (int i = 0; i < tabs->count(); ++i)
                        out << "tab " << i << ' ' << (i == tabs->currentIndex() ? 1 : 0) << ' '
                            << Place(tabs, tabs->tabRect(i)) << ' ' << tabs->tabText(i) << '\n';
                }
            }
            for (QWebEngineView* view : main->findChildren<QWebEngineView*>())
                if (view->isVisible())
                    out << "web " << view->objectName() << ' ' << Place(view) << ' ' << view->url().toString()
                        << '\n';
        }
        out.flush();
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(text.toUtf8());
            file.commit();
        }
    }

    QString m_path;
    QTimer m_timer;
};

} // namespace

class PlacesAgentPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "PlacesAgent.json")
public:
    QObject* create(const QString&, const QString&) override
    {
        const QString path = qEnvironmentVariable("PLACES_AGENT_FILE");
        return path.isEmpty() ? nullptr : new PlacesWriter(path);
    }
};

#include "PlacesAgent.moc"
