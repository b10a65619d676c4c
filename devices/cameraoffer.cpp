/*
 * Turns a finished listing's answer into an offer; UNKNOWN and NEEDS_ANDROID_12 do not come from
 * here.
 */
#include "devices/cameraoffer.h"

CameraOffer::State CameraOffer::of(CameraList::Answer answer)
{
    switch (answer) {
    case CameraList::LISTED: return LISTED;
    case CameraList::NO_CAMERA: return NO_CAMERA;
    case CameraList::ACCESS_DENIED: return ACCESS_DENIED;
    case CameraList::NOT_LISTED: break;
    }
    return NOT_LISTED;
}
