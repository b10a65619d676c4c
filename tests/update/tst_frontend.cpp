// Qt Quick tests of the update and settings dialogs with the real services the program
// publishes; QUICK_TEST_SOURCE_DIR names the folder of test documents.
#include "app/services.h"
#include "qmltestsupport.h"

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
        registerFrontEndTypes();
        services_ = std::make_unique<Services>();
        support_ = std::make_unique<QmlTestSupport>();
        // As at start-up: the start mark creates the data folder the documents write into.
        services_->configAgent.setConfig(QStringLiteral("inited"), QStringLiteral("Done"));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        publishServices(engine->rootContext(), *services_);
        engine->rootContext()->setContextProperty(QStringLiteral("testSupport"), support_.get());
    }

    void cleanupTestCase()
    {
        support_.reset();
        services_.reset();
    }

private:
    std::unique_ptr<Services> services_;
    std::unique_ptr<QmlTestSupport> support_;
};

QUICK_TEST_MAIN_WITH_SETUP(TAVIMO_QUICK_TEST_NAME, Setup)

#include "tst_frontend.moc"
