#include "player/OVPlayerMacApplication.h"

#include "platform/Log.h"
#include "player/OVPlayer.h"

#include <QKeyEvent>

#include <exception>

namespace lumora {

OVPlayerMacApplication::OVPlayerMacApplication(QObject* parent)
    : QObject(parent)
{
}

int OVPlayerMacApplication::keyCodeForQtKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause:
        return PlayPauseKey;
    case Qt::Key_MediaNext:
        return NextKey;
    case Qt::Key_MediaPrevious:
        return PreviousKey;
    default:
        return 0;
    }
}

bool OVPlayerMacApplication::sendEvent(QObject* receiver, QEvent* event)
{
    // A key event reaches the window first and then travels through its widgets; it is read
    // once, at the window.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && receiver && receiver->isWindowType()) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (const int code = keyCodeForQtKey(key->key())) {
            mediaKeyEvent(code, event->type() == QEvent::KeyPress, key->isAutoRepeat());
        }
    }
    return false;
}

void OVPlayerMacApplication::mediaKeyEvent(int keyCode, bool state, bool repeat)
{
    // A held key repeats as releases and presses marked as repeats: only the real release acts.
    if (state || repeat) {
        return;
    }
    OVPlayer& player = OVPlayer::sharedPlayer();
    switch (keyCode) {
    case PlayPauseKey:
        if (player.isPlaying()) {
            player.pause();
        } else {
            player.play();
        }
        break;
    case NextKey:
        player.skipForward();
        break;
    case PreviousKey:
        player.skipBackward();
        break;
    default:
        break;
    }
}

bool OVPlayerMacApplication::eventFilter(QObject* watched, QEvent* event)
{
    try {
        return sendEvent(watched, event);
    } catch (const std::exception& error) {
        LMLog(QStringLiteral("A media key could not be handled: %1").arg(QString::fromLocal8Bit(error.what())));
        return false;
    }
}

} // namespace lumora
