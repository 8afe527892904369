// What the room web server's tests speak as a browser does: HTTP answers cut from the bytes read, masked
// client frames and the server's frames cut from what came back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "port/room/port_room_web.h"

namespace web_client {

// One HTTP answer as the client read it.
struct Reply {
    bool        whole = false;
    int         code  = 0;
    std::string head;
    std::string body;
    std::string header(const std::string& name) const { return web_header_value(head, name); }
};

// Cuts one answer off the front of the bytes; a HEAD answer has no body whatever its length says.
inline Reply cut_reply(std::string& bytes, bool head_only = false) {
    Reply        r;
    const size_t blank = bytes.find("\r\n\r\n");
    if (blank == std::string::npos) {
        return r;
    }
    r.head                = bytes.substr(0, blank + 2);
    const std::string cl  = web_header_value(r.head, "Content-Length");
    const size_t      len = head_only || cl.empty() ? 0 : std::stoul(cl);
    if (bytes.size() < blank + 4 + len) {
        return r;
    }
    r.body = bytes.substr(blank + 4, len);
    r.code = std::atoi(r.head.c_str() + 9);
    bytes.erase(0, blank + 4 + len);
    r.whole = true;
    return r;
}

// A masked client frame, as a browser writes it.
inline std::string client_frame(uint8_t first, const std::string& payload, uint64_t claimed = UINT64_MAX) {
    const uint64_t n = claimed == UINT64_MAX ? payload.size() : claimed;
    std::string    f(1, static_cast<char>(first));
    if (n <= 125) {
        f += static_cast<char>(0x80 | n);
    } else if (n <= 65535) {
        f += static_cast<char>(0x80 | 126);
        f += static_cast<char>(n >> 8);
        f += static_cast<char>(n & 0xff);
    } else {
        f += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            f += static_cast<char>((n >> shift) & 0xff);
        }
    }
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    f.append(key, 4);
    for (size_t i = 0; i < payload.size(); ++i) {
        f += static_cast<char>(payload[i] ^ key[i % 4]);
    }
    return f;
}

// One server frame: FIN and opcode, the length form of its header (1, 2 or 8 length bytes) and payload.
struct Frame {
    bool        whole = false;
    uint8_t     first = 0;
    int         form  = 0;
    std::string payload;
};

inline Frame cut_frame(std::string& bytes) {
    Frame f;
    if (bytes.size() < 2) {
        return f;
    }
    uint64_t n      = static_cast<uint8_t>(bytes[1]) & 0x7f;
    size_t   header = 2;
    f.form          = 1;
    if (n == 126) {
        header = 4;
        f.form = 2;
        if (bytes.size() < header) {
            return f;
        }
        n = static_cast<uint64_t>(static_cast<uint8_t>(bytes[2])) << 8 | static_cast<uint8_t>(bytes[3]);
    } else if (n == 127) {
        header = 10;
        f.form = 8;
        if (bytes.size() < header) {
            return f;
        }
        n = 0;
        for (size_t i = 2; i < 10; ++i) {
            n = n << 8 | static_cast<uint8_t>(bytes[i]);
        }
    }
    if (bytes.size() < header + n) {
        return f;
    }
    f.first   = static_cast<uint8_t>(bytes[0]);
    f.payload = bytes.substr(header, n);
    bytes.erase(0, header + n);
    f.whole = true;
    return f;
}

}  // namespace web_client
