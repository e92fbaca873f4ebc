#pragma once

#include <QObject>

namespace lumora {

// Watches every event the application passes on and turns the keyboard's play/pause, next and
// previous keys into player commands (installed as the application's event filter; it never
// keeps an event from the application). The desktop's media controls (MPRIS) feed the same
// key codes.
class OVPlayerMacApplication : public QObject {
    Q_OBJECT
public:
    enum MediaKeyCode : int {
        PlayPauseKey = 16,
        NextKey = 19,
        PreviousKey = 20,
    };

    explicit OVPlayerMacApplication(QObject* parent = nullptr);

    // Reads media-key events; answers false, so that every event goes on.
    bool sendEvent(QObject* receiver, QEvent* event);
    // Acts on the release of a key (state false) that is not a repeat: play/pause, next or
    // previous on the shared player. Other codes do nothing.
    static void mediaKeyEvent(int keyCode, bool state, bool repeat);
    // The code of a Qt key, or 0 when it is no media key of ours.
    static int keyCodeForQtKey(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace lumora
