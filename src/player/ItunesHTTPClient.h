#pragma once

#include "player/ItunesJSONRequestOperation.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

namespace lumora {

// The one HTTP client of the store's Search and Lookup services. Requests are GETs relative to
// the base URL (LUMORA_ITUNES_BASE_URL, read at every request), with the client's default
// headers and the parameters in the query; replies are read as JSON. The client keeps each
// request running until one of its blocks has run on the main thread.
class ItunesHTTPClient {
public:
    using Parameters = QList<QPair<QString, QString>>;

    ItunesHTTPClient();
    ItunesHTTPClient(const ItunesHTTPClient&) = delete;
    ItunesHTTPClient& operator=(const ItunesHTTPClient&) = delete;

    static QUrl baseURL();

    // Sets a header every request carries (a second value replaces the first).
    void setDefaultHeader(const QByteArray& name, const QByteArray& value);
    QByteArray defaultValueForHeader(const QByteArray& name) const;

    // The request as it is sent: the path resolved against the base URL, the parameters
    // percent-encoded into its query in their order.
    LMURLRequest requestWithPath(const QString& path, const Parameters& parameters) const;

    void getPath(const QString& path, const Parameters& parameters, ItunesJSONRequestOperation::JSONSuccess success,
                 ItunesHTTPRequestOperation::Failure failure);

    int runningRequestCount() const { return int(running_.size()); }

private:
    void forget(const ItunesHTTPRequestOperation* operation);

    QList<LMURLRequest::Header> defaultHeaders_;
    std::vector<std::shared_ptr<ItunesJSONRequestOperation>> running_;
};

} // namespace lumora
