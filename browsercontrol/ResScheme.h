#pragma once
// The "res" URL scheme of the program's own pages ("res://tarnwick/<name>").
// Web engine schemes must be known before the engine starts, so the program
// calls this early at start-up and the browser control calls it when loaded;
// the second call finds the scheme registered and does nothing.

#include <QWebEngineUrlScheme>

namespace brightel {

inline constexpr char kResScheme[] = "res";
inline constexpr char kResHost[] = "tarnwick";

inline void RegisterResScheme()
{
    if (QWebEngineUrlScheme::schemeByName(kResScheme).name() == kResScheme)
        return;
    QWebEngineUrlScheme scheme(kResScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local: pages from the network can neither load nor link to program pages.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace brightel
