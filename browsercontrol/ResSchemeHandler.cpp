#include "browsercontrol/ResSchemeHandler.h"

#include "browsercontrol/ResScheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineUrlRequestJob>

namespace brightel {

namespace {

QByteArray mimeTypeOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return "text/html";
    if (suffix == QLatin1String("css"))
        return "text/css";
    if (suffix == QLatin1String("js"))
        return "text/javascript";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("svg"))
        return "image/svg+xml";
    // Suffixes not listed, and files without one, are sent as application/octet-stream.
    return "application/octet-stream";
}

} // namespace

QString ResourcePathOf(const QUrl& url)
{
    if (url.scheme() != QLatin1String(kResScheme) || url.host() != QLatin1String(kResHost))
        return {};
    // Decoding comes first, so an encoded "%2e%2e" is seen as ".." by the checks below.
    const QString path = url.path(QUrl::FullyDecoded);
    // Names only: nothing that climbs out of the pages folder.
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || clean == QLatin1String("/") || clean.contains(QLatin1String("..")) || clean.contains(u'\\'))
        return {};
    return QStringLiteral(":/tarnwick/pages") + (clean.startsWith(u'/') ? clean : u'/' + clean);
}

void CResSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = ResourcePathOf(job->requestUrl());
    QFile file(path);
    // isFile refuses directories and missing entries, so both end as UrlNotFound.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer is a child of the job and is destroyed with it.
    auto* buffer = new QBuffer(job);
    buffer->setData(file.readAll());
    buffer->open(QIODevice::ReadOnly);
    job->reply(mimeTypeOf(path), buffer);
}

} // namespace brightel
