/*
 * Runs each read, write and removal as a QtKeychain job of its own that deletes itself when done.
 * The job's error is reduced to a Status, which each operation then adjusts to its own meaning
 * before calling back. Jobs share no state and nothing here puts them in order, so a caller that
 * needs a write before a read has to wait for the write's callback.
 */
#include "sharing/SecretStore.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"

#include <QPointer>

#include <qt6keychain/keychain.h>

namespace lumora {

namespace {

SecretStore::Status statusOf(const QKeychain::Job& job, const char* what)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return SecretStore::Status::Ok;
    // A missing item is an ordinary answer, so it is not logged; errors in the default branch are,
    // along with the account name.
    case QKeychain::EntryNotFound:
        return SecretStore::Status::NotFound;
    default:
        // The job's text names the store's trouble, never the secret.
        Log::line(QStringLiteral("secret store: cannot %1 %2: %3").arg(QLatin1String(what), job.key(), job.errorString()));
        return SecretStore::Status::Unavailable;
    }
}

template <class JobType>
JobType* makeJob(const QString& account)
{
    auto* job = new JobType(SecretStore::serviceName());
    job->setAutoDelete(true);
    // Without this guard QtKeychain could fall back to storing the secret in plain text when no
    // secret store is available.
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

} // namespace

QString SecretStore::serviceName()
{
    const QString name = BuildSettings::value(settings::SecretStoreService);
    return name.isEmpty() ? QStringLiteral("LumoraMusic") : name;
}

void SecretStore::read(const QString& account, QObject* context, ReadDone done)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(account);
    // With no context given, the job itself serves as one, so the connection lasts as long as the
    // job. With a context that dies first, the whole lambda is dropped, logging included.
    QObject::connect(job, &QKeychain::Job::finished, context ? context : job, [done = std::move(done)](QKeychain::Job* finished) {
        auto* reading = static_cast<QKeychain::ReadPasswordJob*>(finished);
        const Status status = statusOf(*reading, "read");
        if (done) {
            done(status, status == Status::Ok ? reading->binaryData() : QByteArray());
        }
    });
    job->start();
}

void SecretStore::write(const QString& account, const QByteArray& secret, QObject* context, Done done)
{
    auto* job = makeJob<QKeychain::WritePasswordJob>(account);
    job->setBinaryData(secret);
    QObject::connect(job, &QKeychain::Job::finished, context ? context : job, [done = std::move(done)](QKeychain::Job* finished) {
        const Status status = statusOf(*finished, "write");
        if (done) {
            // "No such item" makes no sense as the result of a write, so callers see it as a
            // failure.
            done(status == Status::NotFound ? Status::Unavailable : status);
        }
    });
    job->start();
}

void SecretStore::remove(const QString& account, QObject* context, Done done)
{
    auto* job = makeJob<QKeychain::DeletePasswordJob>(account);
    QObject::connect(job, &QKeychain::Job::finished, context ? context : job, [done = std::move(done)](QKeychain::Job* finished) {
        const Status status = statusOf(*finished, "remove");
        if (done) {
            // The goal is that the item is gone, so removing it a second time also succeeds.
            done(status == Status::NotFound ? Status::Ok : status);
        }
    });
    job->start();
}

} // namespace lumora
