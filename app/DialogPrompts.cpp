#include "app/DialogPrompts.h"

#include "core/Messages.h"
#include "core/Win1252.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace tarnwick {

namespace {

constexpr unsigned kOpenProfileTitle = 19;
constexpr unsigned kSaveProfileTitle = 20;
constexpr unsigned kProfileFilter = 21;

} // namespace

QString DialogFilterOf(unsigned stringId)
{
    const QString text = cp1252::toQString(LoadResString(stringId));
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return text;
    QString patterns = text.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return text.left(bar).section(QLatin1Char('('), 0, 0).trimmed() + QStringLiteral(" (") + patterns +
           QLatin1Char(')');
}

int CDialogPrompts::AskSaveChanges(const std::string& title)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QObject::tr("Save changes to %1?").arg(PathToQString(title)),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    box.setObjectName(QStringLiteral("SaveChanges"));
    box.setTextFormat(Qt::PlainText); // the title is a file name
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

std::string CDialogPrompts::AskSavePath(const std::string& proposedPath)
{
    QFileDialog dialog(m_parent, cp1252::toQString(LoadResString(kSaveProfileTitle)),
                       QString::fromStdString(proposedPath), DialogFilterOf(kProfileFilter));
    dialog.setObjectName(QStringLiteral("SaveProfileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pz"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

std::string CDialogPrompts::AskOpenPath(const std::string& folder)
{
    QFileDialog dialog(m_parent, cp1252::toQString(LoadResString(kOpenProfileTitle)), QString::fromStdString(folder),
                       DialogFilterOf(kProfileFilter));
    dialog.setObjectName(QStringLiteral("OpenProfileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("pz"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

} // namespace tarnwick
