#pragma once
// A stream that answers with one fixed text and closes, as adbd's "tcpip:" and "usb:"
// services do before adbd restarts in the new mode.
#include "tools/phonesim/adbservice.h"

class ReplyService : public AdbService
{
    Q_OBJECT
public:
    ReplyService(const QByteArray &reply, QObject *parent = nullptr);

    void start() override;
    void receive(const QByteArray &data) override;

private:
    QByteArray m_reply;
};
