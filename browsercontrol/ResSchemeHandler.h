#pragma once
// Serves res://tarnwick/<name> from the program's resources (":/tarnwick/pages/").

#include <QWebEngineUrlSchemeHandler>

namespace brightel {

class CResSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// The resource path of a res:// URL's page, empty when the URL names none.
QString ResourcePathOf(const QUrl& url);

} // namespace brightel
