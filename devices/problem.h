#pragma once
// Everything a row or a toast tells the user, by kind: the stream's own reasons and the
// device list's. QML reads the kinds by name ("Problem.SERVER_MISSING") and words them in one
// place (ProblemWords.qml); C++ never words them.
#include "adb/camerafailure.h"

#include <QObject>

class Problem
{
    Q_GADGET
public:
    enum Kind {
        NO_PROBLEM,
        // The stream's own reasons (streamlife).
        NO_VIDEO,          // the relay got no video from the phone
        PHONE_ENDED,       // the phone stopped sending while streaming
        BROADCASTER_LEFT,  // the broadcaster closed the stream (a relay that ends with it)
        SERVER_EXITED,     // the capture server ended on a phone that is still there
        NO_PORT,           // no free port pair, or the relay could not listen
        CODE_CHANGED,      // the remembered port was taken by another program: a new code
        SOUND_UNAVAILABLE, // sound was asked for and not sent, for a reason only the log has: the picture goes on
        SOUND_FAILED,      // the capture server refused the sound settings: the stream ended
        SOUND_NEEDS_ANDROID_11, // the phone is older than Android 11: no sound, the picture goes on
        SOUND_NEEDS_UNLOCK,     // an Android 11 phone locked when its stream started: no sound
        // The device list's.
        SERVER_VERSION,       // the capture server reported another version than ours
        ADB_MISSING,          // no adb program to run
        DEVICES_FAILED,       // "adb devices" gave no list (detail: adb's line)
        SERVER_UNKNOWN,       // the server file is not the release's; used anyway
        SERVER_CHOOSE_FAILED, // the chosen server file could not be copied (detail: why)
        SERVER_MISSING,       // no server file (detail: the folders looked in)
        STAGING,              // the server is being copied to the phone, or its name is awaited
        PUSH_FAILED,          // the server could not be copied to the phone (detail: adb's line)
        POOL_BUSY,            // four capture servers run already
        FORWARD_FAILED,       // adb could not open the tunnel (detail: adb's line)
        NO_WIFI_ADDRESS,      // the phone has no Wi-Fi address to switch to
        WIFI_WAITING,         // the phone's adb restarts on Wi-Fi; connecting again
        CONNECT_FAILED,       // adb could not connect over Wi-Fi (detail: adb's line)
        UNAUTHORIZED,         // the phone has not allowed this computer
        AUDIO_UNAVAILABLE,    // no audio forwarder in this build
        AUDIO_FAILED,         // the audio forwarder failed (detail: its worded reason)
        SOUND_APP_MISSING,    // the sound app is neither on the phone nor here to install
        OBS_FAILED,           // "Add to OBS" failed (detail: its worded reason)
        // A camera stream's (read from its capture server; the phone's other stream goes on).
        CAMERA_NEEDS_ANDROID_12, // the phone is older than Android 12
        CAMERA_NOT_FOUND,        // no camera of the chosen id: the phone's cameras changed
        CAMERA_FACING_MISSING,   // no camera faces the chosen way
        CAMERA_NO_SIZE,          // the camera could not record at any size asked
        CAMERA_DISCONNECTED,     // another app took the camera: the stream ended
        ONE_CAMERA,              // Start of a camera while another camera of the phone streams
    };
    Q_ENUM(Kind)
};

// What the row tells of a camera stream's failure; NO_PROBLEM for none.
Problem::Kind cameraProblem(CameraFailure::Kind failure);

// Whether a row telling `kind` offers "Choose file…" and Download for the capture server.
bool offersServerFile(Problem::Kind kind);

// "import Devices 1.0" gives Problem.<name>, Connection.<name>, CameraOffer.<name> and the
// DeviceList singleton.
void registerProblem();
