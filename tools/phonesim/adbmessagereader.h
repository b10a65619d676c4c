#pragma once
// Cuts adb transport messages out of a byte stream that arrives in arbitrary pieces.
// A header with a wrong magic or an oversized payload puts the reader in a failed
// state for good: the stream cannot be resynchronised.
#include "tools/phonesim/adbmessage.h"

class AdbMessageReader
{
public:
    explicit AdbMessageReader(quint32 maxPayload);

    void feed(const QByteArray &bytes);
    // Takes the next complete message; false when none is complete yet or the stream is bad.
    bool next(AdbMessage *message);
    bool failed() const { return m_failed; }

private:
    quint32 m_maxPayload;
    QByteArray m_buffer;
    bool m_failed = false;
};
