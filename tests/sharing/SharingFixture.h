/*
 * Gives each sharing test a private setting to run in. SetUp makes the loopback certificate
 * authority trusted and names a secret-store service for the test, and TearDown removes the two
 * token items. Tests call pointAt() with their peer before they build anything that contacts a
 * service, since it only changes settings. The secret helpers turn the store's callbacks into
 * plain calls by waiting up to ten seconds for the answer.
 */
#pragma once

#include "http-server/LoopbackCertificateAuthority.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/ExtraCertificateAuthority.h"
#include "platform/UserDefaults.h"
#include "sharing/SecretStore.h"
#include "sharing/facebook/FacebookTokenCache.h"
#include "sharing/twitter/TwitterCredentialStore.h"
#include "support/LoopbackHttpPeer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>

namespace lumora::test {

// Trusts the loopback authority, gives the test secret-store items of its own (the session's
// keyring is shared by every test process) and records alerts. Items are removed at the end.
class SharingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const http::LoopbackCertificateAuthority& authority = http::LoopbackCertificateAuthority::shared();
        ASSERT_TRUE(authority.isValid()) << authority.errorString().toStdString();
        BuildSettings::setOverride(settings::ExtraCaFile, authority.authorityFile());
        ASSERT_TRUE(ExtraCertificateAuthority::install());
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id separates test processes running at once, and the suite and test names
        // separate tests within one. Process 4242 running SharingPopover.X gets
        // "LumoraMusicTest-4242-SharingPopover.X".
        BuildSettings::setOverride(settings::SecretStoreService, QStringLiteral("LumoraMusicTest-%1-%2.%3")
                                                                      .arg(QCoreApplication::applicationPid())
                                                                      .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name())));
    }

    void TearDown() override
    {
        // The status is ignored, because many tests never store a token and a missing item is no
        // failure here. Each removal is waited for before the next starts.
        for (const QString& account : {TwitterCredentialStore::TokenAccount, FacebookTokenCache::TokenAccount}) {
            bool done = false;
            SecretStore::remove(account, nullptr, [&done](SecretStore::Status) { done = true; });
            waitUntil([&] { return done; }, 10000);
        }
    }

    // Points every sharing host at the peer.
    static void pointAt(const LoopbackHttpPeer& peer)
    {
        const QString host = QStringLiteral("127.0.0.1:%1").arg(peer.port());
        for (const QString& key : {settings::TwitterSigninHost, settings::TwitterApiHost, settings::TwitterUploadHost, settings::TwitpicApiHost}) {
            BuildSettings::setOverride(key, host);
        }
        BuildSettings::setOverride(settings::TwitterApiBaseUrl, QStringLiteral("http://%1/").arg(host));
        BuildSettings::setOverride(settings::FacebookWebBaseUrl, peer.url(QStringLiteral("/")));
        BuildSettings::setOverride(settings::FacebookGraphBaseUrl, peer.url(QStringLiteral("/")));
        BuildSettings::setOverride(settings::FacebookRedirectUrl, peer.url(QStringLiteral("/connect/login_success.html")));
        BuildSettings::setOverride(settings::NewsletterBaseUrl, peer.url(QString()));
    }

    // Gives nullopt for every status but Ok, so a missing item and a failed read look alike; an
    // item that exists but is empty gives an empty array.
    static std::optional<QByteArray> readSecret(const QString& account)
    {
        bool done = false;
        std::optional<QByteArray> result;
        SecretStore::read(account, nullptr, [&](SecretStore::Status status, const QByteArray& data) {
            done = true;
            if (status == SecretStore::Status::Ok) {
                result = data;
            }
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, 10000));
        return result;
    }

    // True only if the store reported Ok. A missing answer also fails the test through the EXPECT.
    static bool writeSecret(const QString& account, const QByteArray& data)
    {
        bool done = false;
        bool ok = false;
        SecretStore::write(account, data, nullptr, [&](SecretStore::Status status) {
            done = true;
            ok = status == SecretStore::Status::Ok;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, 10000));
        return ok;
    }

    // The decoded fields of a form body.
    static QUrlQuery form(const QByteArray& body)
    {
        QByteArray text = body;
        // QUrlQuery leaves a plus sign as it is, while form encoding uses it for a space.
        // Replacing it before parsing keeps escaped pluses apart: "a+b%2Bc" reads as "a b+c" once
        // fully decoded.
        text.replace('+', ' ');
        return QUrlQuery(QString::fromUtf8(text));
    }

    RecordingAlertPresenter alerts;
};

} // namespace lumora::test
