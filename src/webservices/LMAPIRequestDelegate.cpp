/*
 * The default callback does nothing, so implementing it is optional.
 */
#include "webservices/LMAPIRequestDelegate.h"

namespace lumora {

void LMAPIRequestDelegate::requestDidFinish(LMAbstractAPIRequest&) {}

} // namespace lumora
