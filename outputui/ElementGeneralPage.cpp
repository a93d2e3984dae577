/*
 * Builds the element sheet's General page, loads it from the sheet's working node, checks it on
 * leaving and writes it back on OK. OnInitDialog copies the node's text item into m_datum, fills
 * the template and field lists, and picks either the fixed value or a template and field.
 * OnTemplateChanged and OnFieldChanged keep m_rememberedField, so a chosen field survives a switch
 * of template. OnKillActive checks the entries, asks once before subelements are discarded, and
 * only then stores m_name and m_datum; OnOK writes those two into the working node. m_initialized
 * makes both skip a page that was never shown.
 */
#include "outputui/ElementGeneralPage.h"

#include "outputui/DatumDefinitionDlg.h"
#include "outputui/ElementDialogStrings.h"
#include "outputui/ElementDialogSupport.h"
#include "outputui/ElementPropertiesSheet.h"

#include "core/Messages.h"
#include "core/TextUtils.h"
#include "core/XmlText.h"
#include "dialogbase/ColorEdit.h"
#include "engine/ReportDB.h"
#include "engine/ReportDBIter.h"
#include "schema/ElementPaths.h"
#include "schema/ElementTree.h"
#include "schema/XsdTypes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace tarnwick {

using namespace elementui;

namespace {

// A text with characters Windows-1252 cannot hold is refused, naming them.
bool RefuseElementTextOutsideCharacterSet(QLineEdit* edit)
{
    // Returning false lets OnKillActive pass this result straight on, which keeps the page active
    // with the focus on the text that needs mending.
    ShowOutsideCharacterSet(MB_OK | MB_ICONSTOP, edit->text());
    edit->setFocus();
    return false;
}

} // namespace

// The controls are built at once; their values are only loaded in OnInitDialog.
CElementGeneralPage::CElementGeneralPage(CElementPropertiesSheet& sheet)
    : CPropertyPage(kElementGeneralPageId), m_sheet(sheet)
{
    CreateControls();
}

void CElementGeneralPage::CreateControls()
{
    resize(370, 290);
    auto* nameLabel = new QLabel(tr("&Name:"), this);
    nameLabel->setGeometry(10, 12, 80, 20);
    m_nameEdit = MakeControl<QLineEdit>(this, kIdElementName, {95, 10, 265, 22});
    nameLabel->setBuddy(m_nameEdit);

    auto* contentsLabel = new QLabel(tr("Contents:"), this);
    contentsLabel->setGeometry(10, 40, 80, 20);
    m_text = MakeControl<QRadioButton>(this, kIdContentText, {95, 40, 100, 20});
    m_text->setText(tr("&Text"));
    m_elements = MakeControl<QRadioButton>(this, kIdContentElements, {200, 40, 120, 20});
    m_elements->setText(tr("&Elements"));
    // Two separate button groups: text or elements, and report or fixed value, are chosen
    // independently of each other.
    auto* contents = new QButtonGroup(this);
    contents->addButton(m_text);
    contents->addButton(m_elements);

    auto* typeLabel = new QLabel(tr("Base &datatype (optional):"), this);
    typeLabel->setGeometry(10, 68, 160, 20);
    m_datatype = MakeControl<CColorEdit>(this, kIdElementDatatype, {175, 66, 150, 22});
    typeLabel->setBuddy(m_datatype);
    m_browse = MakeControl<QPushButton>(this, kIdElementBrowse, {330, 66, 30, 22});
    m_browse->setText(QStringLiteral("..."));
    // The browse button works only when the context holds a browser; the default context holds
    // CBrowseForDatatype::Browse.
    m_browse->setEnabled(static_cast<bool>(m_sheet.Context().browseDatatype));

    m_mapping = MakeControl<QGroupBox>(this, kIdElementMapping, {10, 96, 350, 140});
    m_mapping->setTitle(tr("Mapping"));
    m_fromReport = MakeControl<QRadioButton>(m_mapping, kIdElementFromReport, {10, 20, 120, 20});
    m_fromReport->setText(tr("From &report:"));
    m_templateLabel = MakeControl<QLabel>(m_mapping, kIdElementTemplateLabel, {30, 44, 60, 20});
    m_templateLabel->setText(tr("Template:"));
    m_templates = MakeControl<QComboBox>(m_mapping, kIdElementTemplates, {95, 42, 245, 22});
    m_fieldLabel = MakeControl<QLabel>(m_mapping, kIdElementFieldLabel, {30, 70, 60, 20});
    m_fieldLabel->setText(tr("Field:"));
    m_fieldList = MakeControl<QComboBox>(m_mapping, kIdElementFields, {95, 68, 245, 22});
    m_fixed = MakeControl<QRadioButton>(m_mapping, kIdElementFixed, {10, 100, 100, 20});
    m_fixed->setText(tr("&Fixed value:"));
    m_fixedText = MakeControl<QLineEdit>(m_mapping, kIdElementFixedText, {115, 98, 225, 22});
    auto* sources = new QButtonGroup(this);
    sources->addButton(m_fromReport);
    sources->addButton(m_fixed);

    m_suppress = MakeControl<QCheckBox>(this, kIdElementSuppress, {10, 244, 250, 20});
    m_suppress->setText(tr("Suppress if value is empty"));

    // clicked fires only for the user's clicks, not for setChecked, so OnInitDialog has to call
    // UpdateEnabling itself.
    for (QRadioButton* radio : {m_text, m_elements, m_fromReport, m_fixed})
        connect(radio, &QRadioButton::clicked, this, &CElementGeneralPage::UpdateEnabling);
    // currentIndexChanged also fires for changes made in code, which is why each filling and
    // selection done in code blocks these signals.
    connect(m_templates, &QComboBox::currentIndexChanged, this, &CElementGeneralPage::OnTemplateChanged);
    connect(m_fieldList, &QComboBox::currentIndexChanged, this, &CElementGeneralPage::OnFieldChanged);
    connect(m_browse, &QPushButton::clicked, this, &CElementGeneralPage::OnBrowseDatatype);
    connect(m_datatype, &QLineEdit::textChanged, this, &CElementGeneralPage::RecolorDatatype);
}

void CElementGeneralPage::FillFieldList(int level)
{
    // Filling is no choice of the user's: the remembered field stays.
    const QSignalBlocker block(m_fieldList);
    m_fieldList->clear();
    const CReportDB* fields = m_sheet.Context().fields;
    // With no template (level below zero) or no field table, the list stays empty with nothing
    // chosen.
    if (level < 0 || !fields)
        return;
    // The report fields, then the calculated ones; the list sorts them all.
    for (bool calculated : {false, true}) {
        CTableFieldSelector selector;
        selector.SelectLevel(level);
        if (calculated)
            selector.SelectCalculated();
        else
            selector.SelectReal();
        CReportDBIter iter(fields, selector);
        for (CTableField* field = iter.First(); field; field = iter.Next()) {
            if (!field->IsFilter())
                InsertSorted(m_fieldList, field->GetName());
        }
    }
    // The first entry is the lowest in case-insensitive order; with an empty list nothing is
    // chosen.
    m_fieldList->setCurrentIndex(m_fieldList->count() > 0 ? 0 : -1);
}

int CElementGeneralPage::FindTemplateItem(int level) const
{
    // Looks up the entry whose data is the template index, as FillTemplateList stores it; -1 when
    // the template is not listed because it has no sample lines.
    return level < 0 ? -1 : m_templates->findData(level);
}

bool CElementGeneralPage::OnInitDialog()
{
    const CElementNode& node = m_sheet.GetWorkingNode();
    if (const CDatum* text = node.FindTextDatum())
        m_datum = *text;

    m_nameEdit->setText(Q(node.GetName()));
    // An element with children holds elements, whatever its text flag says.
    if (!m_sheet.HasChildren() && node.HasText())
        m_text->setChecked(true);
    else
        m_elements->setChecked(true);

    {
        // FillTemplateList ends with no entry chosen; the blocker keeps OnTemplateChanged from
        // running during the fill.
        const QSignalBlocker block(m_templates);
        FillTemplateList(m_templates, m_sheet.Levels());
    }
    // A fixed value's level is below zero, so its field list starts out empty.
    FillFieldList(m_datum.GetLevel());

    if (m_datum.GetLevel() < 0) {
        m_fixed->setChecked(true);
        m_fixedText->setText(Q(m_datum.GetStaticValue()));
        // A template is proposed for a switch to the report: from the
        // element's parent (for a new element or a top one, the command item).
        const CElementTreeItem* item = m_sheet.GetEditedItem();
        const CElementTreeItem* from = item && item->GetParent() ? item->GetParent() : m_sheet.Context().commandItem;
        // The proposal becomes m_proposed, which GetProposedTemplate reports. When it is not among
        // the listed templates, nothing is chosen and the field list stays empty.
        m_proposed = SuggestTemplate(from, CDatumDefinitionDlg::GetLastTemplateChosen(), m_sheet.Levels());
        const int at = FindTemplateItem(m_proposed);
        if (at >= 0) {
            {
                const QSignalBlocker block(m_templates);
                m_templates->setCurrentIndex(at);
            }
            // m_rememberedField is still empty here, so the field list keeps its first entry
            // chosen.
            FillFieldList(m_proposed);
        }
    } else {
        m_fromReport->setChecked(true);
        {
            const QSignalBlocker block(m_templates);
            // A template that no longer has sample lines leaves nothing chosen, while the field
            // list still shows that level's fields; OK then asks for a template.
            m_templates->setCurrentIndex(FindTemplateItem(m_datum.GetLevel()));
        }
        const QSignalBlocker block(m_fieldList);
        const int at = m_fieldList->findText(Q(m_datum.GetFieldName()), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        // The field is chosen by its exact name: a field that is gone leaves
        // none chosen, so OK asks for one instead of mapping another quietly.
        m_fieldList->setCurrentIndex(at);
        // Remembered so that a switch to another template that has a field of the same name
        // chooses that field again.
        m_rememberedField = m_datum.GetFieldName();
    }

    m_datatype->SetBkColor(kWhite);
    m_datatype->setText(Q(m_datum.GetDatatype()));
    RecolorDatatype();
    m_suppress->setChecked(m_datum.GetSuppressIfEmpty());
    UpdateEnabling();
    m_initialized = true;
    return true;
}

// Everything in the mapping box and the suppress box depends on Text being chosen. Template and
// field also need From report, and the fixed text needs Fixed value; with Elements chosen all of
// them are disabled.
void CElementGeneralPage::UpdateEnabling()
{
    const bool text = m_text->isChecked();
    m_templates->setEnabled(text && m_fromReport->isChecked());
    m_fieldList->setEnabled(text && m_fromReport->isChecked());
    m_fixedText->setEnabled(text && m_fixed->isChecked());
    for (QWidget* widget : {static_cast<QWidget*>(m_fromReport), static_cast<QWidget*>(m_fixed),
                            static_cast<QWidget*>(m_suppress), static_cast<QWidget*>(m_mapping),
                            static_cast<QWidget*>(m_templateLabel), static_cast<QWidget*>(m_fieldLabel)})
        widget->setEnabled(text);
}

void CElementGeneralPage::RecolorDatatype()
{
    // Trimmed first, so a datatype typed with spaces around it is coloured as if the spaces were
    // not there.
    const std::string typed(TrimWhitespace(A(m_datatype->text())));
    m_datatype->SetTextColor(IsXsdTypeName(typed) ? kBlue : kBlack);
}

// FillFieldList blocks the list's signals, so its default choice leaves m_rememberedField alone.
// If the new template has a field with the remembered exact name, that field is chosen; otherwise
// its first field stays chosen and the name is kept for the next switch.
void CElementGeneralPage::OnTemplateChanged()
{
    FillFieldList(SelectedTemplate(m_templates));
    if (!m_rememberedField.empty()) {
        const int at = m_fieldList->findText(Q(m_rememberedField), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (at >= 0) {
            const QSignalBlocker block(m_fieldList);
            m_fieldList->setCurrentIndex(at);
        }
    }
}

void CElementGeneralPage::OnFieldChanged()
{
    // An index of -1 comes from an emptied list and is ignored, so the remembered field survives a
    // template that has no fields.
    if (m_fieldList->currentIndex() >= 0)
        m_rememberedField = A(m_fieldList->currentText());
}

void CElementGeneralPage::OnBrowseDatatype()
{
    const auto& browse = m_sheet.Context().browseDatatype;
    if (!browse)
        return;
    const std::optional<std::string> chosen = browse(this);
    // An empty answer or an empty name leaves the datatype as it was.
    if (chosen && !chosen->empty())
        m_datatype->setText(Q(*chosen)); // recoloured by the change
}

bool CElementGeneralPage::Refuse(unsigned id, QWidget* focus, const std::string& argument)
{
    if (argument.empty())
        ShowMessage(MB_OK, id);
    else
        ShowMessage(MB_OK, id, argument.c_str());
    focus->setFocus();
    return false;
}

bool CElementGeneralPage::OnKillActive()
{
    // A page that was never shown has loaded nothing, so there is nothing to check.
    if (!m_initialized)
        return true;
    const std::optional<std::string> exact = cp1252::fromQStringExact(m_nameEdit->text());
    // The lossy conversion is used only when the exact one fails, and then only to find out
    // whether the name is empty.
    const std::string name(TrimWhitespace(exact ? *exact : A(m_nameEdit->text())));
    const bool text = m_text->isChecked();
    const bool fromReport = text && m_fromReport->isChecked();
    if (name.empty()) {
        std::string offered;
        // For an empty name with a report field chosen, an XML name made from that field is put
        // into the edit after the message, for the user to accept or change.
        if (fromReport && m_fieldList->currentIndex() >= 0)
            offered = MakeXmlName(A(m_fieldList->currentText()));
        ShowMessage(MB_OK, elementtext::kNameRequired);
        m_nameEdit->setText(Q(offered));
        m_nameEdit->setFocus();
        return false;
    }
    // A character without a Windows-1252 byte: the name stays as typed, for mending.
    // Valid XML, maybe, but no name the program can write: the letters are named.
    if (!exact)
        return RefuseElementTextOutsideCharacterSet(m_nameEdit);
    if (!IsValidQName(name)) {
        // The trimmed name is written back into the edit, so the refusal shows exactly the name
        // that was checked.
        m_nameEdit->setText(Q(name));
        return Refuse(elementtext::kNotElementName, m_nameEdit, name);
    }

    // The fixed value and the datatype are kept as typed: a character that
    // Windows-1252 cannot hold is refused, never stored as "?".
    const std::optional<std::string> fixedText = cp1252::fromQStringExact(m_fixedText->text());
    // The fixed text is checked only for a fixed value, and the datatype only for a text element;
    // text in a disabled control does not matter.
    if (text && !fromReport && !fixedText)
        return RefuseElementTextOutsideCharacterSet(m_fixedText);
    const std::optional<std::string> datatype = cp1252::fromQStringExact(m_datatype->text());
    if (text && !datatype)
        return RefuseElementTextOutsideCharacterSet(m_datatype);

    // A copy is filled, so a refusal below leaves m_datum as it was.
    CDatum filled = m_datum;
    if (text) {
        if (fromReport) {
            const int level = SelectedTemplate(m_templates);
            if (level < 0)
                return Refuse(elementtext::kChooseTemplate, m_templates);
            if (m_fieldList->currentIndex() < 0)
                return Refuse(elementtext::kChooseField, m_fieldList);
            filled.SetLevel(level);
            filled.SetFieldName(A(m_fieldList->currentText()));
        } else {
            filled.SetLevel(kFixedValueLevel);
            filled.SetFieldName("");
            filled.SetStaticValue(*fixedText);
        }
        filled.SetSuppressIfEmpty(m_suppress->isChecked());
    }

    // Asked at most once per sheet: after Yes, later leaves of the page do not ask again, while No
    // keeps the page active.
    if (text && m_sheet.HasChildren() && !m_askedDiscard) {
        if (ShowMessage(MB_YESNO | MB_ICONSTOP, elementtext::kDiscardSubelements) != IDYES)
            return false;
        m_askedDiscard = true;
    }

    // Stored only after every check has passed; the template is also kept as the next element's
    // proposal, which OnInitDialog reads back.
    m_name = name;
    if (text) {
        m_datum = filled;
        if (fromReport)
            CDatumDefinitionDlg::SetLastTemplateChosen(filled.GetLevel());
    }
    return true;
}

void CElementGeneralPage::OnOK()
{
    if (!m_initialized)
        return;
    CElementNode& node = m_sheet.GetWorkingNode();
    // m_name was set by the last successful OnKillActive; OnOK relies on that check having run
    // first.
    node.SetName(m_name);
    if (m_text->isChecked()) {
        CDatum* text = node.FindTextDatum();
        if (!text)
            text = node.AddDatum(CDatum(m_name, kDatumText));
        CDatum datum = m_datum;
        datum.SetName(m_name);
        datum.SetKind(kDatumText);
        // The datatype is read from the edit here rather than from m_datum; OnKillActive has
        // already refused characters that Windows-1252 cannot hold.
        datum.SetDatatype(A(m_datatype->text()));
        *text = datum;
    } else if (CDatum* text = node.FindTextDatum()) {
        // Subelements: the text goes, the attributes stay.
        node.RemoveDatum(text);
    }
}

} // namespace tarnwick
