#pragma once
// Finds the texts a window shows in less room than they need: labels,
// buttons, check boxes, radio buttons, group titles, column headers (with
// their sort indicator) and the window's title. Each finding is a line naming
// the widget's class, objectName, text and the room it was given, so that a
// failing test says what to mend. Widget tests show the window first (its
// first show lays it out) and call it then.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextDocument>
#include <QWidget>

#include <string>
#include <vector>

namespace testsupport {

// Room a window keeps in its title bar on each side of the title: window
// managers centre the bold title between the icon or menu and the close,
// help and other buttons.
inline constexpr int kTitleBarSide = 80;

namespace cuttexts {

inline QString Shown(QString text)
{
    // An ampersand marks the mnemonic and takes no room; "&&" shows one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

inline int Widest(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

inline std::string Describe(const QWidget& widget, const QString& text, int needed, int given)
{
    return std::string(widget.metaObject()->className()) + " '" + widget.objectName().toStdString() + "' \"" +
           text.toStdString() + "\" needs " + std::to_string(needed) + " has " + std::to_string(given);
}

// Inside a scrolled view's viewport a widget may lie outside what shows.
inline bool InScrolledViewport(const QWidget& widget, const QWidget& window)
{
    for (const QWidget* w = widget.parentWidget(); w && w != &window; w = w->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget()))
            if (area->viewport() == w)
                return true;
    return false;
}

inline void CheckLabel(const QLabel& label, std::vector<std::string>& found)
{
    if (label.text().isEmpty() || label.pixmap().isNull() == false)
        return;
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (label.wordWrap() || rich) {
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height())
            found.push_back(Describe(label, label.text(), needed, label.height()) + " (height)");
        if (!label.wordWrap() && label.sizeHint().width() > label.width())
            found.push_back(Describe(label, label.text(), label.sizeHint().width(), label.width()));
        // Wrapping breaks lines between words only: a word wider than the
        // label runs past its edge.
        if (label.wordWrap() && !rich) {
            int widest = 0;
            for (const QString& word : label.text().split(QRegularExpression(QStringLiteral("\\s+"))))
                widest = std::max(widest, label.fontMetrics().horizontalAdvance(word));
            if (widest > room.width())
                found.push_back(Describe(label, label.text(), widest, room.width()) + " (a word)");
        }
        return;
    }
    const QString text = label.buddy() ? Shown(label.text()) : label.text();
    const int needed = Widest(label.fontMetrics(), text) + std::max(0, label.indent());
    if (needed > room.width())
        found.push_back(Describe(label, label.text(), needed, room.width()));
}

inline void CheckButton(const QAbstractButton& button, std::vector<std::string>& found)
{
    if (button.text().isEmpty())
        return;
    int room = 0;
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.features = QStyleOptionButton::None;
        if (push->autoDefault() || push->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        option.rect = push->rect();
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        if (push->menu())
            room -= push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
    } else if (qobject_cast<const QCheckBox*>(&button) || qobject_cast<const QRadioButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.rect = button.rect();
        option.text = button.text();
        const bool check = qobject_cast<const QCheckBox*>(&button) != nullptr;
        room = button.style()
                   ->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option,
                                    &button)
                   .width();
    } else {
        return; // tool buttons show icons
    }
    if (!button.icon().isNull())
        room -= button.iconSize().width() + 4;
    const int needed = Widest(button.fontMetrics(), Shown(button.text()));
    if (needed > room)
        found.push_back(Describe(button, button.text(), needed, room));
}

inline void CheckGroup(const QGroupBox& group, std::vector<std::string>& found)
{
    if (group.title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (group.isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.rect = group.rect();
    const QRect label = group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
    const int needed = Widest(group.fontMetrics(), Shown(group.title()));
    // The style places the label at its full width: it is cut where it runs past the box.
    const int room = std::min(label.width(), group.width() - std::max(0, label.left()));
    if (needed > room)
        found.push_back(Describe(group, group.title(), needed, room));
}

inline void CheckHeader(const QHeaderView& header, std::vector<std::string>& found)
{
    if (header.orientation() != Qt::Horizontal || !header.model())
        return;
    const int shownWidth = header.viewport()->width();
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (header.isSectionHidden(logical))
            continue;
        const QString text = header.model()->headerData(logical, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        // The header's own measure of the text with its margins and sort arrow.
        const int needed = header.sectionSizeHint(logical);
        int given = header.sectionSize(logical);
        // A section running past the view's right edge shows only its visible part.
        const int left = header.sectionViewportPosition(logical);
        if (left + given > shownWidth)
            given = shownWidth - left;
        if (needed > given)
            found.push_back(Describe(header, text, needed, given) + " (column " + std::to_string(logical) + ")");
    }
}

} // namespace cuttexts

// Every text of the window (shown) that is cut, one line each; empty when none.
inline std::vector<std::string> CutTexts(QWidget& window)
{
    using namespace cuttexts;
    std::vector<std::string> found;
    if (window.isWindow() && !window.windowTitle().isEmpty()) {
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        // X11 title bars add a dash and the program's name to the title.
        QString shown = window.windowTitle();
        const QString program = QApplication::applicationDisplayName();
        if (!program.isEmpty() && !shown.endsWith(program))
            shown += QStringLiteral(u" \u2014 ") + program;
        const int needed = QFontMetrics(titleFont).horizontalAdvance(shown) + 2 * kTitleBarSide;
        if (needed > window.width())
            found.push_back(Describe(window, shown, needed, window.width()) + " (title)");
    }
    const QRect windowRect = window.rect();
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->window() != &window)
            continue;
        const bool scrolled = InScrolledViewport(*widget, window);
        const auto before = found.size();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            CheckLabel(*label, found);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            CheckButton(*button, found);
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            CheckGroup(*group, found);
        else if (const auto* header = qobject_cast<const QHeaderView*>(widget))
            CheckHeader(*header, found);
        else
            continue;
        if (found.size() != before || scrolled)
            continue;
        // A text control that runs past the window's edge is cut by it.
        const QRect placed(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        if (!windowRect.contains(placed))
            found.push_back(Describe(*widget, widget->objectName(), placed.right(), windowRect.right()) +
                            " (outside the window)");
    }
    return found;
}

} // namespace testsupport
