#include "theme/toou2d.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *) { registerToou2D(); }
};

QUICK_TEST_MAIN_WITH_SETUP(widgets, Setup)

#include "tst_widgets.moc"
