// MD5 message digest (RFC 1321): start, add bytes, finish.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class MD5Core {
public:
    using Digest = std::array<std::uint8_t, 16>;

    MD5Core();
    void Add(const void* data, std::size_t size);
    Digest Finish();

private:
    void Blocks(const std::uint8_t* data, std::size_t count);

    std::uint32_t state_[4];
    std::uint64_t length_ = 0;   // bytes added so far
    std::uint8_t pending_[64];   // the start of an incomplete block
};

// 32 lowercase hexadecimal digits, high four bits of each byte first.
std::string DigestToHex(const MD5Core::Digest& digest);

// The digest text of a byte string.
std::string MD5Hex(const void* data, std::size_t size);
