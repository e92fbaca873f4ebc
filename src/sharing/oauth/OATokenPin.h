#pragma once

#include "platform/KeyedArchiving.h"
#include "sharing/oauth/OAToken.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumora {

// A token with the PIN of the sign-in that produced it; the PIN is the verifier of the
// picture upload's credentials. Kept as a keyed archive under the keys "OATokenPin" (the PIN),
// "OATokenKey" and "OATokenSecret".
class OATokenPin : public OAToken, public KeyedArchiving {
public:
    static inline const QString ArchiveClassName = QStringLiteral("OATokenPin");
    static inline const QString PinKey = QStringLiteral("OATokenPin");
    static inline const QString KeyKey = QStringLiteral("OATokenKey");
    static inline const QString SecretKey = QStringLiteral("OATokenSecret");

    OATokenPin() = default;
    explicit OATokenPin(const OAToken& token, QString pin = {}) : OAToken(token), pin_(std::move(pin)) {}
    OATokenPin(QString key, QString secret, QString pin = {})
        : OAToken(std::move(key), std::move(secret)), pin_(std::move(pin))
    {
    }

    const QString& pin() const { return pin_; }
    void setPin(QString pin) { pin_ = std::move(pin); }

    QString archiveClassName() const override { return ArchiveClassName; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // Takes whichever of the three keys are there; answers false only for a value of another kind.
    bool initWithCoder(KeyedUnarchiver& coder) override;

    // The keyed archive with this token as its root object.
    QByteArray archivedData() const;
    // The token of such an archive, or nothing when the data holds none.
    static std::optional<OATokenPin> fromArchivedData(const QByteArray& data);

private:
    QString pin_;
};

} // namespace lumora
