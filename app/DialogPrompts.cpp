#include "app/DialogPrompts.h"

#include "app/SaveFileDialog.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/TitledMessageBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace tarnwick {

namespace {

constexpr unsigned kOpenProfileTitle = 19;
constexpr unsigned kSaveProfileTitle = 20;
constexpr unsigned kProfileFilter = 21;

} // namespace

QString BreakIntoLines(const QString& text, const QFontMetrics& metrics, int limit)
{
    // Whole letters only: an accent stays with its letter, a pair of
    // surrogates together.
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    QString lines;
    QString line;
    qsizetype start = 0;
    for (qsizetype end = letters.toNextBoundary(); end > 0; start = end, end = letters.toNextBoundary()) {
        const QString letter = text.mid(start, end - start);
        if (!line.isEmpty() && metrics.horizontalAdvance(line + letter) > limit) {
            lines += line + QLatin1Char('\n');
            line.clear();
        }
        line += letter;
    }
    return lines + line;
}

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
    CTitledMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), QString(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    box.setObjectName(QStringLiteral("SaveChanges"));
    box.setTextFormat(Qt::PlainText); // the title is a file name
    // A profile's name holds no blank to wrap at, and the box cuts what it
    // cannot wrap: a long question is broken into lines that fit, so that
    // the whole name and the question mark show.
    const QString question = QObject::tr("Save changes to %1?").arg(PathToQString(title));
    const QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = box.screen();
    const int limit = std::min(screen ? screen->availableGeometry().width() / 2 : 500, 500) * 2 / 3;
    box.setText(BreakIntoLines(question, label ? label->fontMetrics() : box.fontMetrics(), limit));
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
    // The path must exist: a name in a missing folder keeps the dialog open.
    CSaveFileDialog dialog(m_parent, cp1252::toQString(LoadResString(kSaveProfileTitle)),
                           QString::fromStdString(proposedPath), DialogFilterOf(kProfileFilter));
    dialog.setObjectName(QStringLiteral("SaveProfileDialog"));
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
