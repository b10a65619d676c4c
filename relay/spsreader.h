#pragma once
// Reads an H.264 sequence parameter set field by field: the RBSP without its emulation
// prevention bytes (00 00 03), bit by bit up to its stop bit. readToVuiFlag() walks the fields
// in front of the VUI and keeps those that give the picture size; a caller goes on from there
// with bit(), ue() and se(). Reading past the stop bit sets failed() and gives zeros.
// Plain C++ (the capture-server simulator uses it too); one SPS per instance, one thread.
#include <cstddef>
#include <cstdint>
#include <vector>

class SpsReader
{
public:
    // The NAL unit's payload, after its header byte.
    SpsReader(const std::uint8_t *payload, int length);

    struct Fields
    {
        std::uint32_t profile = 0;
        std::uint32_t chromaFormat = 1;
        bool separateColourPlanes = false;
        std::uint32_t widthMbs = 0;
        std::uint32_t heightMapUnits = 0;
        bool frameMbsOnly = true;
        std::uint32_t cropLeft = 0;
        std::uint32_t cropRight = 0;
        std::uint32_t cropTop = 0;
        std::uint32_t cropBottom = 0;
    };

    // Reads up to, not including, vui_parameters_present_flag; false when the SPS is cut short
    // or holds a value out of range.
    bool readToVuiFlag();
    const Fields &fields() const { return fields_; }

    std::uint32_t bit();
    std::uint32_t bits(int count);
    // Exp-Golomb; a code longer than 32 bits cannot occur in an SPS and fails the read.
    std::uint32_t ue();
    std::int32_t se();

    std::size_t pos() const { return pos_; }
    bool failed() const { return failed_; }
    // Where the stop bit is: the bits before it are the SPS's fields.
    std::size_t stopBit() const { return stop_; }
    const std::vector<std::uint8_t> &rbsp() const { return rbsp_; }

private:
    void skipScalingList(int size);

    std::vector<std::uint8_t> rbsp_;
    std::size_t stop_ = 0;
    std::size_t pos_ = 0;
    bool failed_ = false;
    Fields fields_;
};
