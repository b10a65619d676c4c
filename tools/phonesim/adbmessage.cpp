/*
 * Turns a message into its wire bytes, deriving payload length, sum and magic so that callers need
 * not set them.
 */
#include "tools/phonesim/adbmessage.h"

#include <QtEndian>

QByteArray AdbMessage::encode() const
{
    quint32 sum = 0;
    for (char c : payload)
        sum += static_cast<quint8>(c);
    const quint32 header[6] = {command, arg0, arg1, static_cast<quint32>(payload.size()), sum,
                               command ^ 0xffffffffu};
    QByteArray out(HeaderSize, Qt::Uninitialized);
    for (int i = 0; i < 6; ++i)
        qToLittleEndian(header[i], out.data() + 4 * i);
    return out + payload;
}
