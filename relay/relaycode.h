#pragma once
// The relay's state codes by name for the scripts ("RelayCode.STREAM_RUNNING" rather than 6):
// the facade's own start code and the codes a relay reports, in one enumeration.
#include "relay/flvserver.h"
#include "relay/flvutils.h"

#include <QObject>

class RelayCode
{
    Q_GADGET
public:
    enum Code {
        DEVICE_CONNECTED = FLVServer::DeviceConnected,
        DEVICE_CONNECT_FAILED = FLVServer::DeviceConnectFailed,
        DEVICE_HEADER_READ = FLVServer::DeviceHeaderRead,
        DEVICE_HEADER_MISSING = FLVServer::DeviceHeaderMissing,
        PACKET_READ_FAILED = FLVServer::PacketReadFailed,
        SEND_FAILED = FLVServer::SendFailed,
        STREAM_RUNNING = FLVServer::StreamRunning,
        STREAM_ENDED = FLVServer::StreamEnded,
        BROADCASTER_LEFT = FLVServer::BroadcasterLeft,
        BROADCASTER_CONNECTED = FLVServer::BroadcasterConnected,
        AUDIO_UNAVAILABLE = FLVServer::AudioUnavailable,
        AUDIO_FAILED = FLVServer::AudioFailed,
        FLV_SERVER_STARTED = FlvUtils::FLV_SERVER_STARTED,
    };
    Q_ENUM(Code)
};

// "import RelayCode 1.0" then gives RelayCode.<name>; the type cannot be created.
void registerRelayCode();
