/*
 * Calls append to `s` and return the object, so a record is one chain; numbers are copied in host
 * byte order, which must be little-endian to match the format.
 */
#pragma once
// Builds MS-NRBF byte streams by hand, record by record, for fixtures that look like
// what BinaryFormatter writes.

#include <cstdint>
#include <cstring>
#include <string>

namespace nrbf_test {

struct Bytes {
    std::string s;
    Bytes& u8(int v) { s.push_back(char(uint8_t(v))); return *this; }
    Bytes& i32(int32_t v) {
        char b[4];
        std::memcpy(b, &v, 4);
        s.append(b, 4);
        return *this;
    }
    Bytes& f32(float v) {
        char b[4];
        std::memcpy(b, &v, 4);
        s.append(b, 4);
        return *this;
    }
    // The length goes first, seven bits per byte, low bits first, with the top bit set while more
    // follow: 300 becomes 0xAC 0x02, and an empty string gets one zero byte.
    Bytes& str(const std::string& v) {
        auto n = uint32_t(v.size());
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            u8(n ? (b | 0x80) : b);
        } while (n);
        s += v;
        return *this;
    }
    Bytes& header(int32_t root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    Bytes& library(int32_t id, const std::string& name) { return u8(12).i32(id).str(name); }
    Bytes& string(int32_t id, const std::string& v) { return u8(6).i32(id).str(v); }
    Bytes& ref(int32_t id) { return u8(9).i32(id); }
    Bytes& null() { return u8(10); }
    Bytes& end() { return u8(11); }
};

}  // namespace nrbf_test
