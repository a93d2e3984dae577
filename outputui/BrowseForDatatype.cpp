/*
 * A modal dialog that picks an XSD base datatype. The category combo refills the type list, and
 * choosing a type stores it and shows it in a read-only box. Browse runs the dialog and returns
 * the chosen name, or nothing on Cancel. The category in use at OK is kept in g_lastCategory for
 * the rest of the run and opens the next dialog.
 */
#include "outputui/BrowseForDatatype.h"

#include "outputui/ElementDialogStrings.h"
#include "outputui/ElementDialogSupport.h"

#include "core/Messages.h"
#include "dialogbase/ColorEdit.h"
#include "schema/XsdTypes.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <vector>

namespace tarnwick {

using namespace elementui;

namespace {


// The category chosen last, for the run only.
int g_lastCategory = kXsdStrings;

} // namespace

int CBrowseForDatatype::GetLastCategory()
{
    return g_lastCategory;
}

void CBrowseForDatatype::SetLastCategory(int category)
{
    // A category outside 0 to kXsdCategoryCount - 1 is ignored, so g_lastCategory always names a
    // real category.
    if (category >= 0 && category < kXsdCategoryCount)
        g_lastCategory = category;
}

std::optional<std::string> CBrowseForDatatype::Browse(QWidget* parent)
{
    CBrowseForDatatype dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetDatatype();
}

CBrowseForDatatype::CBrowseForDatatype(QWidget* parent) : CHelpDialog(kBrowseDatatypeDialogId, parent)
{
    SetHelpId(kBrowseDatatypeHelp);
    setWindowTitle(tr("Browse for Base Datatype"));
    resize(230, 240);
    auto* categoriesLabel = new QLabel(tr("&Categories:"), this);
    categoriesLabel->setGeometry(10, 10, 210, 18);
    m_categories = MakeControl<QComboBox>(this, kIdDatatypeCategories, {10, 30, 210, 22});
    categoriesLabel->setBuddy(m_categories);
    m_types = MakeControl<QListWidget>(this, kIdDatatypeList, {10, 58, 210, 100});
    auto* chosenLabel = new QLabel(tr("Base Datatype:"), this);
    chosenLabel->setGeometry(10, 166, 90, 20);
    m_chosen = MakeControl<CColorEdit>(this, kIdDatatypeChosen, {100, 164, 120, 22});
    m_chosen->setReadOnly(true);

    auto* ok = MakeControl<QPushButton>(this, kIdOk, {10, 206, 66, 23});
    ok->setText(tr("OK"));
    ok->setDefault(true);
    auto* cancel = MakeControl<QPushButton>(this, kIdCancel, {82, 206, 66, 23});
    cancel->setText(tr("Cancel"));
    auto* help = MakeControl<QPushButton>(this, kIdHelpCommand, {154, 206, 66, 23});
    help->setText(tr("&Help"));
    connect(ok, &QPushButton::clicked, this, &CBrowseForDatatype::accept);
    connect(cancel, &QPushButton::clicked, this, &CBrowseForDatatype::reject);
    connect(m_categories, &QComboBox::currentIndexChanged, this, &CBrowseForDatatype::OnCategoryChanged);
    connect(m_types, &QListWidget::currentRowChanged, this, &CBrowseForDatatype::OnTypeChanged);
}

bool CBrowseForDatatype::OnInitDialog()
{
    {
        // Signals are blocked so that adding items does not run OnCategoryChanged for each one;
        // the list is filled once, just below. Each item carries its category as data, and
        // findData maps g_lastCategory to its row.
        const QSignalBlocker block(m_categories);
        for (int category = 0; category < kXsdCategoryCount; ++category)
            m_categories->addItem(Q(LoadResString(elementtext::kCategoryStrings + static_cast<unsigned>(category))),
                                  category);
        m_categories->setCurrentIndex(m_categories->findData(g_lastCategory));
    }
    FillTypeList(g_lastCategory);
    m_chosen->SetTextColor(kBlue);
    return CHelpDialog::OnInitDialog();
}

void CBrowseForDatatype::FillTypeList(int category)
{
    // Signals are blocked so that clearing the list does not run OnTypeChanged. A type chosen
    // under another category stays in m_datatype and in the box until a new one is picked.
    const QSignalBlocker block(m_types);
    m_types->clear();
    std::vector<std::string> names;
    GetXsdTypeNames(names, category);
    for (const std::string& name : names)
        m_types->addItem(Q(name));
    // No row is current, so the user must click a type before one is taken.
    m_types->setCurrentRow(-1);
}

void CBrowseForDatatype::OnCategoryChanged()
{
    const QVariant category = m_categories->currentData();
    if (category.isValid())
        FillTypeList(category.toInt());
}

void CBrowseForDatatype::OnTypeChanged()
{
    const QListWidgetItem* item = m_types->currentItem();
    // There is no item when the list has no current row.
    if (!item)
        return;
    m_datatype = A(item->text());
    m_chosen->setText(item->text());
}

void CBrowseForDatatype::accept()
{
    const QVariant category = m_categories->currentData();
    // The category is remembered only on OK; Cancel leaves the previous one.
    if (category.isValid())
        g_lastCategory = category.toInt();
    CHelpDialog::accept();
}

} // namespace tarnwick
