/*
 * Compares every field, because DeviceList::replace announces a row only when it differs; a new
 * field belongs here too.
 */
#include "devices/device.h"

bool Device::operator==(const Device &other) const
{
    return serial == other.serial && phone == other.phone && name == other.name && named == other.named
           && androidVersion == other.androidVersion && state == other.state && away == other.away
           && problem == other.problem && problemDetail == other.problemDetail
           && offerServerFile == other.offerServerFile && offerSoundApp == other.offerSoundApp;
}
