#pragma once
// The services the front end's documents use, made and published in one place, for the
// program and for the tests that load its documents.
// Main thread. Services owns each service but the process-wide LanguageTranslator and Config;
// make it before the engine it is published to, so that no document outlives a service.
#include "audio/audiooutput.h"
#include "config/configagent.h"
#include "download/downloads.h"
#include "obs/obslink.h"
#include "process/processcaller.h"
#include "relay/flvutils.h"
#include "relay/phonestreams.h"
#include "update/checkupdate.h"
#include "util/filepicker.h"
#include "util/serverfile.h"
#include "util/utils.h"

class QQmlContext;

struct Services {
    ConfigAgent configAgent;
    // Stops its commands and joins its work thread when it goes.
    ProcessCaller processCaller;
    Utils utils;
    ServerFile serverFile;
    // Fetches the capture server and the sound app; uses serverFile, so it comes after it.
    Downloads downloads{serverFile};
    // Owns the file dialog while it is open.
    FilePicker filePicker;
    // Its destructor waits for a running read of the update description.
    CheckUpdate checkUpdate;
    // Its destructor stops and joins every relay.
    FlvUtils flvUtils;
    // Every phone's stream; uses flvUtils, so it comes after it (and goes first).
    PhoneStreams phoneStreams{flvUtils};
    // Stops its script and playback when it goes.
    AudioOutput audioServer;
    // The broadcaster's remote control ("Add to OBS").
    ObsLink obsLink;
};

// Registers the QML types the documents import: Toou2D, AdbProcess, RelayCode, StreamState,
// AudioOutput, ObsOutcome, FetchOutcome, ProgressItem.
// Later calls do nothing.
void registerFrontEndTypes();

// Publishes the services as the context properties the documents use.
void publishServices(QQmlContext *context, Services &services);
