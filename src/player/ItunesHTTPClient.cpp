/*
 * Turns a path and parameters into a GET-style request against the configured base address and
 * runs it as a JSON operation. getPath() builds the request with requestWithPath(), which adds the
 * default headers, and keeps the operation in running_ until its success or failure callback calls
 * forget(). The callbacks use this client, so it must outlive its running operations.
 */
#include "player/ItunesHTTPClient.h"

#include "foundation/strings/LMObjectAdditions.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

#include <QStringList>

#include <algorithm>

namespace lumora {

ItunesHTTPClient::ItunesHTTPClient() = default;

QUrl ItunesHTTPClient::baseURL()
{
    return QUrl(BuildSettings::value(settings::ItunesBaseUrl));
}

void ItunesHTTPClient::setDefaultHeader(const QByteArray& name, const QByteArray& value)
{
    for (LMURLRequest::Header& header : defaultHeaders_) {
        // Header names match without regard to case, so setting "accept" after "Accept" replaces
        // the value and keeps the first spelling.
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    defaultHeaders_.append({name, value});
}

QByteArray ItunesHTTPClient::defaultValueForHeader(const QByteArray& name) const
{
    for (const LMURLRequest::Header& header : defaultHeaders_) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return header.second;
        }
    }
    return {};
}

LMURLRequest ItunesHTTPClient::requestWithPath(const QString& path, const Parameters& parameters) const
{
    QUrl base = baseURL();
    if (base.path().isEmpty()) {
        base.setPath(QStringLiteral("/"));
    }
    // Usual URL resolution applies: with a base path of "/v1/" the path "search" gives
    // "/v1/search", but with "/v1" it gives "/search".
    QUrl url = base.resolved(QUrl(path));
    QStringList pairs;
    for (const auto& [key, value] : parameters) {
        pairs.append(urlencodedString(key) + QLatin1Char('=') + urlencodedString(value));
    }
    if (!pairs.isEmpty()) {
        // The pairs are encoded already, so strict mode takes them as they are. This replaces a
        // query in the path; without parameters that query stays.
        url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    LMURLRequest request(url);
    for (const LMURLRequest::Header& header : defaultHeaders_) {
        request.setValue(header.second, header.first);
    }
    return request;
}

void ItunesHTTPClient::getPath(const QString& path, const Parameters& parameters, ItunesJSONRequestOperation::JSONSuccess success,
                               ItunesHTTPRequestOperation::Failure failure)
{
    auto operation = std::make_shared<ItunesJSONRequestOperation>(requestWithPath(path, parameters));
    // A plain pointer serves as the key: a shared one captured in the operation's own callbacks
    // would keep the operation alive in a cycle.
    const ItunesHTTPRequestOperation* key = operation.get();
    operation->setJSONCompletionBlocks(
        [this, key, success = std::move(success)](const QJsonDocument& json) {
            forget(key);
            if (success) {
                success(json);
            }
        },
        [this, key, failure = std::move(failure)](const LMError& error) {
            forget(key);
            if (failure) {
                failure(error);
            }
        });
    // Listed before the start, so that forget() finds the entry however early a callback comes.
    running_.push_back(operation);
    operation->start();
}

void ItunesHTTPClient::forget(const ItunesHTTPRequestOperation* operation)
{
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [operation](const auto& each) { return each.get() == operation; }),
                   running_.end());
}

} // namespace lumora
