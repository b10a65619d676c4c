/*
 * Collects stream bytes and cuts whole messages off the front. After each feed(), next() is called
 * until it returns false; failed() then tells a broken stream from one that needs more bytes.
 */
#include "tools/phonesim/adbmessagereader.h"

#include <QtEndian>

AdbMessageReader::AdbMessageReader(quint32 maxPayload) : m_maxPayload(maxPayload) {}

void AdbMessageReader::feed(const QByteArray &bytes)
{
    if (!m_failed)
        m_buffer.append(bytes);
}

bool AdbMessageReader::next(AdbMessage *message)
{
    if (m_failed || m_buffer.size() < AdbMessage::HeaderSize)
        return false;
    const char *h = m_buffer.constData();
    const quint32 command = qFromLittleEndian<quint32>(h);
    const quint32 length = qFromLittleEndian<quint32>(h + 12);
    const quint32 magic = qFromLittleEndian<quint32>(h + 20);
    // Tested before waiting for the payload, so an oversized length is refused from the header
    // alone.
    if (magic != (command ^ 0xffffffffu) || length > m_maxPayload) {
        m_failed = true;
        m_buffer.clear();
        return false;
    }
    // Nothing has been consumed yet, so a partial message is retried later: length 10 needs 34
    // bytes.
    if (static_cast<quint32>(m_buffer.size()) < AdbMessage::HeaderSize + length)
        return false;
    message->command = command;
    message->arg0 = qFromLittleEndian<quint32>(h + 4);
    message->arg1 = qFromLittleEndian<quint32>(h + 8);
    message->payload = m_buffer.mid(AdbMessage::HeaderSize, static_cast<int>(length));
    // Comes last because it invalidates h.
    m_buffer.remove(0, AdbMessage::HeaderSize + static_cast<int>(length));
    return true;
}
