#include "theme/toou2d.h"

#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        registerToou2D();
        // Pictures the tests draw go to the build folder, for people to look at.
        engine->rootContext()->setContextProperty(
            QStringLiteral("testOutputDir"), qEnvironmentVariable("TAVIMO_BUILD_DIR", QStringLiteral(".")));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(widgets, Setup)

#include "tst_widgets.moc"
