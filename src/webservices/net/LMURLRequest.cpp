/*
 * Builds the request that a connection sends, with its time-out taken from the build settings and
 * a header list kept free of empty values and duplicate names by setValue().
 */
#include "webservices/net/LMURLRequest.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

namespace lumora {

namespace {

// Zero, negative and NaN settings also give 60 s.
double defaultTimeout()
{
    const double seconds = BuildSettings::doubleValue(settings::RequestTimeoutSeconds, 60.0);
    return seconds > 0 ? seconds : 60.0;
}

} // namespace

LMURLRequest::LMURLRequest()
    : timeout_(defaultTimeout())
{
}

LMURLRequest::LMURLRequest(QUrl url)
    : url_(std::move(url))
    , timeout_(defaultTimeout())
{
}

void LMURLRequest::setValue(const QByteArray& value, const QByteArray& forHTTPHeaderField)
{
    for (qsizetype i = 0; i < headers_.size(); ++i) {
        // A replaced header keeps its place and the spelling of its first name: setting "accept"
        // after "Accept" changes only the value.
        if (headers_[i].first.compare(forHTTPHeaderField, Qt::CaseInsensitive) == 0) {
            if (value.isEmpty()) {
                headers_.removeAt(i);
            } else {
                headers_[i].second = value;
            }
            return;
        }
    }
    if (!value.isEmpty()) {
        headers_.append({forHTTPHeaderField, value});
    }
}

QByteArray LMURLRequest::valueForHTTPHeaderField(const QByteArray& field) const
{
    for (const Header& header : headers_) {
        if (header.first.compare(field, Qt::CaseInsensitive) == 0) {
            return header.second;
        }
    }
    // setValue() stores no empty value, so an empty answer means that the header is absent.
    return {};
}

bool LMURLRequest::hasHTTPHeaderField(const QByteArray& field) const
{
    for (const Header& header : headers_) {
        if (header.first.compare(field, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace lumora
