// Qt Quick Test runner for the window shell: every engine gets the real services the
// documents use, as the program publishes them, so the tests drive the real main window.
#include "app/languagetranslator.h"
#include "config/config.h"
#include "config/configagent.h"
#include "relay/flvutils.h"
#include "theme/toou2d.h"
#include "update/checkupdate.h"
#include "util/utils.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

class ShellSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
        registerToou2D();
    }

    // The services are children of the engine, so each test file's engine has its own.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        LanguageTranslator &translator = LanguageTranslator::instance();
        translator.setEngine(engine);
        translator.loadLanguage(QStringLiteral("English"));
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("configAgent"), new ConfigAgent(engine));
        context->setContextProperty(QStringLiteral("languageTranslator"), &translator);
        context->setContextProperty(QStringLiteral("utils"), new Utils(engine));
        context->setContextProperty(QStringLiteral("checkUpdate"), new CheckUpdate(engine));
        context->setContextProperty(QStringLiteral("flvUtils"), new FlvUtils(engine));
        context->setContextProperty(QStringLiteral("deviceConfig"), &Config::instance());
    }

    void cleanupTestCase() { LanguageTranslator::instance().setEngine(nullptr); }
};

QUICK_TEST_MAIN_WITH_SETUP(shell, ShellSetup)

#include "shellsetup.moc"
