// Every toolbar command shows an icon on a desktop without an icon theme.

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolBar>

using namespace tarnwick;

namespace {

// No icon theme at all while the frame is made.
struct NoIconTheme {
    // The constructor copies the current theme name, fallback theme and search paths, then clears
    // all three so icons can only come from the program itself; the destructor puts the copies
    // back.
    NoIconTheme() : name(QIcon::themeName()), fallback(QIcon::fallbackThemeName()), paths(QIcon::themeSearchPaths())
    {
        QIcon::setThemeSearchPaths({});
        QIcon::setFallbackThemeName(QString());
        QIcon::setThemeName(QString());
    }
    ~NoIconTheme()
    {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(fallback);
        QIcon::setThemeName(name);
    }
    QString name, fallback;
    QStringList paths;
};

// Counts the pixels whose alpha is above zero when the icon is drawn at size by size; an icon that
// yields a null pixmap gives an empty image and so a count of zero.
int InkedPixels(const QIcon& icon, int size)
{
    const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++inked;
    return inked;
}

} // namespace

TEST(ToolbarIcons, EveryToolbarCommandHasADrawnIconWithoutAnIconTheme)
{
    // Made before the fixture so the frame is built with no theme, and destroyed after it, since
    // locals end in reverse order of construction.
    NoIconTheme bare;
    apptest::FrameFixture f;
    auto* toolbar = f.frame->findChild<QToolBar*>(QStringLiteral("Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    int commands = 0;
    for (QAction* action : toolbar->actions()) {
        if (action->isSeparator())
            continue;
        ++commands;
        const int id = action->data().toInt();
        ASSERT_FALSE(action->icon().isNull()) << id;
        // The threshold is size*size/20 pixels, about five percent of the square: 12 at 16, 28 at
        // 24 and 115 at 48.
        for (int size : {16, 24, 48})
            EXPECT_GT(InkedPixels(action->icon(), size), size * size / 20) << id << " at " << size;
    }
    // Separators are skipped above, so this counts commands only.
    EXPECT_EQ(commands, 18);
}

TEST(ToolbarIcons, ToolbarCommandsLookDifferentFromEachOther)
{
    NoIconTheme bare;
    apptest::FrameFixture f;
    auto* toolbar = f.frame->findChild<QToolBar*>(QStringLiteral("Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    std::vector<std::pair<int, QImage>> seen;
    for (QAction* action : toolbar->actions()) {
        if (action->isSeparator())
            continue;
        // Each 24-pixel image is compared with every earlier one, and a match reports both command
        // ids taken from the actions' data.
        const QImage image = action->icon().pixmap(QSize(24, 24)).toImage();
        for (const auto& [other, otherImage] : seen)
            EXPECT_NE(image, otherImage) << action->data().toInt() << " looks like " << other;
        seen.emplace_back(action->data().toInt(), image);
    }
}
