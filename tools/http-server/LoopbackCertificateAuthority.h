#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <memory>

class QTemporaryDir;

namespace lumora::http {

// A certificate authority made afresh for one run, with one server certificate for
// 127.0.0.1 that it signed. Clients trust the authority only by being given its certificate
// (the program through LUMORA_EXTRA_CA_FILE); nothing is added to any system store. The keys
// are made by the openssl command and stay in a private folder that lives as long as this.
class LoopbackCertificateAuthority {
public:
    // Makes the authority in `folder` (created, mode 0700), or in a temporary folder when
    // empty. isValid() and errorString() tell how it went.
    explicit LoopbackCertificateAuthority(const QString& folder = {});
    ~LoopbackCertificateAuthority();
    LoopbackCertificateAuthority(const LoopbackCertificateAuthority&) = delete;
    LoopbackCertificateAuthority& operator=(const LoopbackCertificateAuthority&) = delete;

    bool isValid() const { return valid_; }
    QString errorString() const { return error_; }

    // The authority's certificate as a PEM file: what LUMORA_EXTRA_CA_FILE names.
    QString authorityFile() const { return authorityFile_; }
    const QSslCertificate& authorityCertificate() const { return authority_; }
    const QSslCertificate& serverCertificate() const { return server_; }
    // What a server presents: its certificate and the authority's, with its key.
    QSslConfiguration serverConfiguration() const;

    // One authority per process, made on first use (tests share it).
    static const LoopbackCertificateAuthority& shared();

private:
    bool run(const QStringList& arguments);

    std::unique_ptr<QTemporaryDir> temporary_;
    QString folder_;
    QString authorityFile_;
    QSslCertificate authority_;
    QSslCertificate server_;
    QSslKey key_;
    bool valid_ = false;
    QString error_;
};

} // namespace lumora::http
