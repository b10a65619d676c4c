#pragma once
// A private PulseAudio server with one null sink "tv" as the default output, in this
// process's XDG_RUNTIME_DIR (tests run with a private one), and recordings of the sink's
// monitor with parec. The destructor ends the recorder and the server, also after a failed
// check; the server and the recorder are children that the system ends with the test when
// the test dies before. Start it before anything in the process touches Qt's audio.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QVector>
#include <memory>

class PulseFixture
{
public:
    PulseFixture() = default;
    ~PulseFixture();
    PulseFixture(const PulseFixture &) = delete;
    PulseFixture &operator=(const PulseFixture &) = delete;

    // False with a warning when pulseaudio is missing or does not come up.
    bool start();

    // Records the monitor of "tv" (48 kHz stereo s16le, 20 ms fragments) from now on.
    bool startRecording();
    // Stops the recorder with SIGINT, so it writes what it holds, and returns the bytes.
    QByteArray stopRecording();
    // The bytes recorded so far, and the steady-clock time (ns) at which each read chunk
    // arrived, with the byte count up to its end: for timing when a sound reached the sink.
    QByteArray recorded() const { return m_recorded; }
    struct Chunk
    {
        qint64 arrivedNs;
        qint64 endByte;
    };
    QVector<Chunk> chunks() const { return m_chunks; }
    // Reads what the recorder has produced (call while waiting).
    void collect();

    // A child process that ends when the test process does, however that ends.
    class Child : public QProcess
    {
    protected:
        void setupChildProcess() override;
    };

private:
    std::unique_ptr<Child> m_server;
    std::unique_ptr<Child> m_recorder;
    QByteArray m_recorded;
    QVector<Chunk> m_chunks;
};
