// A stand-in for the program as a room starts it for its own copies: it records the argv and environment
// it was given in its data folder, takes its token out of the environment as the program does, connects
// to the room it was told to join, says hello with the token in its role's member, answers pings, watches
// whatever it is told to follow, notes every match end it hears, and stays until it is ended (or the room
// closes its link). With ROOM_PROBE_HOLD_TERM=1 it ignores SIGTERM, so that only SIGKILL ends it. It uses
// nothing of the program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

void write_file(const std::string& path, const std::string& text, const char* mode = "wb") {
    if (FILE* f = std::fopen(path.c_str(), mode)) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

bool send_frame(int fd, const std::string& text) {
    const uint32_t length = static_cast<uint32_t>(text.size() + 1);
    std::string    frame  = {static_cast<char>(length), static_cast<char>(length >> 8),
                             static_cast<char>(length >> 16), static_cast<char>(length >> 24), 32};
    frame += text;
    for (size_t at = 0; at < frame.size();) {
        const ssize_t n = ::send(fd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        at += static_cast<size_t>(n);
    }
    return true;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// The number after "match": in a message, or -1.
int match_of(const std::string& text) {
    const size_t at = text.find("\"match\":");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 8);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, join, name, role, role_value;
    std::string args;
    for (int i = 0; i < argc; ++i) {
        args += argv[i];
        args += '\0';
        const std::string word = argv[i];
        const std::string next = i + 1 < argc ? argv[i + 1] : "";
        if (word == "--data") {
            folder = next;
        } else if (word == "--join") {
            join = next;
        } else if (word == "--lan-name") {
            name = next;
        } else if (word == "--lan-copy" || word == "--lan-stream") {
            role       = word == "--lan-copy" ? "copy" : "stream";
            role_value = next;
        }
    }
    std::string env;
    for (char** e = environ; *e != nullptr; ++e) {
        env += *e;
        env += '\0';
    }
    const char*       given = std::getenv("VANTRELL_CHILD_TOKEN");
    const std::string token = given != nullptr ? given : "";
    ::unsetenv("VANTRELL_CHILD_TOKEN");
    if (const char* hold = std::getenv("ROOM_PROBE_HOLD_TERM");
        hold != nullptr && std::strcmp(hold, "1") == 0) {
        ::signal(SIGTERM, SIG_IGN);
    }
    write_file(folder + "probe-argv", args);
    write_file(folder + "probe-env", env);
    if (role_value.size() < 4 || role_value.substr(role_value.size() - 4) != ":env") {
        return 2;
    }

    const size_t colon = join.find(':');
    sockaddr_in  to{};
    to.sin_family = AF_INET;
    to.sin_port   = htons(static_cast<uint16_t>(std::atoi(join.c_str() + colon + 1)));
    if (colon == std::string::npos ||
        ::inet_pton(AF_INET, join.substr(0, colon).c_str(), &to.sin_addr) != 1) {
        return 2;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        return 3;
    }
    send_frame(fd, "{\"t\":\"hello\",\"name\":\"" + escaped(name) +
                       "\",\"version\":\"Vantrell-v0.7.3-beta\",\"sim\":24,\"" + role + "\":\"" +
                       escaped(token) + "\"}");

    // Frames until the room closes the link; two minutes at most, whatever happens.
    const time_t         until = std::time(nullptr) + 120;
    std::vector<uint8_t> in;
    while (std::time(nullptr) < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) {
            continue;
        }
        uint8_t       chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        in.insert(in.end(), chunk, chunk + n);
        while (in.size() >= 5) {
            const uint32_t length =
                in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
            if (length == 0 || in.size() < 4 + static_cast<size_t>(length)) {
                break;
            }
            const uint8_t     type = in[4];
            const std::string text(in.begin() + 5, in.begin() + 4 + length);
            in.erase(in.begin(), in.begin() + 4 + length);
            if (type != 32) {
                continue;
            }
            if (text == "{\"t\":\"ping\"}") {
                send_frame(fd, "{\"t\":\"pong\"}");
            } else if (text.rfind("{\"t\":\"follow\"", 0) == 0) {
                write_file(folder + "probe-follows", text + "\n", "ab");
                send_frame(fd, "{\"t\":\"watch\",\"match\":" + std::to_string(match_of(text)) + "}");
            } else if (text.rfind("{\"t\":\"end\"", 0) == 0) {
                write_file(folder + "probe-ends", text + "\n", "ab");
            } else if (text.rfind("{\"t\":\"welcome\"", 0) == 0) {
                write_file(folder + "probe-welcome", text);
            }
        }
    }
    ::close(fd);
    return 0;
}
