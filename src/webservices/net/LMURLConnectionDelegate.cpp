/*
 * Gives every callback an empty body, so that a delegate overrides just the ones it needs and
 * ignores the others.
 */
#include "webservices/net/LMURLConnectionDelegate.h"

namespace lumora {

void LMURLConnectionDelegate::connectionDidReceiveResponse(LMURLConnection*, const LMURLResponse&) {}
void LMURLConnectionDelegate::connectionDidReceiveData(LMURLConnection*, const QByteArray&) {}
void LMURLConnectionDelegate::connectionDidFinishLoading(LMURLConnection*) {}
void LMURLConnectionDelegate::connectionDidFailWithError(LMURLConnection*, const LMError&) {}

} // namespace lumora
