#pragma once
// How long one adb run may take before it counts as stuck (a phone that stopped answering
// mid-command). Pure: decided from the adb arguments alone (without "-s <serial>").
#include <QStringList>

namespace adbtimelimit {

// No limit: the capture server's run lives as long as its stream.
constexpr int None = 0;
// Short queries and settings (getprop, ifconfig, forward, tcpip, usb, rm, ...).
constexpr int QueryMs = 10000;
// Runs that may start the adb server first or wait on the network.
constexpr int ServerMs = 20000;
// File transfers and installs, which carry megabytes over USB.
constexpr int TransferMs = 120000;

// The limit of the run with these arguments, in milliseconds; None for no limit.
int forArgs(const QStringList &args);

} // namespace adbtimelimit
