#pragma once

#include "player/ItunesHTTPRequestOperation.h"

#include <QJsonDocument>
#include <QSet>
#include <QString>

namespace lumora {

// A store request whose reply is read as JSON: besides a good status, the reply must carry one
// of the accepted content types and parse as a JSON document.
class ItunesJSONRequestOperation : public ItunesHTTPRequestOperation {
public:
    using JSONSuccess = std::function<void(const QJsonDocument& json)>;

    explicit ItunesJSONRequestOperation(LMURLRequest request);

    // "application/json", "text/json" and "text/javascript" (the store's own).
    static QSet<QString> defaultAcceptableContentTypes();

    void setJSONCompletionBlocks(JSONSuccess success, Failure failure);
    const QJsonDocument& responseJSON() const { return json_; }

protected:
    std::optional<LMError> errorForReply() const override;

private:
    mutable QJsonDocument json_;
};

} // namespace lumora
