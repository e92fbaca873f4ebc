#pragma once

#include <QString>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

// A class whose objects can be written to a keyed archive and read back from one.
//
// Writing: the archiver asks the object for its class name once and calls encodeWithCoder once,
// however often the object is referred to; every reference then points at that one record.
// Reading: the unarchiver makes an empty object through the factory the caller allowed for the
// class name, registers it (so that references back to it, cycles included, find it) and then
// calls initWithCoder. An object that answers false there is dropped: every place that refers
// to it reads as null, except references already handed out while it was being read.
class KeyedArchiving {
public:
    virtual ~KeyedArchiving() = default;

    virtual QString archiveClassName() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
    virtual bool initWithCoder(KeyedUnarchiver& coder) = 0;
};

} // namespace lumora
