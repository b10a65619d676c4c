/*
 * Sends its whole reply as soon as it starts, then finishes; incoming data is ignored.
 */
#include "tools/phonesim/replyservice.h"

ReplyService::ReplyService(const QByteArray &reply, QObject *parent) : AdbService(parent), m_reply(reply) {}

void ReplyService::start()
{
    emit output(m_reply);
    emit finished();
}

void ReplyService::receive(const QByteArray &) {}
