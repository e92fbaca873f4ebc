#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace lumora::test {

// Records what the sound server plays into its default sink, from the sink's monitor (parec),
// as 16-bit mono samples, and measures how loud it was over time.
class NullSinkRecorder {
public:
    static constexpr int SampleRate = 22050;

    NullSinkRecorder() = default;
    ~NullSinkRecorder() { stop(); }
    NullSinkRecorder(const NullSinkRecorder&) = delete;
    NullSinkRecorder& operator=(const NullSinkRecorder&) = delete;

    // Starts recording; false when parec cannot start (no sound server).
    bool start()
    {
        samples_.clear();
        pending_.clear();
        process_.setProgram(QStringLiteral("parec"));
        process_.setArguments({QStringLiteral("-d"), QStringLiteral("@DEFAULT_MONITOR@"), QStringLiteral("--format=s16le"),
                               QStringLiteral("--rate=%1").arg(SampleRate), QStringLiteral("--channels=1"),
                               QStringLiteral("--latency-msec=20"), QStringLiteral("--raw")});
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { read(); });
        process_.start();
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        clock_.start();
        return true;
    }

    void stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            read();
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Collects what arrived so far (call from the event loop or a wait).
    void read()
    {
        pending_ += process_.readAllStandardOutput();
        const qsizetype whole = pending_.size() / 2;
        for (qsizetype i = 0; i < whole; ++i) {
            samples_.append(qFromLittleEndian<qint16>(pending_.constData() + 2 * i));
        }
        pending_.remove(0, whole * 2);
    }

    // Seconds of sound recorded so far.
    double seconds() const { return double(samples_.size()) / SampleRate; }

    // Root-mean-square level (0 to 32768) of the samples from `from` for `length` seconds.
    double level(double from, double length) const
    {
        const qsizetype begin = std::clamp<qsizetype>(qsizetype(from * SampleRate), 0, samples_.size());
        const qsizetype end = std::clamp<qsizetype>(qsizetype((from + length) * SampleRate), begin, samples_.size());
        if (end <= begin) {
            return 0.0;
        }
        double sum = 0.0;
        for (qsizetype i = begin; i < end; ++i) {
            sum += double(samples_.at(i)) * double(samples_.at(i));
        }
        return std::sqrt(sum / double(end - begin));
    }

    // The first time (seconds into the recording) from which a window of `window` seconds is
    // louder than the threshold, looking from `from` on; -1 when there is none.
    double firstSoundAfter(double from, double threshold, double window = 0.01) const
    {
        for (double t = from; t + window <= seconds(); t += window) {
            if (level(t, window) > threshold) {
                return t;
            }
        }
        return -1.0;
    }

    const QList<qint16>& samples() const { return samples_; }

private:
    QProcess process_;
    QByteArray pending_;
    QList<qint16> samples_;
    QElapsedTimer clock_;
};

} // namespace lumora::test
