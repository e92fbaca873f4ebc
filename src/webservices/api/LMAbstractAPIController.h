#pragma once

#include "webservices/api/LMAPIRequestDelegate.h"

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

namespace lumora {

class LMAbstractAPIRequest;

// The base of a web-API client: holds the service's key and base address, makes the requests
// (subclasses), announces each one before it starts and posts its finished notification when
// it ends.
//
// Subclasses replace defaultBaseURL() and may name the will-send and did-receive notifications.
// Make controllers with create<T>(apiKey) so that the base address comes from the class (a
// virtual call cannot do that from the constructor) and copy() can make another of the class.
//
// Notifications go to NotificationCenter::defaultCenter() with the controller as object: observe
// with `controller.get()` (any pointer to the controller: subclasses derive singly from this
// class, so every such pointer has the same address).
class LMAbstractAPIController : public LMAPIRequestDelegate,
                                public std::enable_shared_from_this<LMAbstractAPIController> {
public:
    template <class Controller, class... Args>
    static std::shared_ptr<Controller> create(Args&&... args)
    {
        static_assert(std::is_base_of_v<LMAbstractAPIController, Controller>);
        auto controller = std::make_shared<Controller>(std::forward<Args>(args)...);
        controller->setBaseURL(controller->defaultBaseURL());
        if constexpr (std::is_constructible_v<Controller, QString>) {
            controller->copier_ = [](const QString& key) -> std::shared_ptr<LMAbstractAPIController> {
                return create<Controller>(key);
            };
        }
        return controller;
    }

    explicit LMAbstractAPIController(QString apiKey = {});
    ~LMAbstractAPIController() override;

    // The service's address; the base class has none and raises an InternalInconsistency
    // lumora::Exception.
    virtual QString defaultBaseURL() const;
    // Posted before each request starts; empty (none) in the base class.
    virtual QString notificationNameForWillSendRequest() const;
    // Posted after each finished notification; empty (none) in the base class.
    virtual QString notificationNameForDidReceiveReply() const;

    // Another controller of the same class with the same key (base address from the class,
    // flags not copied). Only for controllers made by create<T>(key).
    std::shared_ptr<LMAbstractAPIController> copy() const;

    // Posts the will-send notification (when the class names one), then starts the request.
    void sendRequest(const std::shared_ptr<LMAbstractAPIRequest>& request);
    // Posts the request's finished notification with its result dictionary, then the
    // did-receive notification (when the class names one).
    void requestDidFinish(LMAbstractAPIRequest& request) override;

    const void* notificationObject() const { return this; }

    const QString& apiKey() const { return apiKey_; }
    void setApiKey(QString apiKey) { apiKey_ = std::move(apiKey); }
    const QString& baseURL() const { return baseURL_; }
    void setBaseURL(QString baseURL) { baseURL_ = std::move(baseURL); }
    // Requests made afterwards keep the raw reply under "response".
    bool debug() const { return debug_; }
    void setDebug(bool debug) { debug_ = debug; }
    // Requests made afterwards run synchronously, outside the queue.
    bool synchronous() const { return synchronous_; }
    void setSynchronous(bool synchronous) { synchronous_ = synchronous; }

private:
    QString apiKey_;
    QString baseURL_;
    bool debug_ = false;
    bool synchronous_ = false;
    std::function<std::shared_ptr<LMAbstractAPIController>(const QString&)> copier_;
};

} // namespace lumora
