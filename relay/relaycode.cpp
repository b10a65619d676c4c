/*
 * Publishes the enumeration through its static meta-object; has to run before QML that imports it
 * loads.
 */
#include "relay/relaycode.h"

#include <QQmlEngine>

void registerRelayCode()
{
    qmlRegisterUncreatableMetaObject(RelayCode::staticMetaObject, "RelayCode", 1, 0, "RelayCode",
                                     QStringLiteral("RelayCode only names the relay's state codes"));
}
