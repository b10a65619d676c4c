#include "obs/obsoutcome.h"

#include <QQmlEngine>

void registerObsOutcome()
{
    qmlRegisterUncreatableMetaObject(ObsOutcome::staticMetaObject, "ObsOutcome", 1, 0, "ObsOutcome",
                                     QStringLiteral("ObsOutcome only names how a request to OBS ended"));
}
