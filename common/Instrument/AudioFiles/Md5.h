#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** MD5 (RFC 1321) over bytes given piece by piece: FLAC states the MD5 of its decoded values,
    which tells a silent file from one that decodes to zeros because it is damaged. */
class CMd5
{
public:
    CMd5();
    void update (const unsigned char* data, size_t size);
    /** The digest of everything given; the object is spent afterwards. */
    std::array<unsigned char, 16> finish();

private:
    void block (const unsigned char* data);

    uint32_t state[4];
    uint64_t length = 0;
    unsigned char pending[64] = {};
    size_t pendingSize = 0;
};
