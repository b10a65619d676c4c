/*
 * Each request becomes a Call with its own ticket, kept in calls_ and, if it is left open, also in
 * waiting_ or servers_. Closing a call takes it from that list and emits finished() with the same
 * ticket, so it cannot be answered twice. Answers from `reply` and ends asked for by endServer()
 * come from a zero timer, after the caller has received its ticket. answer() and exitServer() emit
 * at once, before they return, so a test can check the result on the next line.
 */
#include "fakeadbrunner.h"

#include <QMetaEnum>
#include <QTimer>

int FakeAdbRunner::queue(Task task, const QString &serial, const QStringList &values)
{
    Call call{next_++, task, serial, values, QString()};
    // simplified() removes the gap an empty serial leaves: a listing of all devices reads
    // "Devices", without a trailing space.
    call.text = (QStringList{QString::fromLatin1(QMetaEnum::fromType<Task>().valueToKey(task)), serial} + values)
                    .join(QLatin1Char(' '))
                    .simplified();
    calls_ << call;
    const Reply answer = reply ? reply(call) : Reply{};
    if (!answer.answered) {
        waiting_ << call;
        return call.ticket;
    }
    QTimer::singleShot(0, this, [this, call, answer] {
        emit finished(call.ticket, call.task, call.serial, answer.output, answer.errorOutput);
    });
    return call.ticket;
}

int FakeAdbRunner::startServer(const QString &serial, const ServerRun &run)
{
    // `reply` is not asked here. The options become separate values, which is what exitServer()
    // searches for its `option`.
    Call call{next_++, Server, serial, QStringList{run.path} + run.command().options(), QString()};
    call.text = QStringLiteral("Server %1 %2").arg(serial, call.values.join(QLatin1Char(' ')));
    calls_ << call;
    servers_ << call;
    return call.ticket;
}

void FakeAdbRunner::endServer(int ticket)
{
    for (int i = 0; i < servers_.size(); ++i) {
        if (servers_[i].ticket != ticket)
            continue;
        // The server leaves the list at once, so runningServers() drops before finished() arrives.
        const Call call = servers_.takeAt(i);
        calls_ << Call{next_++, Server, call.serial, {}, QStringLiteral("EndServer %1").arg(call.serial)};
        QTimer::singleShot(0, this, [this, call] { emit finished(call.ticket, Server, call.serial, {}, {}); });
        return;
    }
}

bool FakeAdbRunner::answer(Task task, const QString &serial, const QString &output, const QString &errorOutput)
{
    for (int i = 0; i < waiting_.size(); ++i) {
        if (waiting_[i].task != task || waiting_[i].serial != serial)
            continue;
        // Taken out before the signal, because a receiver may queue new calls and change the list
        // during it.
        const Call call = waiting_.takeAt(i);
        emit finished(call.ticket, call.task, call.serial, output, errorOutput);
        return true;
    }
    return false;
}

bool FakeAdbRunner::exitServer(const QString &serial, const QString &errorOutput, const QString &output,
                               const QString &option)
{
    for (int i = 0; i < servers_.size(); ++i) {
        const bool named = option.isEmpty() || servers_[i].values.contains(option);
        if (servers_[i].serial != serial || !named)
            continue;
        const Call call = servers_.takeAt(i);
        emit finished(call.ticket, Server, serial, output, errorOutput);
        return true;
    }
    return false;
}

QStringList FakeAdbRunner::texts() const
{
    QStringList all;
    for (const Call &call : calls_)
        all << call.text;
    return all;
}

QStringList FakeAdbRunner::texts(Task task) const
{
    QStringList found;
    for (const Call &call : calls_) {
        // The end of a server is recorded under the task Server too; counting it would make one
        // start look like two.
        if (call.task == task && !call.text.startsWith(QLatin1String("EndServer")))
            found << call.text;
    }
    return found;
}

QString FakeAdbRunner::getprop(const QString &model, const QString &serial, const QString &sdk)
{
    return QStringLiteral("[ro.boot.serialno]: [%1]\n[ro.build.version.sdk]: [%2]\n[ro.product.model]: [%3]\n")
        .arg(serial, sdk, model);
}

QString FakeAdbRunner::listing(const QStringList &lines)
{
    return QStringLiteral("List of devices attached\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
