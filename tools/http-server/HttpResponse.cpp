/*
 * Supplies the reason phrase for a status code, with a generic fallback for codes that are not in
 * its table.
 */
#include "http-server/HttpResponse.h"

namespace lumora::http {

// Depends on nothing but the code, so it can be called without a response at hand. It does not
// look at a reason set on a particular response; choosing between the two is up to the caller.
QByteArray HttpResponse::standardReason(int status)
{
    switch (status) {
    case 100: return QByteArrayLiteral("Continue");
    case 200: return QByteArrayLiteral("OK");
    case 201: return QByteArrayLiteral("Created");
    case 204: return QByteArrayLiteral("No Content");
    case 206: return QByteArrayLiteral("Partial Content");
    case 301: return QByteArrayLiteral("Moved Permanently");
    case 302: return QByteArrayLiteral("Found");
    case 304: return QByteArrayLiteral("Not Modified");
    case 400: return QByteArrayLiteral("Bad Request");
    case 401: return QByteArrayLiteral("Unauthorized");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 405: return QByteArrayLiteral("Method Not Allowed");
    case 408: return QByteArrayLiteral("Request Timeout");
    case 413: return QByteArrayLiteral("Content Too Large");
    case 429: return QByteArrayLiteral("Too Many Requests");
    case 431: return QByteArrayLiteral("Request Header Fields Too Large");
    case 500: return QByteArrayLiteral("Internal Server Error");
    case 501: return QByteArrayLiteral("Not Implemented");
    case 502: return QByteArrayLiteral("Bad Gateway");
    case 503: return QByteArrayLiteral("Service Unavailable");
    case 504: return QByteArrayLiteral("Gateway Timeout");
    // Codes outside the table still get a phrase that is not empty: 202 lies in the 2xx range and
    // gives "OK", while 418 or 0 gives "Status".
    default: return status >= 200 && status < 300 ? QByteArrayLiteral("OK") : QByteArrayLiteral("Status");
    }
}

} // namespace lumora::http
