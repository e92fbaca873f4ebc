#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumora::test {

// The test session has one sound server whose sink every test process plays into: a test that
// records what reaches the sink holds this lock, so that no other test plays over it. The lock
// is a file in the session's folder, held until the object goes (or the process ends).
class SoundServerLock {
public:
    SoundServerLock()
    {
        QString folder = qEnvironmentVariable("LUMORA_SESSION_ROOT");
        if (folder.isEmpty()) {
            folder = QDir::tempPath();
        }
        const QByteArray path = QDir(folder).filePath(QStringLiteral("lumora-sound-server.lock")).toLocal8Bit();
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~SoundServerLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    SoundServerLock(const SoundServerLock&) = delete;
    SoundServerLock& operator=(const SoundServerLock&) = delete;

    bool isHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace lumora::test
