/*
 * Gathers video tags as a list of pieces for one send. prepare() scans a frame and checks the room
 * left. append() then writes the tag's start and lengths into own bytes and points at the NAL
 * units in place. append() tests no limits itself, so it relies on a prepare() that returned true
 * just before it. clear() resets the counters and leaves the arrays as they are.
 */
#include "relay/tagbatch.h"

#include <cstring>

bool TagBatch::prepare(const std::uint8_t *payload, int length)
{
    flv::NalScan scan;
    flv::NalUnit unit;
    int count = 0;
    int bytes = 0;
    while (flv::nextNalUnit(payload, length, scan, unit)) {
        if (count == kMostUnits)
            return false;
        units_[count++] = unit;
        bytes += unit.length;
    }
    // Reserves for the worst case, both parameter sets included: a frame of one unit asks for 2 *
    // (2 + 1) + 2 = 8 pieces, even if append() then needs fewer.
    if (pieceCount_ + mostPieces(count) > kMostPieces || ownUsed_ + mostOwnBytes(count) > kOwnSize)
        return false;
    payload_ = payload;
    unitCount_ = count;
    unitBytes_ = bytes;
    return true;
}

void TagBatch::append(bool keyFrame, std::uint32_t timestamp, flv::ParameterSets &store)
{
    const bool withSets = keyFrame && store.prepend;
    int dataSize = flv::kVideoTagStartSize - flv::kTagHeaderSize + 4 * unitCount_ + unitBytes_;
    if (withSets) {
        store.prepend = false;
        dataSize += (store.spsLength > 0 ? 4 + store.spsLength : 0) + (store.ppsLength > 0 ? 4 + store.ppsLength : 0);
    }
    std::uint8_t start[flv::kVideoTagStartSize];
    flv::writeVideoTagStart(start, keyFrame, timestamp, std::uint32_t(dataSize));
    addOwn(start, flv::kVideoTagStartSize);
    if (withSets) {
        addUnit(store.sps, store.spsLength);
        addUnit(store.pps, store.ppsLength);
    }
    for (int i = 0; i < unitCount_; ++i)
        addUnit(payload_ + units_[i].offset, units_[i].length);
    // PreviousTagSize counts the tag header too, whereas the size field in the tag's start covers
    // only what follows that header.
    addOwnLength(std::uint32_t(flv::kTagHeaderSize + dataSize));
    unitCount_ = 0;
}

void TagBatch::clear()
{
    pieceCount_ = 0;
    ownUsed_ = 0;
    bytes_ = 0;
}

void TagBatch::addOwn(const std::uint8_t *bytes, int length)
{
    std::uint8_t *to = own_ + ownUsed_;
    std::memcpy(to, bytes, std::size_t(length));
    ownUsed_ += length;
    bytes_ += std::size_t(length);
    // Own bytes that follow own bytes (a PreviousTagSize and the next tag's start) share a piece.
    platform::SendPiece *last = pieceCount_ > 0 ? &pieces_[pieceCount_ - 1] : nullptr;
    if (last && last->data + last->length == to) {
        last->length += std::size_t(length);
        return;
    }
    pieces_[pieceCount_++] = {to, std::size_t(length)};
}

void TagBatch::addOwnLength(std::uint32_t length)
{
    std::uint8_t bytes[4];
    flv::writeUint32BE(bytes, length);
    addOwn(bytes, 4);
}

void TagBatch::addUnit(const std::uint8_t *data, int length)
{
    if (length <= 0)
        return;
    addOwnLength(std::uint32_t(length));
    pieces_[pieceCount_++] = {data, std::size_t(length)};
    bytes_ += std::size_t(length);
}
