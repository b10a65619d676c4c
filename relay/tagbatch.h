#pragma once
// Video tags for one gathered write, built without copying their frames: the tag headers, the
// NAL-unit lengths and the PreviousTagSizes lie in the batch's own bytes, the NAL units stay
// where the frame payloads are (the relay's receive buffer). The pieces are byte for byte the
// tags writeVideoTag would build.
//
// Plain C++, one thread. The pieces point into the payloads and the parameter-set store given
// to append(): they are valid while those are unchanged, so a batch is sent before the receive
// buffer is read into again or a new sequence header is built.
#include "platform/socketio.h"
#include "relay/flvwriter.h"

#include <cstddef>
#include <cstdint>

class TagBatch
{
public:
    // Finds the frame's NAL units for the next append(); false when its tag does not fit into
    // what is left of the batch (nothing changes then).
    bool prepare(const std::uint8_t *payload, int length);
    // Adds the tag of the frame prepare() was last given; a key frame after a new sequence
    // header carries the parameter sets (and clears `prepend`), as in writeVideoTag.
    void append(bool keyFrame, std::uint32_t timestamp, flv::ParameterSets &store);

    const platform::SendPiece *pieces() const { return pieces_; }
    int pieceCount() const { return pieceCount_; }
    std::size_t bytes() const { return bytes_; }
    bool empty() const { return pieceCount_ == 0; }
    void clear();

    // A frame of more units never fits; its tag is built whole instead.
    static constexpr int kMostUnits = 64;
    static constexpr int kMostPieces = platform::kMostSendPieces;

private:
    void addOwn(const std::uint8_t *bytes, int length);
    void addOwnLength(std::uint32_t length);
    // A NAL unit behind its length; an empty one is left out.
    void addUnit(const std::uint8_t *data, int length);

    // Own bytes of one tag at most: its start, two parameter-set lengths, a length per unit
    // and the PreviousTagSize; pieces: one for the start and the PreviousTagSize, two per unit.
    static constexpr int mostOwnBytes(int units) { return flv::kVideoTagStartSize + 4 * (2 + units) + 4; }
    static constexpr int mostPieces(int units) { return 2 * (2 + units) + 2; }
    static constexpr int kOwnSize = 16 * kMostPieces;

    platform::SendPiece pieces_[kMostPieces] = {};
    int pieceCount_ = 0;
    std::uint8_t own_[kOwnSize] = {};
    int ownUsed_ = 0;
    std::size_t bytes_ = 0;
    const std::uint8_t *payload_ = nullptr;
    flv::NalUnit units_[kMostUnits] = {};
    int unitCount_ = 0;
    int unitBytes_ = 0;
};
