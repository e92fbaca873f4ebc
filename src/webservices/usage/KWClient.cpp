/*
 * Posts usage events through LMAPIClient, each marked with the application key, a lasting device
 * identifier, a description of the machine and the key of the current session. The events come
 * from callers of track() and from changes of the application's state. Leaving the active state
 * ends the session by clearing its key, and the next event starts a new one. Nothing is sent until
 * an application key has been set.
 */
#include "webservices/usage/KWClient.h"

#include "foundation/strings/LMObjectAdditions.h"
#include "platform/ApplicationInfo.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <typeinfo>

#include <mutex>

#include <sys/utsname.h>

namespace lumora {

namespace {

// The form deviceIdentifier() generates: 40 hex digits in upper case. A stored value of any other
// form is replaced.
bool isDeviceIdentifier(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{40}$"));
    return form.match(text).hasMatch();
}

} // namespace

KWClient::KWClient(QUrl baseURL)
    : LMAPIClient(std::move(baseURL))
{
    generateSessionKey();
    subscribeToNotifications();
}

KWClient::~KWClient()
{
    unsubscribeFromNotifications();
}

KWClient& KWClient::instance()
{
    // Made once; it lives as long as the process and is left to the operating system then, when
    // nothing may be sent any more.
    static KWClient* shared = new KWClient(defaultBaseURL());
    return *shared;
}

void KWClient::setApplicationKey(const QString& applicationKey)
{
    instance().setInstanceApplicationKey(applicationKey);
}

void KWClient::regenerateSessionKey()
{
    instance().generateSessionKey();
}

// The new key comes first, so that the event already belongs to the new session.
void KWClient::activate()
{
    regenerateSessionKey();
    instance().track(QStringLiteral("activated"));
}

QUrl KWClient::defaultBaseURL()
{
    return QUrl(BuildSettings::value(settings::UsageBaseUrl));
}

QString KWClient::endpoint() const
{
    return QStringLiteral("1");
}

void KWClient::track(const QString& event, const QVariant& content, const QVariant& metadata)
{
    // Such an event is logged and lost; it is not kept for when the key arrives.
    if (applicationKey_.isEmpty()) {
        LMLog(QStringLiteral("Usage event %1 dropped: the application key has not been set.").arg(event));
        return;
    }
    if (sessionKey_.isEmpty()) {
        generateSessionKey();
    }
    QVariantMap fields{
        {QStringLiteral("e"), event},
        {QStringLiteral("a"), applicationKey_},
        {QStringLiteral("d"), deviceIdentifier()},
        {QStringLiteral("x"), deviceDescriptor()},
        {QStringLiteral("v"), ApplicationInfo::bundleVersion()},
        {QStringLiteral("s"), sessionKey_},
    };
    // An invalid QVariant leaves its field out altogether, while a valid one is sent as text. A
    // value without a text form, such as a map, becomes an empty string.
    if (metadata.isValid()) {
        fields.insert(QStringLiteral("m"), metadata.toString());
    }
    if (content.isValid()) {
        fields.insert(QStringLiteral("c"), content.toString());
    }
    // A failed event is only logged, not sent again from here. The handler copies the event name
    // because the answer comes after track() has returned.
    POST<QVariant>(QStringLiteral("track"), fields, [](const QVariant&) {}, [event](const LMError& error) {
        LMLog(QStringLiteral("Error posting track for %1, got %2: %3").arg(event, unqualifiedClassName(typeid(error)), error.localizedDescription()));
    });
}

void KWClient::generateSessionKey()
{
    // The 36 characters of a UUID less its 4 dashes give 32 hex digits.
    sessionKey_ = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')).toUpper();
}

// Needs a QGuiApplication to exist already; without one nothing is watched and observer_ stays
// empty, so that a later call can still subscribe. Once subscribed, further calls do nothing.
void KWClient::subscribeToNotifications()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application || observer_) {
        return;
    }
    observer_ = std::make_unique<QObject>();
    // The handler runs in the observer's thread, so state changes are handled in the application's
    // thread even if the client was made in another.
    observer_->moveToThread(application->thread());
    // Starting from the present state keeps a signal that merely repeats it from counting as a
    // change.
    active_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QObject::connect(application, &QGuiApplication::applicationStateChanged, observer_.get(),
                     [this](Qt::ApplicationState state) { applicationStateChanged(state); });
}

void KWClient::unsubscribeFromNotifications()
{
    // The connection ends with its context object, so the handler cannot be called on a client
    // that is gone.
    observer_.reset();
}

void KWClient::applicationStateChanged(Qt::ApplicationState state)
{
    // Qt tells the state of the whole program: focus moving between its own windows leaves it
    // active. Only a change of that state is an event.
    const bool active = state == Qt::ApplicationActive;
    // Inactive, hidden and suspended all count as not active, so going from inactive to suspended
    // sends no second event.
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        trackBecameActive();
    } else {
        trackEnteredBackground();
    }
}

void KWClient::trackBecameActive()
{
    track(QStringLiteral("activated"));
}

void KWClient::trackEnteredBackground()
{
    // Sent before the key is cleared, so that it still belongs to the session it ends; the other
    // way round, track() would make a new key for it.
    track(QStringLiteral("deactivated"));
    sessionKey_.clear();
}

// Reads the identifier from the user defaults, or makes and stores one, once per process; threads
// that call meanwhile wait for the result.
QString KWClient::deviceIdentifier()
{
    static std::once_flag once;
    static QString identifier;
    std::call_once(once, [] {
        UserDefaults& defaults = UserDefaults::standard();
        identifier = defaults.stringForKey(DeviceIdentifierDefaultsKey);
        if (isDeviceIdentifier(identifier)) {
            return;
        }
        // Five words of 32 bits are 20 bytes, which give the 40 hex digits that
        // isDeviceIdentifier() accepts on the next run.
        quint32 words[5];
        QRandomGenerator::system()->fillRange(words);
        QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
        identifier = QString::fromLatin1(bytes.toHex()).toUpper();
        defaults.setString(identifier, DeviceIdentifierDefaultsKey);
        defaults.synchronize();
    });
    return identifier;
}

// Put together once per process, so the files and system calls behind it are read a single time.
QString KWClient::deviceDescriptor()
{
    static std::once_flag once;
    static QString descriptor;
    std::call_once(once, [] {
        struct utsname names {};
        const QString systemName = uname(&names) == 0 ? QString::fromLocal8Bit(names.sysname) : QStringLiteral("Linux");
        descriptor = deviceDescriptor(systemName, osxSystemVersion(), systemModel());
    });
    return descriptor;
}

QString KWClient::deviceDescriptor(const QString& systemName, const QString& systemVersion, const QString& model)
{
    // The values go in with one arg() call, so a "%1" inside a model name is not taken for a
    // placeholder.
    return QStringLiteral("%1|%2|%3|%4|%5|1.0)")
        .arg(ApplicationInfo::bundleIdentifier(), ApplicationInfo::bundleVersion(), systemName, systemVersion, model);
}

QString KWClient::osxSystemVersion()
{
    struct utsname names {};
    return systemVersionFromRelease(uname(&names) == 0 ? QString::fromLocal8Bit(names.release) : QString());
}

QString KWClient::systemVersionFromRelease(const QString& release)
{
    // "6.1.0-13-amd64" -> 6.1.0; parts the release does not give count as 0.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = leading.match(release);
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3 && match.hasMatch(); ++i) {
        // A part that did not match is captured as an empty string, which toInt() turns into 0:
        // "5.10" gives 5.10.0, and an empty release 0.0.0.
        parts[i] = match.captured(i + 1).toInt();
    }
    return QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]);
}

QString KWClient::systemModel()
{
    return systemModelFromFile(productNamePath);
}

// Answers "unknown" for a file that cannot be opened or holds only white space, so that the
// descriptor keeps its number of parts.
QString KWClient::systemModelFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("unknown");
    }
    // At most 256 bytes are read, which bounds the length of the descriptor; trimming removes the
    // line end that follows the name.
    const QString model = QString::fromUtf8(file.read(256)).trimmed();
    // The descriptor's parts are separated by "|": a name must not bring one of its own.
    QString cleaned = model;
    cleaned.replace(QLatin1Char('|'), QLatin1Char(' '));
    return cleaned.isEmpty() ? QStringLiteral("unknown") : cleaned;
}

} // namespace lumora
