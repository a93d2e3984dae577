#pragma once
// Which pages may talk to the program, and what they may say.

#include <QString>
#include <QUrl>

namespace brightel {

// A page the program made: one of its res://tarnwick/ pages, or a local file
// inside the trusted folder (the private work folder), links resolved.
bool IsProgramPage(const QUrl& url, const QString& trustedFolder);

// Hyperlink calls the owner acts on: 175 with an element path (XML names
// joined by "/", optionally ending in one or two blanks) or 176 with a
// template name (1 to 31 characters, none of . ! ` [ ] or control characters).
bool IsAcceptedHyperlink(int code, const QString& text);

} // namespace brightel
