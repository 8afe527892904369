// Debian's headless Chromium driven over its DevTools protocol, as the tests of pages use it: started on a
// page in a process group of its own, so that its end takes every process it made and nothing else; its
// page's DevTools endpoint found; expressions evaluated in the page, their values as text.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "port/base/port_json.h"
#include "tests/port/room/web_client.h"
#include "tests/support/clock_wait.h"
#include "tests/support/installed_program.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"

namespace web_client {

// A plain blocking client of the room's web port, each read bounded by a short time-out so that a wait has
// its deadline.
class WebSocketClient {
public:
    // Connects to the loopback address at once; a failure is kept for connected() and not thrown.
    // SOCK_CLOEXEC keeps the descriptor out of programs started later by exec.
    explicit WebSocketClient(uint16_t port) : port_(port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family      = AF_INET;
        a.sin_port        = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_        = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // 200,000 microseconds, or 0.2 s. When it runs out, recv returns -1 and wait() gets to
        // look at its deadline.
        timeval tv{0, 200000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~WebSocketClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would by default end the whole test process.
    void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // The upgrade's answer code.
    int upgrade(const std::string& path) {
        send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
             "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        Reply r;
        // The reply may arrive in pieces, so the buffer is parsed again after each read until it
        // holds a whole one.
        wait([&] { return (r = cut_reply(buffer_, true)).whole; });
        return r.code;
    }
    // Frames until one holds the check; false at the deadline.
    bool frame_where(const std::function<bool(const Frame&)>& check) {
        return wait([&] {
            // Each pass takes one frame out of the buffer, so frames that fail the check are gone
            // for later calls. Frames behind the matching one stay buffered for the next call.
            for (Frame f = cut_frame(buffer_); f.whole; f = cut_frame(buffer_)) {
                if (check(f)) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    // Asks the condition before reading, so bytes left over from an earlier call can satisfy it
    // without waiting. The deadline is looked at between reads and can be overrun by one read's
    // 0.2 s.
    bool wait(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            char          buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                buffer_.append(buf, static_cast<size_t>(n));
            } else if (n == 0) {
                // Zero means the peer has closed and no more bytes can come, so what is buffered
                // decides. A negative result, such as the time-out, just goes round again.
                return done();
            }
        }
        return true;
    }
    uint16_t    port_      = 0;
    int         fd_        = -1;
    bool        connected_ = false;
    // Bytes received and not yet taken out as a reply or frame; it lives across calls because one
    // read can bring several frames.
    std::string buffer_;
};

// The page's endpoint is found within a minute; each evaluation waits at most the client's 30 s.
class HeadlessBrowser {
public:
    HeadlessBrowser(const std::string& profile, const std::string& page,
                    const std::vector<std::string>& flags = {})
        : said_(profile + ".out") {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            // Both output streams go to this file, since find_endpoint reads the DevTools port
            // from what the browser prints there.
            const int out = ::open(said_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            // Port 0 lets the browser pick a free port, so several can run at once; the profile
            // folder is the caller's.
            std::vector<std::string> args = {"chromium",
                                             "--headless=new",
                                             "--no-sandbox",
                                             "--disable-gpu",
                                             "--no-first-run",
                                             "--remote-debugging-port=0",
                                             "--user-data-dir=" + profile};
            args.insert(args.end(), flags.begin(), flags.end());
            args.push_back(page);
            // The pointers refer into the strings of args, so args must be complete by now: a
            // later push_back could move the strings and leave them dangling.
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            // execvp needs the closing null. It returns only on failure, and _exit then ends the
            // child without running the exit handlers copied from the parent.
            argv.push_back(nullptr);
            ::execvp("chromium", argv.data());
            ::_exit(127);
        }
        // Reached by the parent alone. If the fork failed, or the browser could not start and
        // never prints its port, ready() stays false.
        ready_ = pid_ > 0 && find_endpoint(page);
    }
    ~HeadlessBrowser() { end(); }
    // A copy would hold the same process id, and both destructors would try to end it.
    HeadlessBrowser(const HeadlessBrowser&)            = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    bool        ready() const { return ready_; }
    std::string output() const { return test_support::read_text(said_); }
    void        end() {
               if (pid_ > 0) {
                   // The negative id means the process group, which has the child's id because the
                   // child called setpgid(0, 0). The waitpid after it reaps the child so that no
                   // zombie remains.
                   test_support::signal_child(-pid_, SIGKILL);
                   ::waitpid(pid_, nullptr, 0);
                   // Makes a second end() do nothing, as when the destructor follows an explicit
                   // call.
                   pid_ = -1;
        }
    }
    // The expression's value in the page as text (a promise's, when `await`); empty when it has none.
    std::string evaluate(const std::string& expression, bool await = false) {
        // Ids start at 1, so the 0 used below for a message without an id, such as an event, never
        // matches a request.
        const int id = ++evaluations_;
        // Needs ready() to be true, since tools_ is empty until the endpoint was found. 0x81 is
        // the first byte of a final text frame.
        tools_->send(client_frame(0x81, "{\"id\":" + std::to_string(id) +
                                            ",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":" +
                                            json_quote(expression) + ",\"returnByValue\":true" +
                                            (await ? ",\"awaitPromise\":true" : "") + "}}"));
        std::string value;
        tools_->frame_where([&](const Frame& f) {
            PortJson answer;
            if (!json_parse(f.payload, answer) || json_int32_or(json_member(answer, "id"), 0) != id) {
                return false;
            }
            // The outer result belongs to the protocol's answer, the inner one describes the
            // value: {"id":1,"result":{"result":{"type":"string","value":"x"}}} gives x.
            value = json_string_or(json_member(json_member(json_member(answer, "result"), "result"), "value"),
                                   "");
            return true;
        });
        return value;
    }

private:
    static bool wait_for(const std::function<bool()>& done) { return test_support::wait_for(done, 60); }
    bool        find_endpoint(const std::string& page) {
               std::string devtools;
               if (!wait_for([&] {
                const std::string text = output();
                const size_t      at   = text.find("DevTools listening on ws://127.0.0.1:");
                if (at == std::string::npos) {
                    return false;
                }
                devtools = text.substr(at + 37, text.find('/', at + 37) - (at + 37));
                return true;
            })) {
                   return false;
        }
               std::string endpoint;
               if (!wait_for([&] {
                const std::vector<uint8_t> out =
                    test_support::command_output("curl -sS http://127.0.0.1:" + devtools + "/json/list");
                PortJson list;
                // Until the port answers with a JSON list this fails and the wait tries again.
                if (!json_parse(std::string(out.begin(), out.end()), list)) {
                    return false;
                }
                for (size_t i = 0; i < json_count(list); ++i) {
                    // The address is compared exactly, so the page must be given as the browser
                    // reports it, including a closing slash after a bare host.
                    const PortJson& target = json_element(list, i);
                    if (json_string_or(json_member(target, "type"), "") == "page" &&
                        json_string_or(json_member(target, "url"), "") == page) {
                        const std::string url =
                            json_string_or(json_member(target, "webSocketDebuggerUrl"), "");
                        endpoint = url.substr(url.find('/', 5));
                        return true;
                    }
                }
                return false;
            })) {
                   return false;
        }
               // Built in place, so the socket has a single owner and is closed once. Code 101 is
               // HTTP's agreement to switch protocols.
               tools_.emplace(static_cast<uint16_t>(std::stoi(devtools)));
               return tools_->connected() && tools_->upgrade(endpoint) == 101;
    }

    std::string                    said_;
    pid_t                          pid_         = -1;
    bool                           ready_       = false;
    int                            evaluations_ = 0;
    std::optional<WebSocketClient> tools_;
};

}  // namespace web_client
