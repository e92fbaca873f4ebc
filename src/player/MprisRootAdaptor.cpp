/*
 * Forwards the quit and raise queries and commands to MprisService, which decides them; the
 * remaining properties are constants in the header.
 */
#include "player/MprisRootAdaptor.h"

#include "player/MprisService.h"

namespace lumora {

MprisRootAdaptor::MprisRootAdaptor(MprisService& service, QObject* object)
    : QDBusAbstractAdaptor(object)
    , service_(service)
{
}

bool MprisRootAdaptor::canQuit() const { return service_.canQuit(); }
bool MprisRootAdaptor::canRaise() const { return service_.canRaise(); }
void MprisRootAdaptor::Raise() { service_.raise(); }
void MprisRootAdaptor::Quit() { service_.quit(); }

} // namespace lumora
