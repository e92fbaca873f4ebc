#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

namespace lumora {

// The listener's settings and the program's small persistent state, in
// $XDG_CONFIG_HOME/LumoraMusic.conf. No defaults are registered: an absent key reads as the
// caller's default. Every change is written at once.
class UserDefaults {
public:
    static UserDefaults& standard();

    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();

    QVariant objectForKey(const QString& key) const;
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);
    bool contains(const QString& key) const;

    QString stringForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    void setBool(bool value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void setString(const QString& value, const QString& key);

    void synchronize();
    QString filePath() const;

    // Points standard() at a fresh file (tests; the XDG folders change per test).
    static void resetStandardForTesting();

private:
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace lumora
