/*
 * Writes a token and its PIN to a keyed archive and reads them back. archivedData and
 * fromArchivedData handle the archive as a whole, while the coder methods handle the three fields
 * within it.
 */
#include "sharing/oauth/OATokenPin.h"

#include "platform/ArchiveValue.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

void OATokenPin::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeText(PinKey, pin_);
    coder.encodeText(KeyKey, key());
    coder.encodeText(SecretKey, secret());
}

bool OATokenPin::initWithCoder(KeyedUnarchiver& coder)
{
    // All three keys are checked before any field is set, so a refused archive leaves this token
    // unchanged. A missing key passes and becomes an empty string below.
    for (const QString& name : {PinKey, KeyKey, SecretKey}) {
        if (coder.containsValueForKey(name) && !coder.decodeText(name)) {
            return false;
        }
    }
    pin_ = coder.decodeText(PinKey).value_or(QString());
    setKey(coder.decodeText(KeyKey).value_or(QString()));
    setSecret(coder.decodeText(SecretKey).value_or(QString()));
    return true;
}

QByteArray OATokenPin::archivedData() const
{
    return KeyedArchiver::archivedData(ArchiveValue::object(std::make_shared<OATokenPin>(*this)));
}

std::optional<OATokenPin> OATokenPin::fromArchivedData(const QByteArray& data)
{
    KeyedUnarchiver unarchiver;
    // The class is registered before loading, so that the archive's class name can be matched to
    // this type.
    unarchiver.allowClass<OATokenPin>(ArchiveClassName);
    if (!unarchiver.load(data)) {
        return std::nullopt;
    }
    const std::shared_ptr<OATokenPin> token = unarchiver.decodeRootObject().toObjectOf<OATokenPin>();
    if (!token) {
        return std::nullopt;
    }
    return *token;
}

} // namespace lumora
