#pragma once
// The document's questions asked with the program's own dialogs: the save
// prompt as a message box, file names with the file dialogs.

#include "app/ProfileDocument.h"

#include <QFontMetrics>
#include <QPointer>
#include <QWidget>

namespace tarnwick {

class CDialogPrompts final : public IDocumentPrompts {
public:
    void SetParent(QWidget* parent) { m_parent = parent; }

    int AskSaveChanges(const std::string& title) override;
    std::string AskSavePath(const std::string& proposedPath) override;
    // The open dialog of Open Profile: an existing file in the profile folder; empty when cancelled.
    std::string AskOpenPath(const std::string& folder);

private:
    QPointer<QWidget> m_parent;
};

// The text broken into lines of at most limit pixels, between letters.
QString BreakIntoLines(const QString& text, const QFontMetrics& metrics, int limit);

// A filter of the string table ("Text (*.a;*.b)|*.a;*.b") as a file dialog filter ("Text (*.a *.b)").
QString DialogFilterOf(unsigned stringId);

} // namespace tarnwick
