/*
 * Extends the base class's status check with a content type check and then a JSON parse, stopping
 * at the first that fails. The parse is part of errorForReply(), so json_ is filled before the
 * success block runs and hands it on.
 */
#include "player/ItunesJSONRequestOperation.h"

#include <QJsonParseError>
#include <QStringList>

#include <algorithm>

namespace lumora {

ItunesJSONRequestOperation::ItunesJSONRequestOperation(LMURLRequest request)
    : ItunesHTTPRequestOperation(std::move(request))
{
}

QSet<QString> ItunesJSONRequestOperation::defaultAcceptableContentTypes()
{
    return {QStringLiteral("application/json"), QStringLiteral("text/json"), QStringLiteral("text/javascript")};
}

void ItunesJSONRequestOperation::setJSONCompletionBlocks(JSONSuccess success, Failure failure)
{
    // A plain pointer, because the operation stores this block itself and a shared one would keep
    // it alive forever. finish() holds a reference while the block runs.
    auto* self = this;
    setCompletionBlocks(
        [self, success = std::move(success)](const QByteArray&) {
            if (success) {
                success(self->json_);
            }
        },
        std::move(failure));
}

std::optional<LMError> ItunesJSONRequestOperation::errorForReply() const
{
    if (std::optional<LMError> error = ItunesHTTPRequestOperation::errorForReply()) {
        return error;
    }
    // Parameters and letter case are removed because the lookup is exact: "Text/JavaScript;
    // charset=utf-8" becomes "text/javascript". A missing header gives an empty type and is
    // refused.
    const QString mediaType = QString::fromLatin1(response().valueForHTTPHeaderField("Content-Type"))
                                  .section(QLatin1Char(';'), 0, 0)
                                  .trimmed()
                                  .toLower();
    const QSet<QString> accepted = defaultAcceptableContentTypes();
    if (!accepted.contains(mediaType)) {
        QStringList names(accepted.begin(), accepted.end());
        // A QSet has no fixed order; sorting keeps the message the same from run to run.
        std::sort(names.begin(), names.end());
        return LMError::urlError(LMURLErrorCannotDecodeContentData,
                                 QStringLiteral("Expected content type {%1}, got %2")
                                     .arg(names.join(QStringLiteral(", ")), mediaType.isEmpty() ? QStringLiteral("none") : mediaType));
    }
    QJsonParseError parseError;
    // On a parse error fromJson() returns a null document, so responseJSON() is null as well.
    json_ = QJsonDocument::fromJson(responseData(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return LMError::urlError(LMURLErrorCannotParseResponse,
                                 QStringLiteral("The reply is not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    }
    return std::nullopt;
}

} // namespace lumora
