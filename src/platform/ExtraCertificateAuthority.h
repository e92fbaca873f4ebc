#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace lumora {

// One more certificate authority to trust, named by the setting LUMORA_EXTRA_CA_FILE (the local
// services make their own). Its certificates join the system's in the default TLS
// configuration; verification itself is never turned off. The embedded web pages, which verify
// on their own, ask isIssuedByExtraAuthority() before they accept a chain their engine refused.
class ExtraCertificateAuthority {
public:
    // Reads the setting's file and adds its certificates to the default trust. Answers false
    // (and logs why) when the file is named but unusable; true otherwise, also when none is set.
    static bool install();

    // The authorities install() added.
    static QList<QSslCertificate> certificates();

    // True only when the chain's leaf was issued by one of those authorities for this host and
    // verifies with it now. A chain from any other issuer answers false.
    static bool isIssuedByExtraAuthority(const QList<QSslCertificate>& chain, const QString& hostName);

    // Forgets what install() added and restores the system's trust alone (tests).
    static void resetForTesting();
};

} // namespace lumora
