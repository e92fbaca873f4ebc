#include "http-server/LoopbackCertificateAuthority.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace lumora::http {

namespace {

// A file that cannot be opened reads as empty, which then parses to no certificate or a null key
// and is caught by the check in the constructor.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

LoopbackCertificateAuthority::LoopbackCertificateAuthority(const QString& folder)
{
    if (folder.isEmpty()) {
        temporary_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumora-ca-XXXXXX"));
        if (!temporary_->isValid()) {
            error_ = QStringLiteral("cannot make a temporary folder");
            return;
        }
        folder_ = temporary_->path();
    } else {
        folder_ = folder;
        if (!QDir().mkpath(folder_)) {
            error_ = QStringLiteral("cannot make %1").arg(folder_);
            return;
        }
    }
    // Narrowed to the owner before any key is written, since the keys go to disk unencrypted.
    QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir dir(folder_);
    authorityFile_ = dir.filePath(QStringLiteral("ca.pem"));
    const QString authorityKey = dir.filePath(QStringLiteral("ca.key"));
    const QString serverKey = dir.filePath(QStringLiteral("server.key"));
    const QString request = dir.filePath(QStringLiteral("server.csr"));
    const QString serverFile = dir.filePath(QStringLiteral("server.pem"));
    const QString extensions = dir.filePath(QStringLiteral("server.ext"));
    {
        // The inner scope closes the file, so its text is flushed to disk before openssl reads it.
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly)) {
            error_ = QStringLiteral("cannot write %1").arg(extensions);
            return;
        }
        // The address stands in subjectAltName as an IP entry because clients match an IP host
        // against that, not against the common name.
        ext.write("basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=IP:127.0.0.1\n");
    }
    // A random serial for each run: browsers remember certificates by issuer and serial.
    const QString serial = QStringLiteral("0x%1").arg(QRandomGenerator::system()->generate64() >> 1, 0, 16);
    // Shared by both key-making commands. With -nodes the keys get no passphrase, so openssl does
    // not prompt and QSslKey can load the file as it is.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Three steps joined by && so that a failure skips the rest: the self-signed authority, the
    // server's key and request, then the signing, which needs the files of both. pathlen:0 lets
    // the authority sign server certificates but no further authorities.
    valid_ = run(QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-batch")} + ec
                 + QStringList{QStringLiteral("-keyout"), authorityKey, QStringLiteral("-out"), authorityFile_,
                               QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                               QStringLiteral("/O=Lumora Music local services/CN=Lumora Music local authority"),
                               QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE,pathlen:0"),
                               QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")})
        && run(QStringList{QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-batch")} + ec
               + QStringList{QStringLiteral("-keyout"), serverKey, QStringLiteral("-out"), request, QStringLiteral("-subj"),
                             QStringLiteral("/O=Lumora Music local services/CN=127.0.0.1")})
        && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"), authorityFile_,
                QStringLiteral("-CAkey"), authorityKey, QStringLiteral("-set_serial"), serial, QStringLiteral("-days"),
                QStringLiteral("30"), QStringLiteral("-extfile"), extensions, QStringLiteral("-out"), serverFile});
    if (!valid_) {
        return;
    }
    const QList<QSslCertificate> authority = QSslCertificate::fromData(readFile(authorityFile_), QSsl::Pem);
    const QList<QSslCertificate> server = QSslCertificate::fromData(readFile(serverFile), QSsl::Pem);
    key_ = QSslKey(readFile(serverKey), QSsl::Ec, QSsl::Pem);
    // A zero exit code is not taken as proof: each file must hold exactly one certificate and the
    // key must parse, otherwise valid_ is taken back.
    if (authority.size() != 1 || server.size() != 1 || key_.isNull()) {
        valid_ = false;
        error_ = QStringLiteral("openssl wrote certificates that cannot be read");
        return;
    }
    authority_ = authority.first();
    server_ = server.first();
    // The authority's key is needed no more; only its certificate is handed out.
    QFile::remove(authorityKey);
}

// Defined here because the header only declares QTemporaryDir, and unique_ptr needs the whole type
// to delete it. A temporary folder is removed along with it.
LoopbackCertificateAuthority::~LoopbackCertificateAuthority() = default;

// Blocks the calling thread, up to 10 seconds for the start and 30 for the finish. Error output is
// merged into standard output so that the failure message can quote it.
bool LoopbackCertificateAuthority::run(const QStringList& arguments)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start openssl: %1").arg(openssl.errorString());
        return false;
    }
    // Ends openssl's standard input, so a command that tries to read from it meets end of file
    // instead of waiting.
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        // The first argument is the subcommand, so the text reads like "openssl req failed: ...".
        error_ = QStringLiteral("openssl %1 failed: %2").arg(arguments.first(), QString::fromLocal8Bit(openssl.readAll()).trimmed());
        return false;
    }
    return true;
}

// The server's own certificate must come first in the chain, followed by its issuer. VerifyNone
// means that clients are not asked for a certificate.
QSslConfiguration LoopbackCertificateAuthority::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain({server_, authority_});
    configuration.setPrivateKey(key_);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

// The local static is built once even when threads race to it. A failed attempt is kept too and is
// not retried within the process, so callers still check isValid().
const LoopbackCertificateAuthority& LoopbackCertificateAuthority::shared()
{
    static const LoopbackCertificateAuthority authority;
    return authority;
}

} // namespace lumora::http
