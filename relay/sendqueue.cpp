/*
 * Copies bytes into the last block and hands them out again from the first, in order. A caller
 * takes a run from front(), uses part of it and passes the count used to pop(). The pointer in a
 * run must not be used once pop() has drained its block. size_ stays the sum of end - begin over
 * the blocks.
 */
#include "relay/sendqueue.h"

#include <algorithm>
#include <cstring>

void SendQueue::append(const std::uint8_t *data, std::size_t length)
{
    while (length > 0) {
        if (blocks_.empty() || blocks_.back().end == kBlockSize) {
            Block block;
            // Left uninitialised: only the pages the queue fills become resident.
            block.bytes = spare_ ? std::move(spare_) : std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kBlockSize]);
            blocks_.push_back(std::move(block));
        }
        Block &last = blocks_.back();
        const std::size_t piece = std::min(length, kBlockSize - last.end);
        std::memcpy(last.bytes.get() + last.end, data, piece);
        last.end += piece;
        size_ += piece;
        data += piece;
        length -= piece;
    }
}

SendQueue::Run SendQueue::front() const
{
    if (blocks_.empty())
        return {};
    const Block &first = blocks_.front();
    return {first.bytes.get() + first.begin, first.end - first.begin};
}

void SendQueue::pop(std::size_t length)
{
    // Without this clamp the loop would reach blocks_.front() on an empty deque.
    length = std::min(length, size_);
    size_ -= length;
    while (length > 0) {
        Block &first = blocks_.front();
        const std::size_t piece = std::min(length, first.end - first.begin);
        first.begin += piece;
        length -= piece;
        if (first.begin == first.end) {
            if (!spare_)
                spare_ = std::move(first.bytes);
            blocks_.pop_front();
        }
    }
}
