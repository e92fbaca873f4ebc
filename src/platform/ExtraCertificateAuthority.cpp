/*
 * Adds the certificates of a configured PEM file to Qt's default TLS trust and checks whether a
 * chain's leaf was issued by one of them. install() merges them into a shared list and rebuilds
 * the default configuration from it. isIssuedByExtraAuthority() works on a copy of that list, so
 * it matches nothing until install() has succeeded. A mutex guards the list.
 */
#include "platform/ExtraCertificateAuthority.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"

#include <QFile>
#include <QMutex>
#include <QSslConfiguration>
#include <QSslError>

namespace lumora {

namespace {

QMutex mutex;
QList<QSslCertificate> installed;

// Call with the mutex held, so that the list and the default configuration change together. The
// authorities are rebuilt from the system's each time, which is why an empty list takes the extra
// ones out again. Connections already open keep their old configuration.
void applyTrust(const QList<QSslCertificate>& extra)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Named explicitly so that the system's authorities stay trusted beside the extra ones.
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace

bool ExtraCertificateAuthority::install()
{
    const QString path = BuildSettings::value(settings::ExtraCaFile);
    if (path.isEmpty()) {
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::line(QStringLiteral("extra certificate authority %1 cannot be read: %2").arg(path, file.errorString()));
        return false;
    }
    // A file may hold several PEM blocks; each certificate read from it becomes an authority.
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty()) {
        Log::line(QStringLiteral("extra certificate authority %1 holds no certificate").arg(path));
        return false;
    }
    QMutexLocker lock(&mutex);
    for (const QSslCertificate& certificate : certificates) {
        // Calling install() again must not list a certificate twice.
        if (!installed.contains(certificate)) {
            installed.append(certificate);
        }
    }
    applyTrust(installed);
    return true;
}

QList<QSslCertificate> ExtraCertificateAuthority::certificates()
{
    QMutexLocker lock(&mutex);
    // Returns a copy, so callers loop over it without holding the lock. The mutex is not
    // recursive: do not call this while holding it.
    return installed;
}

bool ExtraCertificateAuthority::isIssuedByExtraAuthority(const QList<QSslCertificate>& chain, const QString& hostName)
{
    if (chain.isEmpty() || chain.first().isNull()) {
        return false;
    }
    const QSslCertificate& leaf = chain.first();
    // Other certificates in the chain are not consulted, so the authority must have issued the
    // leaf directly.
    for (const QSslCertificate& authority : certificates()) {
        // A cheap filter by issuer name ahead of the real check. Common name and organisation must
        // both match, and a leaf that is itself one of the authorities is passed over.
        if (leaf.issuerInfo(QSslCertificate::CommonName) != authority.subjectInfo(QSslCertificate::CommonName)
            || leaf.issuerInfo(QSslCertificate::Organization) != authority.subjectInfo(QSslCertificate::Organization)
            || leaf == authority) {
            continue;
        }
        // Verified against the trust that install() made, with only this authority above the
        // leaf: names, dates, usage and the signature all count.
        if (QSslCertificate::verify({leaf, authority}, hostName).isEmpty()) {
            return true;
        }
    }
    return false;
}

void ExtraCertificateAuthority::resetForTesting()
{
    QMutexLocker lock(&mutex);
    // With nothing installed, the default configuration is left as it stands.
    if (installed.isEmpty()) {
        return;
    }
    installed.clear();
    applyTrust({});
}

} // namespace lumora
