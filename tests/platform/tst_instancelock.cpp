#include "platform/instancelock.h"

#include <QProcess>
#include <QtTest>

#include <memory>

class TestInstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void secondHolderIsRefusedUntilFirstEnds()
    {
        auto first = std::make_unique<platform::InstanceLock>("tavimo_test_lock");
        QVERIFY(!first->heldElsewhere());
        {
            const platform::InstanceLock second("tavimo_test_lock");
            QVERIFY(second.heldElsewhere());
        }
        const platform::InstanceLock other("tavimo_test_other_lock");
        QVERIFY(!other.heldElsewhere());

        first.reset();
        const platform::InstanceLock third("tavimo_test_lock");
        QVERIFY(!third.heldElsewhere());
    }

    void lockDiesWithItsProcess()
    {
        // A process that is killed while holding the lock must not block the next start.
        QProcess holder;
        // bash takes the lock on fd 9 and becomes `sleep`, which keeps the fd.
        holder.start(QStringLiteral("bash"),
                     {"-c", R"(exec 9>"$0" && flock -n 9 && echo held && exec sleep 60)",
                      qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tavimo_test_killed.lock"});
        QVERIFY(holder.waitForReadyRead(5000));
        QCOMPARE(holder.readAll(), QByteArray("held\n"));
        QVERIFY(platform::InstanceLock("tavimo_test_killed").heldElsewhere());
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY(!platform::InstanceLock("tavimo_test_killed").heldElsewhere());
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
