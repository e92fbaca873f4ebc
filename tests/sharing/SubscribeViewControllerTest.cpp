/*
 * Checks newsletter subscription at two levels: the URL and body that the client builds from the
 * build settings, and a popover controller driven through its text field and button. The second
 * part talks to a loopback HTTPS peer, which the fixture sets up before a test builds its
 * controller. Requests are then judged from what the peer received, and results from the recorded
 * alerts and the state of the popover. Replies arrive asynchronously, so tests wait for an alert
 * or a request before they look at the outcome.
 */
#include "sharing/SubscribeViewController.h"
#include "sharing/newsletter/NewsletterClient.h"

#include "sharing/SharingFixture.h"
#include "shell/common/ColoredView.h"
#include "support/Artifacts.h"
#include "support/PrivateDisplay.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using test::waitUntil;
using Reply = LoopbackHttpPeer::Reply;

TEST(NewsletterClient, SendsTheParametersAsPercentEncodedJsonToTheKeysDataCentre)
{
    // With an empty base URL the host is put together from two parts: the data centre, which is
    // the text after the dash in the key, and the API domain. Here "us7" and "api.newsletter.test"
    // give us7.api.newsletter.test.
    BuildSettings::setOverride(settings::NewsletterBaseUrl, QString());
    BuildSettings::setOverride(settings::NewsletterApiDomain, QStringLiteral("api.newsletter.test"));
    const NewsletterClient client(QStringLiteral("0123456789abcdef0123456789abcdef-us7"));
    EXPECT_EQ(NewsletterClient::dataCentre(QStringLiteral("0123456789abcdef0123456789abcdef-us7")), QStringLiteral("us7"));
    EXPECT_EQ(client.urlForMethod(QStringLiteral("listSubscribe")).toString(),
              QStringLiteral("https://us7.api.newsletter.test/1.3/?method=listSubscribe"));
    // The caller does not pass the key; the client adds it as "apikey". The members come out in
    // name order whatever order they are given in, which is what makes a comparison of the whole
    // body possible.
    const QByteArray body = client.bodyFor({{QStringLiteral("id"), QStringLiteral("a1b2c3d4e5")},
                                            {QStringLiteral("email_address"), QStringLiteral("a b@example.org")},
                                            {QStringLiteral("double_optin"), QStringLiteral("false")},
                                            {QStringLiteral("update_existing"), QStringLiteral("true")}});
    EXPECT_EQ(body, QByteArray("%7B%22apikey%22%3A%220123456789abcdef0123456789abcdef-us7%22%2C%22double_optin%22%3A%22false%22%2C"
                               "%22email_address%22%3A%22a%20b%40example.org%22%2C%22id%22%3A%22a1b2c3d4e5%22%2C"
                               "%22update_existing%22%3A%22true%22%7D"));

    // The client built above picks up the new setting, so the URL is worked out at the call and
    // not in the constructor. A base URL replaces the data centre host, and its trailing slash
    // must not be doubled before "1.3".
    BuildSettings::setOverride(settings::NewsletterBaseUrl, QStringLiteral("https://127.0.0.1:4443/"));
    EXPECT_EQ(client.urlForMethod(QStringLiteral("listSubscribe")).toString(), QStringLiteral("https://127.0.0.1:4443/1.3/?method=listSubscribe"));
}

class Subscribing : public test::SharingFixture {
protected:
    void SetUp() override
    {
        SharingFixture::SetUp();
        pointAt(peer);
        window.resize(400, 300);
        button = new QPushButton(QStringLiteral("About"), &window);
        button->setGeometry(10, 10, 80, 30);
        window.show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test clicks in a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Replaces the whole text and clicks as a user would. It returns before a reply is handled, so
    // callers wait for the outcome themselves.
    void subscribe(const QString& address)
    {
        controller->textField()->setText(address);
        QTest::mouseClick(controller->subscribeButton(), Qt::LeftButton);
    }

    LoopbackHttpPeer peer{LoopbackHttpPeer::Transport::Https};
    QWidget window;
    // Owned by the window, its parent widget. The controller is declared last and so is destroyed
    // before the button it was built on.
    QPushButton* button = nullptr;
    std::unique_ptr<SubscribeViewController> controller;
};

TEST_F(Subscribing, AnAddressOfSpacesIsRefusedAndInnerSpacesAreSentAsTyped)
{
    controller = std::make_unique<SubscribeViewController>(button);
    subscribe(QStringLiteral("   "));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts.front().messageText, SubscribeViewController::EmptyAddressAlert);
    // Runs the event loop for a while, so that a request sent in spite of the alert would have
    // reached the peer before the count is read.
    test::spin(200);
    EXPECT_EQ(peer.requestCount(), 0);

    peer.setDefaultReply(Reply::ok("true", "application/json"));
    // The leading space must survive: blanks matter for deciding whether the address is empty, but
    // they are not trimmed from what is sent.
    subscribe(QStringLiteral(" a b@example.org"));
    ASSERT_TRUE(peer.waitForRequests(1, 10000));
    const http::HttpRequest& call = peer.requests().first();
    EXPECT_EQ(call.method, "POST");
    EXPECT_EQ(call.target, "/1.3/?method=listSubscribe");
    const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromPercentEncoding(call.body)).object();
    EXPECT_EQ(sent.value(u"email_address").toString(), QStringLiteral(" a b@example.org"));
    EXPECT_EQ(sent.value(u"id").toString(), BuildSettings::value(settings::NewsletterListId));
    EXPECT_EQ(sent.value(u"apikey").toString(), BuildSettings::value(settings::NewsletterApiKey));
    EXPECT_EQ(sent.value(u"double_optin").toString(), QStringLiteral("false"));
    EXPECT_EQ(sent.value(u"update_existing").toString(), QStringLiteral("true"));
}

TEST_F(Subscribing, OnlyAReplyThatReportsSuccessCountsAsSubscribed)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    // Status and body must both be right: an error object with status 200 fails, and so does
    // "true" with status 500. The successful case has to stay last, because it closes the popover
    // that the other cases still use.
    const struct {
        Reply reply;
        bool subscribed;
    } cases[] = {
        {Reply::ok("{\"error\":\"Invalid Email Address\",\"code\":502}", "application/json"), false},
        {Reply::withStatus(500, "true"), false},
        {Reply::close(), false},
        {Reply::ok("true", "application/json"), true},
    };
    controller = std::make_unique<SubscribeViewController>(button);
    ASSERT_TRUE(waitUntil([&] { return controller->isShown(); }));
    test::saveArtifact(controller->view()->window(), QStringLiteral("newsletter-popover"));
    // Alerts pile up over the cases, so the loop waits for one more each time and reads the newest
    // from the back.
    size_t count = 0;
    for (const auto& c : cases) {
        peer.setDefaultReply(c.reply);
        subscribe(QStringLiteral("listener@example.org"));
        // Checked straight after the click, before the wait below lets the reply in.
        EXPECT_FALSE(controller->loadingView()->isHidden());
        ++count;
        ASSERT_TRUE(waitUntil([&] { return alerts.alerts.size() == count; }, 10000));
        EXPECT_TRUE(controller->loadingView()->isHidden());
        EXPECT_EQ(alerts.alerts.back().messageText, c.subscribed ? SubscribeViewController::SuccessAlert : SubscribeViewController::FailureAlert);
        // A failure leaves the popover open with the address still in it, ready for another try;
        // success closes it and empties the field.
        EXPECT_EQ(controller->isShown(), !c.subscribed);
        EXPECT_EQ(controller->textField()->text(), c.subscribed ? QString() : QStringLiteral("listener@example.org"));
    }
}

} // namespace
} // namespace lumora
