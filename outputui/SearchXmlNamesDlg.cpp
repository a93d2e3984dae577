/*
 * Searches the output element tree for element and attribute names and lets the user pick one
 * path. The constructor places the controls and wires their signals to UpdateButtons, OnSearch and
 * accept. OnInitDialog sets up the list's icons and column, then restores the choices held in a
 * function-local static shared by every instance. OnSearch checks the trimmed text, gathers marked
 * paths from SearchNames starting at the tree root, and filters them by kind using their
 * trailing-blank markers. accept strips the marker and writes the choices back, so only OK updates
 * what the next dialog starts with.
 */
#include "outputui/SearchXmlNamesDlg.h"

#include "core/Messages.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "core/XmlText.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FindHistory.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/ProcessObjects.h"
#include "outputui/ElementTreeCtrl.h"
#include "resources/icons/ProgramIcons.h"
#include "schema/ElementPaths.h"
#include "schema/ElementTree.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace tarnwick {

namespace {

// Resource string ids loaded through LoadResString; kMaxSearchText is the length limit handed to
// the history combo box.
constexpr unsigned kInvalidNamePath = 1410;  // "\"%s\" is not a valid XML element name."
constexpr unsigned kPathColumnTitle = 211;   // "Full path of matching elements and attributes"
constexpr int kMaxSearchText = 255;

// The list's images: an element, an element with text, an attribute.
enum PathKind { kElementPath = 0, kTextElementPath = 1, kAttributePath = 2 };

// Two blanks are tested first, since a path ending in two blanks also ends in one. Example: "x  "
// is an element with text, "x " an attribute, "x" a plain element. The result doubles as the row's
// image index.
PathKind KindOf(const std::string& markedPath)
{
    if (markedPath.ends_with("  "))
        return kTextElementPath;
    if (markedPath.ends_with(' '))
        return kAttributePath;
    return kElementPath;
}

// An id of 0 leaves the object name unset, so labels and group boxes placed that way cannot be
// found through ControlName.
template <typename W>
W* Place(QWidget* parent, int id, const QRect& rect)
{
    auto* widget = new W(parent);
    if (id != 0)
        widget->setObjectName(ControlName(id));
    widget->setGeometry(rect);
    return widget;
}

} // namespace

// Created on first call and kept for the program's run. Defaults: both kinds included, whole-path
// search.
CSearchXmlNames::Choices& CSearchXmlNames::LastChoices()
{
    static Choices choices;
    return choices;
}

CSearchXmlNames::CSearchXmlNames(CElementTreeCtrl& tree, QWidget* parent)
    : CHelpDialog(QStringLiteral("SEARCH_XML_NAMES"), parent), m_tree(tree)
{
    SetHelpId(kSearchXmlNamesHelp);
    setWindowTitle(tr("Search Xml Names"));
    resize(480, 300);

    auto* label = Place<QLabel>(this, 0, {10, 10, 300, 18});
    label->setText(tr("All &or part of the name or path:"));
    // Built directly rather than through Place, because its constructor takes the shared output
    // search history and the length limit.
    m_combo = new CHistoryComboBox(GetOutputSearchHistory(), kMaxSearchText, this);
    m_combo->setObjectName(ControlName(searchnamesid::kText));
    m_combo->setGeometry(10, 30, 370, 24);
    label->setBuddy(m_combo);

    auto* searchIn = Place<QGroupBox>(this, 0, {10, 62, 180, 50});
    searchIn->setTitle(tr("Search in"));
    m_wholePath = Place<QRadioButton>(searchIn, searchnamesid::kWholePath, {8, 22, 90, 22});
    m_wholePath->setText(tr("&Whole path"));
    m_namesOnly = Place<QRadioButton>(searchIn, searchnamesid::kNamesOnly, {98, 22, 80, 22});
    m_namesOnly->setText(tr("&Names only"));

    auto* include = Place<QGroupBox>(this, 0, {200, 62, 180, 50});
    include->setTitle(tr("Include"));
    m_elements = Place<QCheckBox>(include, searchnamesid::kElements, {8, 22, 80, 22});
    m_elements->setText(tr("&Elements"));
    m_attributes = Place<QCheckBox>(include, searchnamesid::kAttributes, {90, 22, 88, 22});
    m_attributes->setText(tr("&Attributes"));

    auto* hint = Place<QLabel>(this, 0, {10, 118, 370, 18});
    hint->setText(tr("Select path to go to on OK, or double-click to go directly."));
    m_list = new CListCtrlEx(0, this);
    m_list->setObjectName(ControlName(searchnamesid::kList));
    m_list->setGeometry(10, 140, 370, 150);

    m_search = Place<QPushButton>(this, searchnamesid::kSearch, {392, 30, 80, 24});
    m_search->setText(tr("&Search"));
    m_search->setDefault(true);
    m_ok = Place<QPushButton>(this, kIdOk, {392, 62, 80, 24});
    m_ok->setText(tr("OK"));
    auto* cancel = Place<QPushButton>(this, kIdCancel, {392, 92, 80, 24});
    cancel->setText(tr("Cancel"));
    auto* help = Place<QPushButton>(this, kIdHelpCommand, {392, 122, 80, 24});
    help->setText(tr("&Help"));

    connect(m_search, &QPushButton::clicked, this, &CSearchXmlNames::OnSearch);
    connect(m_ok, &QPushButton::clicked, this, &CSearchXmlNames::accept);
    connect(cancel, &QPushButton::clicked, this, &CSearchXmlNames::reject);
    // Each edit re-evaluates whether Search may be pressed.
    connect(m_combo, &QComboBox::editTextChanged, this, [this] {
        m_combo->ScrollToTypedText();
        UpdateButtons();
    });
    // Picking a history entry changes the text without typing, so it needs its own update.
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, &CSearchXmlNames::UpdateButtons);
    connect(m_elements, &QCheckBox::clicked, this, &CSearchXmlNames::UpdateButtons);
    connect(m_attributes, &QCheckBox::clicked, this, &CSearchXmlNames::UpdateButtons);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CSearchXmlNames::UpdateButtons);
    // A double click goes straight to the element, as OK does, once the click is over.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this] { QMetaObject::invokeMethod(this, &CSearchXmlNames::accept, Qt::QueuedConnection); });
}

CSearchXmlNames::~CSearchXmlNames() = default;

bool CSearchXmlNames::OnInitDialog()
{
    m_list->SetImageList({ProgramIcon(QStringLiteral("elementtree"), QStringLiteral("element")),
                          ProgramIcon(QStringLiteral("elementtree"), QStringLiteral("element-text")),
                          ProgramIcon(QStringLiteral("mapping"), QStringLiteral("attribute"))});
    // Single row selection matches GetSelectedItem's single index, which UpdateButtons and accept
    // read.
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->AddColumn(cp1252::toQString(LoadResString(kPathColumnTitle)), 0);
    // Long paths scroll sideways rather than being cut.
    m_list->setColumnWidth(0, 3 * m_list->viewport()->width());

    Resizer().Add(m_combo, kAnchorLeft | kAnchorRight | kAnchorTop);
    Resizer().Add(m_list, kAnchorAll);
    Resizer().Add(m_search, kAnchorRight | kAnchorTop);
    SetResizable(true);
    const bool ok = CHelpDialog::OnInitDialog();

    // Applied after the base initialisation; the radio button the choice names is checked and the
    // other is cleared by exclusivity.
    const Choices& choices = LastChoices();
    m_elements->setChecked(choices.elements);
    m_attributes->setChecked(choices.attributes);
    (choices.namesOnly ? m_namesOnly : m_wholePath)->setChecked(true);
    m_combo->Refill(true);
    UpdateButtons();
    return ok;
}

void CSearchXmlNames::UpdateButtons()
{
    // Search needs text and at least one kind checked; OK needs a selected row.
    m_search->setEnabled(!m_combo->currentText().isEmpty() && (m_elements->isChecked() || m_attributes->isChecked()));
    m_ok->setEnabled(m_list->GetSelectedItem() >= 0);
}

bool CSearchXmlNames::OnSearch()
{
    // Text() yields no value when the typed text cannot be held in Windows-1252; that case gets
    // the same refusal as an invalid name path.
    const std::optional<std::string> typed = m_combo->Text();
    std::string text = typed.value_or(std::string());
    TrimLeadingBlanks(text);
    TrimTrailingBlanks(text);
    // A character Windows-1252 lacks is no XML name character of the tree
    // either; the message quotes the text as typed.
    if (!typed || !IsValidNamePath(text)) {
        // The message quotes the combo's own text, trimmed, because the converted text may not
        // exist.
        ShowMessageQuoting(MB_OK | MB_ICONSTOP, kInvalidNamePath, m_combo->currentText().trimmed());
        m_combo->setFocus();
        m_combo->lineEdit()->selectAll();
        return false;
    }

    std::vector<std::string> paths;
    if (const CElementTreeItem* root = m_tree.RootItem())
        SearchNames(*root, root->GetNode().GetName(), cp1252::toUpper(text), paths, m_namesOnly->isChecked());

    // Cleared even when nothing matches, so results of an earlier search never linger.
    m_list->DeleteAllItems();
    const bool elements = m_elements->isChecked();
    const bool attributes = m_attributes->isChecked();
    for (const std::string& path : paths) {
        const PathKind kind = KindOf(path);
        // Attribute paths need Attributes checked; both element kinds need Elements checked.
        if (kind == kAttributePath ? attributes : elements)
            m_list->AddItem(m_list->GetItemCount(), 0, cp1252::toQString(path), kind);
    }
    if (m_list->GetItemCount() > 0) {
        // Only texts that found something enter the history, stored as typed, untrimmed; typed
        // holds a value here because of the check above.
        AddToFindHistory(GetOutputSearchHistory(), *typed);
        m_list->SelectItem(0);
        m_ok->setFocus();
    }
    UpdateButtons();
    // True even when nothing matched; false is kept for refused text.
    return true;
}

void CSearchXmlNames::accept()
{
    // Also reached by the queued double-click; without a selected row the dialog stays open.
    const int row = m_list->GetSelectedItem();
    if (row < 0)
        return;
    m_chosenPath = cp1252::fromQString(m_list->GetItemText(row, 0));
    // Strips the kind marker: "x  " becomes "x".
    TrimTrailingBlanks(m_chosenPath);
    // Written only on OK; Cancel leaves the previous run's choices in place.
    Choices& choices = LastChoices();
    choices.elements = m_elements->isChecked();
    choices.attributes = m_attributes->isChecked();
    choices.namesOnly = m_namesOnly->isChecked();
    CHelpDialog::accept();
}

} // namespace tarnwick
