#include "obs/obsoutcome.h"

#include <QQmlEngine>

void registerObsOutcome()
{
    // Signals carry it: without the type known by name, QML gets none of their arguments.
    qRegisterMetaType<ObsOutcome::Outcome>("ObsOutcome::Outcome");
    qmlRegisterUncreatableMetaObject(ObsOutcome::staticMetaObject, "ObsOutcome", 1, 0, "ObsOutcome",
                                     QStringLiteral("ObsOutcome only names how a request to OBS ended"));
}
