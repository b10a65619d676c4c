// Runs the tst_*.qml files of this folder; the scripts they test import the relay codes,
// and adb's device states, which the program registers at start-up, so the runner registers
// them the same way.
#include "adb/devicestate.h"
#include "relay/relaycode.h"

#include <QObject>
#include <QtQuickTest>

class ManagerSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        registerRelayCode();
        registerDeviceState();
    }
};

QUICK_TEST_MAIN_WITH_SETUP(manager, ManagerSetup)

#include "tst_manager.moc"
