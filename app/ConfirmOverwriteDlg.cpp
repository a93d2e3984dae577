/*
 * Implements the overwrite question. The constructor lays out a label and four buttons at fixed
 * positions, and each control gets an object name built from its id. OnInitDialog sets the title
 * and finds the label by that name to write the question. Ask runs the dialog and reduces its
 * result to one of four answers. AskConfirmOverwrite builds the dialog on the stack and asks it
 * once.
 */
#include "app/ConfirmOverwriteDlg.h"

#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"

#include <QLabel>
#include <QPushButton>

namespace tarnwick {

namespace {

constexpr unsigned kApplicationTitle = 254;   // "Tarnwick"
constexpr unsigned kReplaceQuestion = 1070;   // 'Do you want to replace the existing "%s"?'

} // namespace

CConfirmOverwriteDlg::CConfirmOverwriteDlg(QWidget* parent, std::string fileName)
    : CHelpDialog(kDialogId, parent), m_fileName(std::move(fileName))
{
    SetHelpId(kHelpContext);
    auto* text = new QLabel(this);
    // OnInitDialog finds this label by the name built from kIdText, so both places must use the
    // same id.
    text->setObjectName(ControlName(kIdText));
    text->setGeometry(10, 10, 420, 44);
    text->setWordWrap(true);
    // Plain text makes a file name containing markup characters display as written.
    text->setTextFormat(Qt::PlainText);

    // Buttons are 96 pixels wide and placed at x = 10, 116, 222 and 328. The last one ends at 424,
    // inside the 434-pixel width. Turning off auto-default keeps Enter going to Yes only.
    const auto makeButton = [this](int id, const QString& label, int x) {
        auto* button = new QPushButton(label, this);
        button->setObjectName(ControlName(id));
        button->setGeometry(x, 64, 96, 24);
        button->setAutoDefault(false);
        return button;
    };
    QPushButton* yes = makeButton(kIdYes, tr("&Yes"), 10);
    yes->setDefault(true);
    QPushButton* yesToAll = makeButton(kIdYesToAll, tr("Yes To &All"), 116);
    QPushButton* no = makeButton(kIdNo, tr("&No"), 222);
    // The Help button gets no connection here; only its id-based object name is set.
    makeButton(kIdHelpCommand, tr("&Help"), 328);
    // Each answer button ends exec with its own code, and Ask passes that code through unchanged.
    connect(yes, &QPushButton::clicked, this, [this] { done(kOverwriteYes); });
    connect(yesToAll, &QPushButton::clicked, this, [this] { done(kOverwriteYesToAll); });
    connect(no, &QPushButton::clicked, this, [this] { done(kOverwriteNo); });
    resize(434, 98);
}

bool CConfirmOverwriteDlg::OnInitDialog()
{
    CHelpDialog::OnInitDialog();
    setWindowTitle(cp1252::toQString(LoadResString(kApplicationTitle)));
    // When the file name is empty, the label stays blank.
    if (!m_fileName.empty()) {
        // The path is native text and goes into the question as it is.
        findChild<QLabel*>(ControlName(kIdText))->setText(FormatResStringQuoting(kReplaceQuestion, PathToQString(m_fileName)));
    }
    return true;
}

int CConfirmOverwriteDlg::Ask()
{
    // Any result other than the three answer codes becomes kOverwriteCancel, not only the 0 from
    // Escape.
    const int answer = exec();
    // Escape and the close button reject the dialog (0); that is Cancel.
    return answer == kOverwriteYes || answer == kOverwriteYesToAll || answer == kOverwriteNo ? answer
                                                                                             : kOverwriteCancel;
}

int AskConfirmOverwrite(QWidget* parent, std::string_view fileName)
{
    // The string_view is copied into a std::string because the dialog keeps the name until
    // OnInitDialog runs. The dialog is destroyed when this function returns.
    CConfirmOverwriteDlg dialog(parent, std::string(fileName));
    return dialog.Ask();
}

} // namespace tarnwick
