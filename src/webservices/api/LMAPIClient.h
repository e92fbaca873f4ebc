#pragma once

#include "webservices/api/QLClientBase.h"

namespace lumora {

// The keys under which a service's own error description and error name stand in an error's
// user info.
inline const QString kQLRemoteErrorDescription = QStringLiteral("QLRemoteErrorDescription");
inline const QString kQLRemoteErrorName = QStringLiteral("QLRemoteErrorName");

// A client of the makers' own JSON services, whose replies are objects with the result under
// "response" and a failure under "error" (a name) and "error_description".
class LMAPIClient : public QLClientBase {
public:
    static inline const QString ErrorDomain = QStringLiteral("LMErrorDomain");

    using QLClientBase::QLClientBase;

    // A reply that is not an object is an error too: it carries no envelope at all.
    std::optional<LMError> checkResponseForErrors(const QVariant& response) const override;
    QVariant extractInnerResponse(const QVariant& response) const override;
};

} // namespace lumora
