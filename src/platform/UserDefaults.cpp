/*
 * Stores settings as key-value pairs in an INI file through QSettings. The typed getters and
 * setters go through objectForKey() and setObject(), which lock the instance's mutex; it is not
 * recursive, so a method that holds it must not call another that locks. A second mutex guards the
 * creation and reset of the shared instance.
 */
#include "platform/UserDefaults.h"

#include "platform/XdgPaths.h"

namespace lumora {

namespace {

std::unique_ptr<UserDefaults>& standardInstance()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

std::mutex& standardMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    std::lock_guard lock(standardMutex());
    auto& instance = standardInstance();
    if (!instance) {
        // The path is worked out only here, so a changed XDG_CONFIG_HOME counts only after
        // resetStandardForTesting().
        instance = std::make_unique<UserDefaults>(XdgPaths::configHome() + QStringLiteral("/LumoraMusic.conf"));
    }
    return *instance;
}

// A reference obtained from standard() earlier dangles after this call.
void UserDefaults::resetStandardForTesting()
{
    std::lock_guard lock(standardMutex());
    standardInstance().reset();
}

UserDefaults::UserDefaults(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

UserDefaults::~UserDefaults() = default;

QVariant UserDefaults::objectForKey(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return settings_->value(key);
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    std::lock_guard lock(mutex_);
    // An invalid QVariant stands for "no value": the key goes away and contains() turns false.
    if (value.isValid()) {
        settings_->setValue(key, value);
    } else {
        settings_->remove(key);
    }
    settings_->sync();
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    std::lock_guard lock(mutex_);
    settings_->remove(key);
    settings_->sync();
}

bool UserDefaults::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return settings_->contains(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    // An absent key gives an invalid QVariant, which converts to an empty string here, and to
    // false or 0 in the getters below.
    return objectForKey(key).toString();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return objectForKey(key).toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return objectForKey(key).toLongLong();
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return objectForKey(key).toDouble();
}

void UserDefaults::setBool(bool value, const QString& key)
{
    setObject(value, key);
}

void UserDefaults::setInteger(qint64 value, const QString& key)
{
    setObject(value, key);
}

void UserDefaults::setString(const QString& value, const QString& key)
{
    // A QVariant around a null string is still valid, so this stores an empty value and does not
    // remove the key.
    setObject(value, key);
}

void UserDefaults::synchronize()
{
    std::lock_guard lock(mutex_);
    settings_->sync();
}

QString UserDefaults::filePath() const
{
    std::lock_guard lock(mutex_);
    return settings_->fileName();
}

} // namespace lumora
