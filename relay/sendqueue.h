#pragma once
// Bytes waiting for a broadcaster that reads slower than the phone sends: a FIFO of fixed
// blocks, so that growing it never moves what is queued and draining it gives memory back.
// Has no limit of its own: the relay decides what it appends. Plain C++, one thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class SendQueue
{
public:
    struct Run
    {
        const std::uint8_t *data = nullptr;
        std::size_t length = 0;
    };

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void append(const std::uint8_t *data, std::size_t length);
    // The oldest bytes that lie together in memory; empty when nothing is queued.
    Run front() const;
    // Drops `length` bytes from the front (at most size()).
    void pop(std::size_t length);

    static constexpr std::size_t kBlockSize = 1024 * 1024;

private:
    struct Block
    {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    std::deque<Block> blocks_;
    // One drained block kept for the next append, so a queue that hovers around a block
    // boundary does not allocate at every tag.
    std::unique_ptr<std::uint8_t[]> spare_;
    std::size_t size_ = 0;
};
