#pragma once
// One message of the adb transport: a 24-byte little-endian header (command, two
// arguments, payload length, payload byte sum, command ^ 0xffffffff) and the payload.
#include <QByteArray>
#include <QtGlobal>

struct AdbMessage
{
    enum Command : quint32 {
        Cnxn = 0x4e584e43,
        Auth = 0x48545541,
        Open = 0x4e45504f,
        Okay = 0x59414b4f,
        Clse = 0x45534c43,
        Wrte = 0x45545257,
    };
    enum AuthType : quint32 { AuthToken = 1, AuthSignature = 2, AuthPublicKey = 3 };
    // Protocol version that lets both ends skip the payload sum check.
    static constexpr quint32 Version = 0x01000001;
    static constexpr int HeaderSize = 24;

    quint32 command = 0;
    quint32 arg0 = 0;
    quint32 arg1 = 0;
    QByteArray payload;

    QByteArray encode() const;
};
