// The single-instance lock between real processes (instancelock_holder, which takes it as a
// running copy of the program does): a second holder is refused while the first lives, and
// the lock comes free when the first ends, also when it is killed.
#include "platform/instancelock.h"

#include <QProcess>
#include <QtTest>

#include <memory>

namespace {
// A process that has taken (or tried to take) the lock `name`; it keeps it until stopped.
class Holder
{
public:
    explicit Holder(const QString &name)
    {
        m_process.start(QStringLiteral(HOLDER_PATH), {name});
    }
    ~Holder()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // "held", "elsewhere", or what went wrong.
    QByteArray answer()
    {
        if (!m_process.waitForStarted(5000))
            return "not started: " + m_process.errorString().toUtf8();
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(10000))
            return "no answer: " + m_process.readAllStandardError();
        return m_process.readLine().trimmed();
    }
    // Ends it the way it ends on its own (its input closes) or as a crash does (SIGKILL).
    bool end(bool killed)
    {
        if (killed)
            m_process.kill();
        else
            m_process.closeWriteChannel();
        return m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};
} // namespace

class TestInstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void secondProcessRefusedUntilFirstEnds_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("first ends") << false;
        QTest::newRow("first is killed") << true;
    }
    void secondProcessRefusedUntilFirstEnds()
    {
        QFETCH(bool, killed);
        const QString name = QStringLiteral("tavimo_test_lock_") + QTest::currentDataTag();
        Holder first(name);
        QCOMPARE(first.answer(), QByteArray("held"));
        {
            Holder second(name);
            QCOMPARE(second.answer(), QByteArray("elsewhere"));
        }
        // Another lock name is another program: not held.
        Holder other(name + QStringLiteral("_other"));
        QCOMPARE(other.answer(), QByteArray("held"));
        // Refusing the second took nothing from the first.
        Holder third(name);
        QCOMPARE(third.answer(), QByteArray("elsewhere"));

        QVERIFY(first.end(killed));
        Holder next(name);
        QCOMPARE(next.answer(), QByteArray("held"));
    }

    void sameProcessHoldsOnce()
    {
        // Within one process too, the lock is held once (two opens of the lock).
        auto first = std::make_unique<platform::InstanceLock>("tavimo_test_lock_here");
        QVERIFY(!first->heldElsewhere());
        {
            const platform::InstanceLock second("tavimo_test_lock_here");
            QVERIFY(second.heldElsewhere());
        }
        first.reset();
        const platform::InstanceLock third("tavimo_test_lock_here");
        QVERIFY(!third.heldElsewhere());
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
