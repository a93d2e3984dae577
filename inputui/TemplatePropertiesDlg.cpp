/*
 * Builds and runs the Template Context dialog for one template of a CLevelArray. The constructor
 * lays out two radio groups, a fallback label in each, a suppression check box and the OK, Cancel
 * and Help buttons. OnInitDialog then fills their texts from the string table, with the template's
 * and its parent's names put in. It shows either the radios or the labels, depending on whether
 * the template has a parent. accept writes the choices back into the level record in place;
 * callers then act only on an Accepted result.
 */
#include "inputui/TemplatePropertiesDlg.h"

#include "buildengine/KnitChecks.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "engine/LevelArray.h"
#include "engine/LevelTypes.h"
#include "inputui/TemplatePaneText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

// Creates a T with the given text and ties it to its control id through the object name
// ControlName makes from that id.
template <typename T>
T* Make(QWidget* parent, int id, const QString& text)
{
    auto* widget = new T(text, parent);
    widget->setObjectName(ControlName(id));
    return widget;
}

} // namespace

// Radio, label and check box texts stay empty here; OnInitDialog fills them once the level record
// has been read.
CTemplatePropertiesDlg::CTemplatePropertiesDlg(QWidget* parent, CLevelArray& levels, int level)
    : CHelpDialog(kDialogId, parent), m_levels(levels), m_level(level)
{
    SetHelpId(kHelp);
    setWindowTitle(tr("Template Context"));

    auto* order = new QGroupBox(tr("Order"), this);
    auto* orderRows = new QVBoxLayout(order);
    m_precedes = Make<QRadioButton>(order, kIdPrecedes, QString());
    m_follows = Make<QRadioButton>(order, kIdFollows, QString());
    m_noDirection = Make<QLabel>(order, kIdNoDirection, QString());
    orderRows->addWidget(m_precedes);
    orderRows->addWidget(m_follows);
    orderRows->addWidget(m_noDirection);
    // Each button group makes its own radios exclusive, so an order choice and a relationship
    // choice are kept independently of each other.
    auto* directions = new QButtonGroup(this);
    directions->addButton(m_precedes);
    directions->addButton(m_follows);

    auto* relation = new QGroupBox(tr("Relationship"), this);
    auto* relationRows = new QVBoxLayout(relation);
    m_oneForMany = Make<QRadioButton>(relation, kIdOneForMany, QString());
    m_oneForEach = Make<QRadioButton>(relation, kIdOneForEach, QString());
    m_manyForEach = Make<QRadioButton>(relation, kIdManyForEach, QString());
    m_noRelationship = Make<QLabel>(relation, kIdNoRelationship, QString());
    relationRows->addWidget(m_oneForMany);
    relationRows->addWidget(m_oneForEach);
    relationRows->addWidget(m_manyForEach);
    relationRows->addWidget(m_noRelationship);
    auto* relations = new QButtonGroup(this);
    relations->addButton(m_oneForMany);
    relations->addButton(m_oneForEach);
    relations->addButton(m_manyForEach);

    m_suppress = Make<QCheckBox>(this, kIdSuppress, QString());

    auto* ok = Make<QPushButton>(this, kIdOk, tr("OK"));
    ok->setDefault(true);
    auto* cancel = Make<QPushButton>(this, kIdCancel, tr("Cancel"));
    auto* help = Make<QPushButton>(this, kIdHelpCommand, tr("&Help"));
    connect(ok, &QPushButton::clicked, this, &CTemplatePropertiesDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTemplatePropertiesDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(order);
    layout->addWidget(relation);
    layout->addWidget(m_suppress);
    layout->addLayout(buttons);
}

bool CTemplatePropertiesDlg::OnInitDialog()
{
    // The record is used by reference, so m_level must be a valid index into m_levels.
    const PlLevel& level = m_levels[m_level];
    const int parent = level.GetParent();
    // A parent index outside 0..kLevelCount-1, such as -1, counts as no parent, and the parent
    // name then falls back to the root text.
    m_hasParent = parent >= 0 && parent < kLevelCount;
    const std::string child = level.GetName();
    const std::string parentName = m_hasParent ? m_levels[parent].GetName() : LoadResString(templatepanetext::kRoot);
    // Each pattern gets the child's and the parent's names through FormatTemplateRelationText; the
    // result is converted from Windows-1252 to a QString.
    const auto text = [&](std::string_view pattern) {
        return cp1252::toQString(FormatTemplateRelationText(pattern, child.c_str(), parentName.c_str()));
    };
    m_precedes->setText(text(LoadResString(templatepanetext::kPrecedes)));
    m_follows->setText(text(LoadResString(templatepanetext::kFollows)));
    m_oneForMany->setText(text(LoadResString(templatepanetext::kOneForMany)));
    m_oneForEach->setText(text(LoadResString(templatepanetext::kOneForEach)));
    m_manyForEach->setText(text(LoadResString(templatepanetext::kManyForEach)));
    // The suppression text is a literal pattern rather than a string-table text, but it goes
    // through the same name substitution.
    m_suppress->setText(text("Suppress repeated occurrences of <child>"));

    // With a parent the five radios show and both labels hide; without one it is the other way
    // round, leaving the check box as the only choice.
    for (QRadioButton* radio : {m_precedes, m_follows, m_oneForMany, m_oneForEach, m_manyForEach})
        radio->setVisible(m_hasParent);
    m_noDirection->setVisible(!m_hasParent);
    m_noRelationship->setVisible(!m_hasParent);
    if (m_hasParent) {
        // Direction 0 checks Precedes and 1 checks Follows; any other stored value leaves both
        // unchecked, and accept then refuses OK until one is picked.
        if (level.GetDirection() == 0)
            m_precedes->setChecked(true);
        else if (level.GetDirection() == 1)
            m_follows->setChecked(true);
        // Relationship 0 is one for each, 1 many for each and 2 one for many; any other value
        // checks nothing.
        switch (level.GetRelationship()) {
        case 0: m_oneForEach->setChecked(true); break;
        case 1: m_manyForEach->setChecked(true); break;
        case 2: m_oneForMany->setChecked(true); break;
        default: break;
        }
    } else {
        // The fallback labels only get texts when they are shown, that is, when there is no
        // parent.
        m_noDirection->setText(cp1252::toQString(LoadResString(templatepanetext::kNoParentDirection)));
        m_noRelationship->setText(cp1252::toQString(LoadResString(templatepanetext::kNoParentRelationship)));
    }
    // Suppression applies with or without a parent, so it is set in both cases.
    m_suppress->setChecked(level.GetSuppressRepeatedRows());
    return CHelpDialog::OnInitDialog();
}

void CTemplatePropertiesDlg::accept()
{
    PlLevel& level = m_levels[m_level];
    // Without a parent the stored direction and relationship are carried through unchanged, so
    // only the suppression flag can differ.
    int direction = level.GetDirection();
    int relationship = level.GetRelationship();
    if (m_hasParent) {
        // The radios map back to the numbers OnInitDialog read: Follows 1, Precedes 0, neither -1.
        // For example, a record holding direction 5 shows no radio checked, and OK without a pick
        // gives -1.
        direction = m_follows->isChecked() ? 1 : m_precedes->isChecked() ? 0 : -1;
        relationship = m_oneForMany->isChecked()    ? 2
                       : m_oneForEach->isChecked()  ? 0
                       : m_manyForEach->isChecked() ? 1
                                                    : -1;
        // A missing choice keeps the dialog open: it beeps and returns without closing or writing
        // anything.
        if (direction < 0 || relationship < 0) {
            QApplication::beep();
            return;
        }
    }
    const bool suppress = m_suppress->isChecked();
    // For example, direction 0, relationship 1 and suppression off both before and after lead to
    // reject(), and the record is not written.
    if (direction == level.GetDirection() && relationship == level.GetRelationship()
        && suppress == level.GetSuppressRepeatedRows()) {
        reject();
        return;
    }
    // All three values are written even when only one changed, and then the dialog closes as
    // Accepted.
    level.SetDirection(direction);
    level.SetRelationship(relationship);
    level.SetSuppressRepeatedRows(suppress);
    CHelpDialog::accept();
}

} // namespace tarnwick
