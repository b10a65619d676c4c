// Qt Quick tests of the update and settings dialogs with the real services the program
// publishes; QUICK_TEST_SOURCE_DIR names the folder of test documents.
#include "config/config.h"
#include "config/configagent.h"
#include "qmltestsupport.h"
#include "theme/toou2d.h"
#include "update/checkupdate.h"
#include "util/utils.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

class Setup : public QObject
{
    Q_OBJECT
public:
    Setup()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
    }

public slots:
    void applicationAvailable()
    {
        services_ = std::make_unique<Services>();
        // As at start-up: the start mark creates the data folder the documents write into.
        services_->configAgent.setConfig(QStringLiteral("inited"), QStringLiteral("Done"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        registerToou2D();
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("configAgent"), &services_->configAgent);
        context->setContextProperty(QStringLiteral("utils"), &services_->utils);
        context->setContextProperty(QStringLiteral("checkUpdate"), &services_->checkUpdate);
        context->setContextProperty(QStringLiteral("deviceConfig"), &Config::instance());
        context->setContextProperty(QStringLiteral("testSupport"), &services_->support);
    }

    void cleanupTestCase() { services_.reset(); }

private:
    struct Services {
        QmlTestSupport support;
        ConfigAgent configAgent;
        Utils utils;
        CheckUpdate checkUpdate;
    };
    std::unique_ptr<Services> services_;
};

QUICK_TEST_MAIN_WITH_SETUP(TAVIMO_QUICK_TEST_NAME, Setup)

#include "tst_frontend.moc"
