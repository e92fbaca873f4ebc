/*
 * Shows what naming an authority file in settings::ExtraCaFile changes, both through real HTTPS
 * requests to a loopback peer and by checking certificate chains directly. A test sets the
 * override first and then calls install(), which acts on it. The installed authority and the
 * override outlive a single test, so the fixture resets both.
 */
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/ExtraCertificateAuthority.h"

#include "http-server/LoopbackCertificateAuthority.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;

class ExtraAuthority : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body, so a missing authority is reported with its
    // own error text instead of as a handshake failure.
    void SetUp() override { ASSERT_TRUE(http::LoopbackCertificateAuthority::shared().isValid()) << http::LoopbackCertificateAuthority::shared().errorString().toStdString(); }
    void TearDown() override
    {
        // The handshake and chain tests begin by expecting a refusal, which holds only if nothing
        // is still installed from an earlier test.
        ExtraCertificateAuthority::resetForTesting();
        BuildSettings::clearOverrides();
    }

    void trustLoopbackAuthority()
    {
        BuildSettings::setOverride(settings::ExtraCaFile, http::LoopbackCertificateAuthority::shared().authorityFile());
        ASSERT_TRUE(ExtraCertificateAuthority::install());
    }

    // The error of one GET (NoError when it went through).
    static QNetworkReply::NetworkError get(const QString& url)
    {
        // A new manager for each request means no connection kept open by an earlier GET is
        // reused, so the handshake runs again under the current trust.
        QNetworkAccessManager manager;
        // Declared after the manager, the reply is destroyed first; the manager is its parent and
        // would otherwise delete it a second time.
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
        // ASSERT needs a void function, hence EXPECT. After a timeout error() may still say
        // NoError, so this line is what fails the test.
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }, 10000));
        return reply->error();
    }

    // Built with the fixture, before SetUp runs, so a test starts with a peer of its own.
    LoopbackHttpPeer peer{LoopbackHttpPeer::Transport::Https};
};

TEST_F(ExtraAuthority, HttpsToTheLoopbackPeerWorksOnlyOnceItsAuthorityIsNamed)
{
    peer.setDefaultReply(LoopbackHttpPeer::Reply::ok("secure"));
    EXPECT_EQ(get(peer.url()), QNetworkReply::SslHandshakeFailedError);

    trustLoopbackAuthority();
    EXPECT_EQ(get(peer.url()), QNetworkReply::NoError);
    // The extra authority has to be added to the system's list: replacing the list would leave a
    // single entry and break ordinary HTTPS.
    EXPECT_GE(QSslConfiguration::defaultConfiguration().caCertificates().size(),
              QSslConfiguration::systemCaCertificates().size() + 1) << "the system's authorities stay trusted";
}

TEST_F(ExtraAuthority, AcceptsOnlyChainsThatItsAuthorityIssuedForTheHost)
{
    const http::LoopbackCertificateAuthority& loopback = http::LoopbackCertificateAuthority::shared();
    // The server's certificate comes first, followed by its issuer.
    const QList<QSslCertificate> chain{loopback.serverCertificate(), loopback.authorityCertificate()};
    EXPECT_FALSE(ExtraCertificateAuthority::isIssuedByExtraAuthority(chain, QStringLiteral("127.0.0.1"))) << "nothing installed yet";

    trustLoopbackAuthority();
    EXPECT_TRUE(ExtraCertificateAuthority::isIssuedByExtraAuthority(chain, QStringLiteral("127.0.0.1")));
    // The issuer may be absent from the chain, because the installed copy stands in for it.
    EXPECT_TRUE(ExtraCertificateAuthority::isIssuedByExtraAuthority({loopback.serverCertificate()}, QStringLiteral("127.0.0.1")));
    // The issuer is right here but the host is not, and both must match.
    EXPECT_FALSE(ExtraCertificateAuthority::isIssuedByExtraAuthority(chain, QStringLiteral("example.com")));
    // The authority's own certificate does not pass as a server's, though it is the one installed.
    EXPECT_FALSE(ExtraCertificateAuthority::isIssuedByExtraAuthority({loopback.authorityCertificate()}, QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(ExtraCertificateAuthority::isIssuedByExtraAuthority({}, QStringLiteral("127.0.0.1")));

    // Another authority with the very same names, whose certificates are not trusted.
    QTemporaryDir folder;
    const http::LoopbackCertificateAuthority stranger(folder.filePath(QStringLiteral("ca")));
    ASSERT_TRUE(stranger.isValid()) << stranger.errorString().toStdString();
    EXPECT_FALSE(ExtraCertificateAuthority::isIssuedByExtraAuthority({stranger.serverCertificate(), stranger.authorityCertificate()},
                                                                     QStringLiteral("127.0.0.1")));
    // The trusted authority's certificate is placed behind a server certificate it did not sign.
    // The names fit together, so only a check of the signature can tell them apart.
    EXPECT_FALSE(ExtraCertificateAuthority::isIssuedByExtraAuthority({stranger.serverCertificate(), loopback.authorityCertificate()},
                                                                     QStringLiteral("127.0.0.1")));
}

TEST_F(ExtraAuthority, AnUnusableFileIsReportedAndTrustsNothingMore)
{
    test::LogCapture log;
    QTemporaryDir folder;
    const QString empty = folder.filePath(QStringLiteral("empty.pem"));
    // The temporary QFile closes at the end of the statement and leaves a file of zero bytes,
    // which opens but holds no certificate.
    QFile(empty).open(QIODevice::WriteOnly);
    for (const QString& path : {folder.filePath(QStringLiteral("missing.pem")), empty}) {
        BuildSettings::setOverride(settings::ExtraCaFile, path);
        EXPECT_FALSE(ExtraCertificateAuthority::install());
        // The two paths differ, so each failure is counted separately.
        EXPECT_EQ(log.count(path), 1);
    }
    EXPECT_TRUE(ExtraCertificateAuthority::certificates().isEmpty());
    // An empty setting means no extra authority is wanted, so install() succeeds, unlike with a
    // named file it cannot use.
    BuildSettings::setOverride(settings::ExtraCaFile, QString());
    EXPECT_TRUE(ExtraCertificateAuthority::install()) << "none named is no fault";
}

} // namespace
} // namespace lumora
