#pragma once

#include "webservices/api/LMAbstractXMLBasedAPIRequest.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace lumora {

class LMXMLNode;

// A call's parameters in the order they go into the URL. A QStringList or QVariantList value
// repeats its key once per element ("bucket=a&bucket=b").
using ENAPIParameters = QList<QPair<QString, QVariant>>;

// The base of the music-metadata service's requests: a GET of one API URL with the client's
// User-Agent, asking for a gzipped reply, whose XML is checked for the service's "Success"
// status before the subclass reads its items.
class ENAPIRequest : public LMAbstractXMLBasedAPIRequest {
public:
    static inline const QString UserAgent = QStringLiteral("LyramossEchoNestController/Alpha1");

    // The initial result entries are copied into the result dictionary (invalid values are
    // skipped), then the URL request is prepared from the URL text (none for an empty text).
    ENAPIRequest(std::shared_ptr<LMAbstractAPIController> controller, const QString& url = {},
                 const QVariantMap& andResultDict = {});
    ~ENAPIRequest() override;

    // baseURL + "<object>/<method>?api_key=<key>&format=xml" + "&<key>=<value>" per parameter,
    // every piece through urlencodedString.
    static QString URLStringForObject(const QString& object, const QString& andMethod, const ENAPIParameters& withParameters,
                                      const LMAbstractAPIController& usingController);

    // Raises LMRequestAlreadyStartedError once the request has started.
    void prepareRequestForURL(const QString& url);
    void prepareRequest() override;

    // The XML parse, then the status check: successful only when "/response/status/message"
    // is exactly one node reading "Success". Answers true whenever the XML parsed, so that the
    // items of a failed call are still read.
    bool parse() override;

    // Reads the text of an element child as a decimal number (0 when it is not one).
    static float floatValue(const QString& text);

protected:
    // parseNodesForXPath, with the values stored as a typed list (QList<std::shared_ptr<T>>).
    template <class T>
    bool parseRecordsForXPath(const QString& xpath, const NodeParser& withSelector, const QString& andStoreForKey)
    {
        if (!parseNodesForXPath(xpath, withSelector, andStoreForKey)) {
            return false;
        }
        QList<std::shared_ptr<T>> records;
        for (const QVariant& value : resultDict().value(andStoreForKey).toList()) {
            records.append(value.value<std::shared_ptr<T>>());
        }
        setObject(QVariant::fromValue(records), andStoreForKey);
        return true;
    }
};

} // namespace lumora
