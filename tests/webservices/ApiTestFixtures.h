#pragma once

// Small controller and request classes over a loopback peer, and a recorder of the
// notifications a controller posts.

#include "platform/NotificationCenter.h"
#include "webservices/api/LMAbstractAPIController.h"
#include "webservices/api/LMAbstractAPIRequest.h"
#include "webservices/api/LMAbstractXMLBasedAPIRequest.h"
#include "webservices/api/LMResultDictionary.h"

#include <QStringList>

#include <vector>

namespace lumora::test {

// Its base address is whatever the test sets before creating it.
class PeerController : public LMAbstractAPIController {
public:
    using LMAbstractAPIController::LMAbstractAPIController;
    static inline QString nextBaseURL;

    QString defaultBaseURL() const override { return nextBaseURL; }
    QString notificationNameForWillSendRequest() const override { return QStringLiteral("PeerWillSend"); }
    QString notificationNameForDidReceiveReply() const override { return QStringLiteral("PeerDidReceive"); }
};

// Names no notifications of its own, as the base class does.
class QuietController : public LMAbstractAPIController {
public:
    using LMAbstractAPIController::LMAbstractAPIController;
    QString defaultBaseURL() const override { return PeerController::nextBaseURL; }
};

// GETs baseURL + path and keeps the base parsing; names its notification.
class PathRequest : public LMAbstractAPIRequest {
public:
    PathRequest(std::shared_ptr<LMAbstractAPIController> controller, QString path,
                std::shared_ptr<LMAPIRequestDelegate> delegate = nullptr)
        : LMAbstractAPIRequest(std::move(controller), std::move(delegate))
        , path_(std::move(path))
    {
    }

    QByteArray acceptEncoding;

    void prepareRequest() override
    {
        LMURLRequest request(QUrl(controller()->baseURL() + path_));
        if (!acceptEncoding.isEmpty()) {
            request.setValue(acceptEncoding, "Accept-Encoding");
        }
        setRequest(request);
    }
    QString notificationName() const override { return QStringLiteral("PathRequestDone"); }

private:
    QString path_;
};

// Leaves the notification name to the base class.
class UnnamedRequest : public PathRequest {
public:
    using PathRequest::PathRequest;
    QString notificationName() const override { return LMAbstractAPIRequest::notificationName(); }
};

// Records every notification posted with the controller as object.
class NotificationRecorder {
public:
    explicit NotificationRecorder(const LMAbstractAPIController& controller)
        : observer_(NotificationCenter::defaultCenter().addObserver(QString(), controller.notificationObject(),
                                                                    [this](const Notification& n) { posted.push_back(n); }))
    {
    }

    QStringList names() const
    {
        QStringList out;
        for (const Notification& n : posted) {
            out << n.name;
        }
        return out;
    }
    int count(const QString& name) const { return static_cast<int>(names().count(name)); }
    // The user info of the last notification of that name.
    QVariantMap last(const QString& name) const
    {
        for (auto it = posted.rbegin(); it != posted.rend(); ++it) {
            if (it->name == name) {
                return it->userInfo;
            }
        }
        return {};
    }

    std::vector<Notification> posted;

private:
    NotificationObserver observer_;
};

} // namespace lumora::test
