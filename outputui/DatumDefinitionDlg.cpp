/*
 * Defines one data item of an output element by editing a copy of it, m_datum. The constructor
 * copies the edited item (a default one when it is null) and records the owner's attribute names
 * and whether the owner has text. It also asks the optional suggester for a template.
 * CreateControls builds the widgets, and OnInitDialog fills the template and field combos and
 * loads the copy into them. Changing the template refills the field list and reselects the field
 * remembered by name. accept checks the entries in a fixed order and writes the copy, and the
 * template chosen last survives between openings in a static.
 */
#include "outputui/DatumDefinitionDlg.h"

#include "outputui/ElementDialogStrings.h"

#include "dialogbase/ColorEdit.h"
#include "dialogbase/DialogIds.h"
#include "core/Messages.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "core/XmlText.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/ReportDBIter.h"
#include "outputui/ElementDialogSupport.h"
#include "schema/ElementNode.h"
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

#include <algorithm>

namespace tarnwick {

using namespace elementui;

namespace {

// Local names for the message and string ids shared with the other element dialogs.
constexpr unsigned kMsgNameRequired = elementtext::kNameRequired;
constexpr unsigned kMsgNotAttributeName = elementtext::kNotAttributeName;
constexpr unsigned kMsgAttributeUsed = elementtext::kAttributeUsed;
constexpr unsigned kMsgChooseTemplate = elementtext::kChooseTemplate;
constexpr unsigned kMsgChooseField = elementtext::kChooseField;
constexpr unsigned kTextUntitled = elementtext::kUntitled;


// A placeholder title. OnInitDialog replaces "<name>" with the item's name.
const char* const kCaption = "Data item - <name>";

// The template chosen last, kept from one opening of the dialog to the next.
int g_lastTemplateChosen = -1;

// Used where exact Windows-1252 conversion is not needed: to colour the datatype, and to test for
// an empty name when the exact conversion fails.
std::string Trimmed(const QString& text)
{
    return std::string(TrimWhitespace(A(text)));
}

} // namespace

int CDatumDefinitionDlg::GetLastTemplateChosen()
{
    return g_lastTemplateChosen;
}

void CDatumDefinitionDlg::SetLastTemplateChosen(int level)
{
    g_lastTemplateChosen = level;
}

// m_datum gets a default item for a new one. m_edited keeps the original so accept can let an
// attribute keep its own name.
CDatumDefinitionDlg::CDatumDefinitionDlg(QWidget* parent, const CDatum* datum, const CElementNode* owner,
                                         const CLevelArray& levels, const CReportDB& fields,
                                         CDatumDialogServices services)
    : CHelpDialog(kDatumDialogId, parent),
      m_datum(datum ? *datum : CDatum()),
      m_edited(datum),
      m_levels(levels),
      m_fields(fields),
      m_services(std::move(services))
{
    SetHelpId(kDatumDialogHelp);
    if (owner) {
        m_nodeHasText = owner->HasText();
        // The names include the edited item's own name. accept exempts that name through
        // keepsOwnName.
        for (const auto& item : owner->GetDatums()) {
            if (item->IsAttribute())
                m_attributeNames.push_back(item->GetName());
        }
        // Editing the element's own text item: it stays the text.
        m_editingTextItem = datum && datum->IsText() && owner->FindTextDatum()
                            && (owner->FindTextDatum() == datum || *owner->FindTextDatum() == *datum);
        // The suggester gets the template chosen last as its proposal. Its answer is used only if
        // OnInitDialog finds that template in the list.
        if (owner->GetTreeItem() && m_services.suggestTemplate)
            m_suggestedTemplate = m_services.suggestTemplate(owner->GetTreeItem(), g_lastTemplateChosen);
    }
    CreateControls();
}

void CDatumDefinitionDlg::CreateControls()
{
    setWindowTitle(Q(kCaption));
    resize(360, 300);
    auto* nameLabel = new QLabel(tr("&Name: "), this);
    nameLabel->setGeometry(10, 12, 80, 20);
    m_name = MakeControl<QLineEdit>(this, kIdDatumName, {95, 10, 255, 22});
    nameLabel->setBuddy(m_name);

    m_text = MakeControl<QRadioButton>(this, kIdTextElement, {95, 38, 120, 20});
    m_text->setText(tr("&Text element"));
    m_attribute = MakeControl<QRadioButton>(this, kIdAttribute, {220, 38, 120, 20});
    m_attribute->setText(tr("&Attribute"));
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_text);
    kinds->addButton(m_attribute);

    auto* typeLabel = new QLabel(tr("Base &datatype (optional):"), this);
    typeLabel->setGeometry(10, 66, 160, 20);
    m_datatype = MakeControl<CColorEdit>(this, kIdDatatype, {175, 64, 140, 22});
    typeLabel->setBuddy(m_datatype);
    m_browse = MakeControl<QPushButton>(this, kIdBrowseDatatype, {320, 64, 30, 22});
    m_browse->setText(QStringLiteral("..."));
    // With no browser service the "..." button stays disabled, and OnBrowseDatatype also returns
    // early.
    m_browse->setEnabled(static_cast<bool>(m_services.browseDatatype));

    m_mapping = MakeControl<QGroupBox>(this, kIdMappingGroup, {10, 94, 340, 140});
    m_mapping->setTitle(tr("Mapping"));
    m_fromReport = MakeControl<QRadioButton>(m_mapping, kIdFromReport, {10, 20, 120, 20});
    m_fromReport->setText(tr("From &report:"));
    m_templateLabel = MakeControl<QLabel>(m_mapping, kIdTemplateLabel, {30, 44, 60, 20});
    m_templateLabel->setText(tr("Template:"));
    m_templates = MakeControl<QComboBox>(m_mapping, kIdTemplateList, {95, 42, 235, 22});
    m_fieldLabel = MakeControl<QLabel>(m_mapping, kIdFieldLabel, {30, 70, 60, 20});
    m_fieldLabel->setText(tr("Field:"));
    m_fieldList = MakeControl<QComboBox>(m_mapping, kIdFieldList, {95, 68, 235, 22});
    m_fixed = MakeControl<QRadioButton>(m_mapping, kIdFixedValue, {10, 100, 100, 20});
    m_fixed->setText(tr("&Fixed value:"));
    m_fixedText = MakeControl<QLineEdit>(m_mapping, kIdFixedText, {115, 98, 215, 22});
    // A separate group from the kind radios, so the text/attribute choice and the source choice
    // are exclusive only within their own pairs.
    auto* sources = new QButtonGroup(this);
    sources->addButton(m_fromReport);
    sources->addButton(m_fixed);

    m_suppress = MakeControl<QCheckBox>(this, kIdSuppressEmpty, {10, 240, 250, 20});
    m_suppress->setText(tr("&Suppress if value is empty"));

    auto* ok = MakeControl<QPushButton>(this, kIdOk, {110, 268, 75, 23});
    ok->setText(tr("OK"));
    ok->setDefault(true);
    auto* cancel = MakeControl<QPushButton>(this, kIdCancel, {192, 268, 75, 23});
    cancel->setText(tr("Cancel"));
    auto* help = MakeControl<QPushButton>(this, kIdHelpCommand, {274, 268, 75, 23});
    help->setText(tr("&Help"));
    connect(ok, &QPushButton::clicked, this, &CDatumDefinitionDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CDatumDefinitionDlg::reject);

    connect(m_fromReport, &QRadioButton::clicked, this, &CDatumDefinitionDlg::UpdateEnabling);
    connect(m_fixed, &QRadioButton::clicked, this, &CDatumDefinitionDlg::UpdateEnabling);
    connect(m_templates, &QComboBox::currentIndexChanged, this, &CDatumDefinitionDlg::OnTemplateChanged);
    connect(m_fieldList, &QComboBox::currentIndexChanged, this, &CDatumDefinitionDlg::OnFieldChanged);
    connect(m_browse, &QPushButton::clicked, this, &CDatumDefinitionDlg::OnBrowseDatatype);
    // Every text change recolours, including setText from the browser and from OnInitDialog.
    connect(m_datatype, &QLineEdit::textChanged, this, &CDatumDefinitionDlg::RecolorDatatype);
}

void CDatumDefinitionDlg::FillTemplateList()
{
    // Blocking signals keeps OnTemplateChanged from running while the list is cleared and
    // refilled.
    const QSignalBlocker block(m_templates);
    m_templates->clear();
    // Only templates with at least one sample are listed, each carrying its level index as item
    // data. Nothing is selected afterwards, so accept refuses a report mapping until a template is
    // chosen.
    for (int level = 0; level < CLevelArray::GetSize(); ++level) {
        if (m_levels[level].GetSampleCount() > 0)
            InsertSorted(m_templates, m_levels[level].GetName(), level);
    }
    m_templates->setCurrentIndex(-1);
}

void CDatumDefinitionDlg::FillFieldList(int level)
{
    // Filling is no choice of the user's: the remembered field stays.
    const QSignalBlocker block(m_fieldList);
    m_fieldList->clear();
    // A negative level, as for a fixed-value item, leaves the list empty.
    if (level < 0)
        return;
    // Both the real and the calculated fields of the level are listed, and filter fields are left
    // out.
    for (bool calculated : {false, true}) {
        CTableFieldSelector selector;
        selector.SelectLevel(level);
        if (calculated)
            selector.SelectCalculated();
        else
            selector.SelectReal();
        CReportDBIter fields(&m_fields, selector);
        for (CTableField* field = fields.First(); field; field = fields.Next()) {
            if (!field->IsFilter())
                InsertSorted(m_fieldList, field->GetName());
        }
    }
    // The first field is selected while signals are still blocked, so m_rememberedField is not
    // overwritten by it.
    m_fieldList->setCurrentIndex(m_fieldList->count() > 0 ? 0 : -1);
}

int CDatumDefinitionDlg::FindTemplateItem(int level) const
{
    // Gives -1 when the level is not listed, e.g. a template that now has no samples.
    return level < 0 ? -1 : m_templates->findData(level);
}

int CDatumDefinitionDlg::SelectedTemplate() const
{
    const QVariant data = m_templates->currentData();
    return data.isValid() ? data.toInt() : -1;
}

bool CDatumDefinitionDlg::OnInitDialog()
{
    FillTemplateList();
    // Fills the fields of the item's own level. For a fixed-value item the list stays empty.
    FillFieldList(m_datum.GetLevel());

    // A fixed-value item still gets the suggested template preselected. Its fields are filled by
    // hand, because the blocked combo does not run OnTemplateChanged.
    if (m_datum.GetLevel() < 0) {
        m_fixed->setChecked(true);
        m_fixedText->setText(Q(m_datum.GetStaticValue()));
        const int suggested = FindTemplateItem(m_suggestedTemplate);
        if (suggested >= 0) {
            FillFieldList(m_suggestedTemplate);
            const QSignalBlocker block(m_templates);
            m_templates->setCurrentIndex(suggested);
        }
    } else {
        m_fromReport->setChecked(true);
        {
            const QSignalBlocker block(m_templates);
            // If the item's template is no longer listed, the index is -1, so nothing shows and
            // accept asks for a template.
            m_templates->setCurrentIndex(FindTemplateItem(m_datum.GetLevel()));
        }
        const QSignalBlocker block(m_fieldList);
        // An exact, case-sensitive match, giving -1 if the field is gone. The name is remembered
        // so a change of template reselects it wherever it exists.
        m_fieldList->setCurrentIndex(
            m_fieldList->findText(Q(m_datum.GetFieldName()), Qt::MatchFixedString | Qt::MatchCaseSensitive));
        m_rememberedField = m_datum.GetFieldName();
    }

    m_suppress->setChecked(m_datum.GetSuppressIfEmpty());

    // For example, the name "price" gives "Data item - price", and an empty name gives the
    // Untitled string.
    std::string caption = kCaption;
    const auto open = caption.find('<');
    const auto close = open == std::string::npos ? std::string::npos : caption.find('>', open);
    if (close != std::string::npos)
        caption.replace(open, close - open + 1,
                        m_datum.GetName().empty() ? LoadResString(kTextUntitled) : m_datum.GetName());
    setWindowTitle(Q(caption));

    m_name->setText(Q(m_datum.GetName()));

    // Checked in this order: the owner's own text item is Text. Otherwise an owner with text, or
    // an attribute item, is Attribute, with Text disabled when the owner already has text.
    // Anything else is Text.
    if (m_editingTextItem) {
        m_text->setChecked(true);
    } else if (m_nodeHasText || m_datum.IsAttribute()) {
        m_attribute->setChecked(true);
        // An element has at most one text item.
        if (m_nodeHasText)
            m_text->setEnabled(false);
    } else {
        m_text->setChecked(true);
    }

    // The background is set once here, and the text colour follows the typed datatype.
    m_datatype->SetBkColor(kWhite);
    m_datatype->setText(Q(m_datum.GetDatatype()));
    RecolorDatatype();

    UpdateEnabling();
    return CHelpDialog::OnInitDialog();
}

void CDatumDefinitionDlg::UpdateEnabling()
{
    // Each combo or edit is enabled only under its own radio button. The labels, radios and group
    // box are re-enabled on every call.
    const bool fromReport = m_fromReport->isChecked();
    m_templates->setEnabled(fromReport);
    m_fieldList->setEnabled(fromReport);
    m_fixedText->setEnabled(m_fixed->isChecked());
    for (QWidget* always : {static_cast<QWidget*>(m_fromReport), static_cast<QWidget*>(m_fixed),
                            static_cast<QWidget*>(m_suppress), static_cast<QWidget*>(m_mapping),
                            static_cast<QWidget*>(m_templateLabel), static_cast<QWidget*>(m_fieldLabel)})
        always->setEnabled(true);
}

void CDatumDefinitionDlg::RecolorDatatype()
{
    // Blue when the trimmed text is an XSD type name, black otherwise.
    m_datatype->SetTextColor(IsXsdTypeName(Trimmed(m_datatype->text())) ? kBlue : kBlack);
}

void CDatumDefinitionDlg::OnTemplateChanged()
{
    // If the new template has a field with the remembered name, it is selected again. Otherwise
    // the first field stays selected and the remembered name is kept for a later template.
    FillFieldList(SelectedTemplate());
    if (!m_rememberedField.empty()) {
        const int at = m_fieldList->findText(Q(m_rememberedField), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (at >= 0) {
            const QSignalBlocker block(m_fieldList);
            m_fieldList->setCurrentIndex(at);
        }
    }
}

void CDatumDefinitionDlg::OnFieldChanged()
{
    // Only a selection made while signals are unblocked reaches here. An index of -1 is ignored.
    if (m_fieldList->currentIndex() >= 0)
        m_rememberedField = A(m_fieldList->currentText());
}

void CDatumDefinitionDlg::OnBrowseDatatype()
{
    if (!m_services.browseDatatype)
        return;
    const std::optional<std::string> chosen = m_services.browseDatatype(this);
    // A cancelled or empty choice leaves the datatype as it was.
    if (chosen && !chosen->empty())
        m_datatype->setText(Q(*chosen)); // recoloured by the change
}

void CDatumDefinitionDlg::accept()
{
    // The order of checks is: the name is present, fits Windows-1252, and is a valid QName; then
    // the fixed text, the datatype, attribute uniqueness and the mapping. Each refusal returns
    // with the dialog still open.
    const std::optional<std::string> exact = cp1252::fromQStringExact(m_name->text());
    const std::string name = exact ? std::string(TrimWhitespace(*exact)) : Trimmed(m_name->text());
    if (name.empty()) {
        // An empty name is answered with an XML name made from the selected field, when From
        // report is chosen.
        std::string offered;
        if (m_fromReport->isChecked() && m_fieldList->currentIndex() >= 0)
            offered = MakeXmlName(A(m_fieldList->currentText()));
        ShowMessage(MB_OK, kMsgNameRequired);
        m_name->setText(Q(offered));
        m_name->setFocus();
        return;
    }
    if (!exact) {
        // The typed text stays as it is, for the user to mend; the letters are named.
        ShowOutsideCharacterSet(MB_OK | MB_ICONSTOP, m_name->text());
        m_name->setFocus();
        return;
    }
    if (!IsValidQName(name)) {
        ShowMessage(MB_OK, kMsgNotAttributeName, name.c_str());
        // The trimmed name is put back, so the user sees the exact text that was refused.
        m_name->setText(Q(name));
        m_name->setFocus();
        return;
    }
    // The fixed value and the datatype are kept as typed: a character that
    // Windows-1252 cannot hold is refused, never stored as "?".
    const std::optional<std::string> fixedText = cp1252::fromQStringExact(m_fixedText->text());
    // The fixed text is checked only when Fixed is chosen. Under From report a failed conversion
    // is ignored.
    if (m_fixed->isChecked() && !fixedText) {
        ShowOutsideCharacterSet(MB_OK | MB_ICONSTOP, m_fixedText->text());
        m_fixedText->setFocus();
        return;
    }
    const std::optional<std::string> datatype = cp1252::fromQStringExact(m_datatype->text());
    if (!datatype) {
        ShowOutsideCharacterSet(MB_OK | MB_ICONSTOP, m_datatype->text());
        m_datatype->setFocus();
        return;
    }

    m_datum.SetName(name);
    // If neither kind is checked, the kind copied from the item is kept.
    if (m_text->isChecked())
        m_datum.SetKind(kDatumText);
    else if (m_attribute->isChecked())
        m_datum.SetKind(kDatumAttribute);

    if (m_datum.IsAttribute()) {
        // An attribute that keeps its own name passes. For example, editing "id" and leaving it
        // "id" is fine, but renaming another attribute to "id" is refused.
        const bool keepsOwnName = m_edited && m_edited->IsAttribute() && m_edited->GetName() == name;
        if (!keepsOwnName
            && std::find(m_attributeNames.begin(), m_attributeNames.end(), name) != m_attributeNames.end()) {
            ShowMessage(MB_OK, kMsgAttributeUsed, name.c_str());
            m_name->setFocus();
            return;
        }
    }

    if (m_fromReport->isChecked()) {
        // The level comes from the template combo's item data, and is -1 when nothing is selected.
        const int level = SelectedTemplate();
        if (level < 0) {
            ShowMessage(MB_OK, kMsgChooseTemplate);
            m_templates->setFocus();
            return;
        }
        if (m_fieldList->currentIndex() < 0) {
            ShowMessage(MB_OK, kMsgChooseField);
            m_fieldList->setFocus();
            return;
        }
        m_datum.SetLevel(level);
        m_datum.SetFieldName(A(m_fieldList->currentText()));
        // Stored for the next opening, where it becomes the suggester's proposal.
        g_lastTemplateChosen = level;
    } else if (m_fixed->isChecked()) {
        // The field name is cleared so a fixed value carries no field mapping.
        m_datum.SetLevel(kFixedValueLevel);
        m_datum.SetFieldName("");
        m_datum.SetStaticValue(*fixedText);
    } else {
        // With neither source checked, the dialog stays open.
        return;
    }

    m_datum.SetDatatype(*datatype);
    // The datatype is stored as converted, which may be empty.
    m_datum.SetSuppressIfEmpty(m_suppress->isChecked());
    CHelpDialog::accept();
}

} // namespace tarnwick
