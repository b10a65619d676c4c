/*
 * Registers the outcome enum so that queued signals can carry it and QML can read its names.
 */
#include "download/fetchoutcome.h"

#include <QQmlEngine>

void registerFetchOutcome()
{
    qRegisterMetaType<FetchOutcome::Outcome>("FetchOutcome::Outcome");
    qmlRegisterUncreatableMetaObject(FetchOutcome::staticMetaObject, "FetchOutcome", 1, 0, "FetchOutcome",
                                     QStringLiteral("FetchOutcome only names how a download ended"));
}
