#pragma once
// What a phone's row offers of its cameras: not listed yet, the list, or why there is none.
// QML reads the states by name ("CameraOffer.NEEDS_ANDROID_12").
#include "adb/cameralist.h"

#include <QObject>

class CameraOffer
{
    Q_GADGET
public:
    enum State {
        UNKNOWN,          // not listed yet, or the listing is under way
        LISTED,           // the phone listed at least one camera
        NO_CAMERA,        // the phone has none
        ACCESS_DENIED,    // the camera service refused the listing
        NEEDS_ANDROID_12, // the phone's Android is known and older than 12
        NOT_LISTED,       // the listing failed
    };
    Q_ENUM(State)

    // The first SDK level whose capture server records a camera (Android 12).
    static constexpr int kAndroid12 = 31;

    // The offer a listing's answer gives.
    static State of(CameraList::Answer answer);
};
