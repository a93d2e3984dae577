/*
 * Widens controls that were placed by hand so their texts fit, moves the controls to their right
 * along with them, and grows the container to match. GrowToFitTexts collects the visible children
 * that no layout manages and sorts them left to right. It asks NeededWidth (for labels, buttons
 * and group boxes) and FitColumns (for tree and table views) how wide each must be, and it first
 * recurses into plain widgets and group boxes that hold hand-placed controls. GrowWrappedLabel
 * does the same for one word-wrapped label, in both directions. FitWindowTitle widens a window
 * until its bold title fits the title bar.
 */
#include "dialogbase/FitTexts.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace tarnwick {

namespace {

// Room on each side of a title: title bars centre it between the window's
// icon or menu on one side and its buttons on the other, so the wider side
// is kept on both.
constexpr int kTitleBarSide = 80;

QString ShownText(QString text)
{
    // Doubled ampersands are set aside before single mnemonic ones are removed, so "Save && E&xit"
    // measures as "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int WidestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    // Each line is measured on its own, and the widest one sets the width.
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The width the control needs for its text; 0 when it has none to fit.
int NeededWidth(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        // Wrapped and rich-text labels are left alone, because one line's advance does not give
        // their width.
        if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return 0;
        // A label treats "&" as a mnemonic only when it has a buddy, so only then is it dropped
        // from the measured text.
        const QString text = label->buddy() ? ShownText(label->text()) : label->text();
        // The part of the width that cannot hold text: frame and contents margins, plus the margin
        // on both sides.
        const int chrome = label->width() - label->contentsRect().width() + 2 * label->margin();
        return WidestLine(label->fontMetrics(), text) + std::max(0, label->indent()) + chrome;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (button->text().isEmpty())
            return 0;
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        option.text = button->text();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        // Room for an icon: its width plus 4 pixels of spacing.
        int extra = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        if (const auto* push = qobject_cast<const QPushButton*>(button)) {
            option.features = QStyleOptionButton::None;
            if (push->autoDefault() || push->isDefault())
                option.features |= QStyleOptionButton::AutoDefaultButton;
            if (push->menu())
                extra += push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
            // A little air either side, as the style gives a button at its size hint.
            extra += 2 * push->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, push);
        } else if (qobject_cast<const QCheckBox*>(button)) {
            contents = QStyle::SE_CheckBoxContents;
        } else if (qobject_cast<const QRadioButton*>(button)) {
            contents = QStyle::SE_RadioButtonContents;
        } else {
            // Other button kinds, tool buttons for instance, are not fitted.
            return 0;
        }
        const int room = button->style()->subElementRect(contents, &option, button).width();
        // The width outside the contents rect (indicator, frame, padding) is kept, and the text is
        // added to it. For example, a 100-pixel check box with an 80-pixel contents rect and a
        // 95-pixel text needs 20 + 95 = 115.
        return button->width() - room + WidestLine(button->fontMetrics(), ShownText(button->text())) + extra;
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        if (group->title().isEmpty())
            return 0;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (group->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        option.rect = group->rect();
        const QRect label =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        const int text = WidestLine(group->fontMetrics(), ShownText(group->title()));
        // The part of the label rect that the text does not use (a check box or an indent) is kept
        // before the text. After the text there are at least 8 pixels, or as many as the label's
        // left offset. For example, with left 8, width 60 and text 50: 18 + 50 + 8 = 76.
        const int before = std::max(0, label.left()) + (label.width() - text); // a check box or indent
        return before + text + std::max(8, label.left());
    }
    return 0;
}

// Columns of a list or grid at least as wide as their headers; the view
// widened so that they all show. The width the view needs.
int FitColumns(QAbstractItemView& view)
{
    QHeaderView* header = nullptr;
    int beside = 0;
    if (auto* tree = qobject_cast<QTreeView*>(&view)) {
        header = tree->header();
    } else if (auto* table = qobject_cast<QTableView*>(&view)) {
        header = table->horizontalHeader();
        if (!table->verticalHeader()->isHidden())
            beside = table->verticalHeader()->width();
    }
    if (!header || header->isHidden() || !header->model() || header->count() == 0)
        return 0;
    int total = 0;
    // The last section in visual order is exempt when the header stretches it.
    const int last = header->logicalIndex(header->count() - 1);
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const int wanted = header->sectionSizeHint(logical);
        // Only interactive sections are resized. The header sizes Fixed, Stretch and
        // ResizeToContents sections itself.
        if (header->sectionSize(logical) < wanted &&
            !(logical == last && header->stretchLastSection()) &&
            header->sectionResizeMode(logical) == QHeaderView::Interactive)
            header->resizeSection(logical, wanted);
        // The larger of the two widths is counted, so a section that could not be widened still
        // claims its header's width.
        total += std::max(header->sectionSize(logical), wanted);
    }
    const int frame = 2 * view.frameWidth();
    const int scrollBar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
    // Room for the vertical scroll bar is kept unless it can never show.
    return total + beside + frame + (view.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : scrollBar);
}

bool PlacedByHand(const QWidget& widget)
{
    const QWidget* parent = widget.parentWidget();
    if (!parent || widget.isWindow())
        return false;
    const QLayout* layout = parent->layout();
    // A control counts as placed by hand when its parent has no layout, or the layout does not
    // hold it.
    return !layout || layout->indexOf(&widget) < 0;
}

bool HoldsPlacedControls(const QWidget& widget)
{
    if (widget.layout() || qobject_cast<const QAbstractScrollArea*>(&widget) ||
        qobject_cast<const QTabWidget*>(&widget))
        return false;
    // The class must be exactly QWidget, not a subclass, so custom widgets are not entered.
    return qobject_cast<const QGroupBox*>(&widget) || widget.metaObject() == &QWidget::staticMetaObject;
}

} // namespace

int GrowToFitTexts(QWidget& container)
{
    std::vector<QWidget*> children;
    for (QObject* object : container.children())
        if (auto* child = qobject_cast<QWidget*>(object); child && PlacedByHand(*child) && !child->isHidden())
            children.push_back(child);
    if (children.empty())
        return 0;
    int rightBefore = 0;
    for (const QWidget* child : children)
        rightBefore = std::max(rightBefore, child->geometry().right());
    // The free space to the right of the rightmost child, which is kept after growing. For
    // example, a 300-pixel container whose rightmost child ends at 279 has a margin of 20.
    const int margin = std::max(0, container.width() - 1 - rightBefore);

    // Left to right, so that what moves along is fitted where it lands.
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    for (QWidget* child : children) {
        const QRect before = child->geometry();
        if (HoldsPlacedControls(*child))
            GrowToFitTexts(*child); // widens the child itself
        int width = std::max(child->width(), NeededWidth(*child));
        if (auto* view = qobject_cast<QAbstractItemView*>(child))
            width = std::max(width, FitColumns(*view));
        if (width > child->width())
            child->resize(width, child->height());
        const int grow = child->width() - before.width();
        if (grow <= 0)
            continue;
        for (QWidget* other : children) {
            const QRect place = other->geometry();
            // Controls that overlap the child's old rows and start right of its old right edge
            // (with 2 pixels of tolerance) shift right by the growth. The left-to-right order
            // means they are fitted later at their new place.
            const bool sameRows = place.top() <= before.bottom() && place.bottom() >= before.top();
            if (other != child && sameRows && place.left() > before.right() - 2)
                other->move(place.x() + grow, place.y());
        }
    }

    int rightAfter = 0;
    for (const QWidget* child : children)
        rightAfter = std::max(rightAfter, child->geometry().right());
    // Continuing the margin example: if the children now end at 329, the growth is 329 + 1 + 20 −
    // 300 = 50.
    const int grow = rightAfter + 1 + margin - container.width();
    if (grow <= 0)
        return 0;
    container.resize(container.width() + grow, container.height());
    return grow;
}

QSize GrowWrappedLabel(QLabel& label)
{
    QWidget* container = label.parentWidget();
    // Only a word-wrapped label with a parent and no layout is grown.
    if (!container || !label.wordWrap() || !PlacedByHand(label))
        return QSize(0, 0);
    const int chrome = label.width() - label.contentsRect().width() + 2 * label.margin();
    int widest = 0;
    for (const QString& word : label.text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, label.fontMetrics().horizontalAdvance(word));
    const QRect before = label.geometry();
    // The label widens until its longest word fits on one line, then grows taller to the height it
    // needs at that width.
    const int wider = std::max(0, widest + chrome - before.width());
    const int taller = std::max(0, label.heightForWidth(before.width() + wider) - before.height());
    if (wider == 0 && taller == 0)
        return QSize(0, 0);
    for (QObject* object : container->children()) {
        auto* other = qobject_cast<QWidget*>(object);
        if (!other || other == &label || !PlacedByHand(*other))
            continue;
        const QRect place = other->geometry();
        // Controls wholly below the label move down by the added height. Controls to its right in
        // overlapping rows move right by the added width.
        if (place.top() > before.bottom())
            other->move(place.x(), place.y() + taller);
        else if (place.left() > before.right() - 2 && place.bottom() >= before.top())
            other->move(place.x() + wider, place.y());
    }
    label.resize(before.width() + wider, before.height() + taller);
    const QSize size = container->size() + QSize(wider, taller);
    if (container->isWindow()) {
        // A window of fixed size stays fixed, at the new size.
        if (container->minimumSize() == container->maximumSize())
            container->setFixedSize(size);
        // The maximum size is raised so that the resize below is not clamped.
        container->setMaximumSize(container->maximumSize().expandedTo(size));
    }
    container->resize(size);
    return QSize(wider, taller);
}

QString TitleBarText(const QWidget& window)
{
    const QString title = window.windowTitle();
    const QString program = QApplication::applicationDisplayName();
    // An untitled window, an empty program name or a title that already ends with the program name
    // leaves the title as it is.
    if (title.isEmpty() || program.isEmpty() || title.endsWith(program))
        return title;
    return title + QStringLiteral(u" \u2014 ") + program;
}

int TitleBarWidth(const QWidget& window)
{
    // Title bars draw their text bold.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    // Each side gets kTitleBarSide, so a 200-pixel title needs 360 pixels.
    return QFontMetrics(font).horizontalAdvance(TitleBarText(window)) + 2 * kTitleBarSide;
}

void FitWindowTitle(QWidget& window)
{
    const int needed = TitleBarWidth(window);
    // The window only grows; it is never narrowed to its title.
    if (window.windowTitle().isEmpty() || window.width() >= needed)
        return;
    // A window of fixed size keeps a fixed size, the title's width.
    if (window.minimumWidth() == window.maximumWidth())
        window.setFixedWidth(needed);
    else if (window.maximumWidth() < needed)
        window.setMaximumWidth(needed);
    // The limits are raised first, so the new width is not clamped to the old maximum.
    window.resize(needed, window.height());
}

} // namespace tarnwick
