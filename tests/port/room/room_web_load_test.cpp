// The room's web server under a bounded load, with the room run in the test's own thread so that each of
// its passes is measured: three hundred pages held open on "/ws" by python3-websockets, each answering once a
// second while the room pushes itself to all of them; and eight curl downloads of one large game file at
// once. A pass is measured in this thread's CPU time, which is the pass's own cost whatever else the machine
// runs; the bounds are the room's promise to its players, not a speed goal (those are the room bench's).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_version.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_web.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_stage.h"
#include "tests/port/room/web_client.h"
#include "tests/support/installed_program.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"

namespace {

using web_client::client_frame;
using web_client::cut_frame;
using web_client::cut_reply;
using web_client::Frame;

// The pages: each connects (a hundredth of a second after the one before it, as tabs are opened), says its
// hello, answers with a "pong" once a second for the hold and counts the "room" messages it hears, with the
// longest wait between two and the wait since the last at the end. Each page also keeps how long its own
// process was held up past its second's sleep, the longest and the whole: a pages' process the machine
// starved hears nothing and says nothing meanwhile, which is not the room's doing. The report, one object
// per page, is written whole at the end.
constexpr const char* kPages = R"PY(
import asyncio, json, os, sys
import websockets

url, count, hold, report_path = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]

async def page(k, report):
    r = {"welcome": False, "rooms": 0, "pongs": 0, "gap": 0.0, "late": hold, "open": False, "error": "",
         "stall": 0.0, "stalled": 0.0}
    report[k] = r
    loop = asyncio.get_running_loop()
    await asyncio.sleep(k * 0.01)
    try:
        async with websockets.connect(url, max_size=1 << 24, ping_interval=None, open_timeout=60,
                                      close_timeout=10, compression=None) as ws:
            await ws.send(json.dumps({"t": "hello", "name": "Page %03d" % k, "password": "pw"}))
            last = [None]

            async def read():
                async for text in ws:
                    if not isinstance(text, str):
                        continue
                    if text.startswith('{"t":"welcome"'):
                        r["welcome"] = True
                    elif text.startswith('{"t":"room"'):
                        now = loop.time()
                        if last[0] is not None:
                            r["gap"] = max(r["gap"], now - last[0])
                        last[0] = now
                        r["rooms"] += 1

            reader = asyncio.ensure_future(read())
            until = loop.time() + hold
            while loop.time() < until and not reader.done():
                slept = loop.time()
                await asyncio.sleep(1.0)
                over = max(0.0, loop.time() - slept - 1.0)
                r["stall"] = max(r["stall"], over)
                r["stalled"] += over
                await ws.send('{"t":"pong"}')
                r["pongs"] += 1
            r["open"] = not reader.done()
            if last[0] is not None:
                r["late"] = loop.time() - last[0]
            if reader.done() and reader.exception() is not None:
                r["error"] = repr(reader.exception())
            reader.cancel()
    except Exception as e:
        r["error"] = "%s: %s" % (type(e).__name__, e)

async def main():
    report = [None] * count
    await asyncio.gather(*(page(k, report) for k in range(count)))
    with open(report_path + ".part", "w") as f:
        json.dump(report, f)
        f.flush()
        os.fsync(f.fileno())
    os.replace(report_path + ".part", report_path)

asyncio.run(main())
)PY";

double thread_cpu_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The value that the given share of the figures stays at or under.
double percentile(std::vector<double> figures, double share) {
    if (figures.empty()) {
        return 0.0;
    }
    std::sort(figures.begin(), figures.end());
    const size_t at = static_cast<size_t>(std::ceil(share * static_cast<double>(figures.size()))) - 1;
    return figures[std::min(at, figures.size() - 1)];
}

// This process's resident memory in KiB, as /proc tells it.
long resident_kib() {
    std::ifstream in("/proc/self/status");
    std::string   line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// A program of the test's as a child, its output in a file; killed and reaped when the test ends early.
class Helper {
public:
    Helper(const std::vector<std::string>& words, const std::string& output) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            std::vector<std::string> args = words;
            std::vector<char*>       argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Helper() {
        if (pid_ > 0 && !done_) {
            test_support::signal_child(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Helper(const Helper&)            = delete;
    Helper& operator=(const Helper&) = delete;

    // Whether it ended; its exit code then (-1 when it did not exit by itself).
    bool ended() {
        int status = 0;
        if (!done_ && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            done_ = true;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return done_ || pid_ <= 0;
    }
    int code() const { return code_; }

private:
    pid_t pid_  = -1;
    bool  done_ = false;
    int   code_ = -1;
};

class RoomWebLoad : public room_stage::RoomStage {
protected:
    void SetUp() override {
        RoomStage::SetUp();
        // Hundreds of pages hear the room for a minute: the server keeps no transcript of it.
        web_reset(false);
        net_startup();
    }
    void TearDown() override {
        for (int fd : clients_) {
            ::close(fd);
        }
        ::unsetenv("VANTRELL_GAME");
        RoomStage::TearDown();
    }
    bool start_room() {
        if (room_start() != -1 || web_port() == 0) {
            return false;
        }
        the_room().password = "pw";
        return true;
    }
    // One pass of the room, its CPU time kept when asked.
    bool pass(std::vector<double>* times = nullptr) {
        const double before = thread_cpu_ms();
        const bool   on     = room_pass();
        if (times != nullptr) {
            times->push_back(thread_cpu_ms() - before);
        }
        return on;
    }
    bool pass_until(const std::function<bool()>& done, int32_t ms = room_stage::kDeadlineMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until || !pass()) {
                return false;
            }
        }
        return true;
    }
    // The joined devices that are pages, or else the game copies' links.
    static size_t joined(bool pages) {
        size_t n = 0;
        for (const auto& [number, device] : the_room().devices) {
            n += !device.gone && device.web == pages && device.state == "joined" ? 1 : 0;
        }
        return n;
    }
    // A page of the test's own, joined; the files path its welcome gave.
    std::string join_page(const std::string& name) {
        const int   fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family      = AF_INET;
        a.sin_port        = htons(web_port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        clients_.push_back(fd);
        const std::string request =
            "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n" +
            client_frame(0x81, R"({"t":"hello","name":")" + name + R"(","password":"pw"})");
        EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));
        std::string buffer;
        bool        upgraded = false;
        std::string files;
        EXPECT_TRUE(pass_until([&] {
            char          bytes[65536];
            const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
            if (n > 0) {
                buffer.append(bytes, static_cast<size_t>(n));
            }
            if (!upgraded) {
                upgraded = cut_reply(buffer, true).whole;
            }
            for (Frame f = cut_frame(buffer); upgraded && f.whole; f = cut_frame(buffer)) {
                PortJson message;
                if (f.first == 0x81 && json_parse(f.payload, message) &&
                    json_string_or(json_member(message, "t"), "") == "welcome") {
                    files = json_string_or(json_member(message, "files"), "");
                }
            }
            return !files.empty();
        }));
        return files;
    }

    test_support::TempFolder tmp_;
    std::vector<int>         clients_;
};

// Three hundred pages for a minute: every one stays connected and keeps hearing the room, and the room's pass
// stays short while it pushes itself to all of them.
TEST_F(RoomWebLoad, ThreeHundredPagesStayAMinuteAndTheRoomsPassStaysShort) {
    if (!test_support::have_python_module("websockets")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3-websockets is missing");
    }
    ASSERT_TRUE(start_room());
    constexpr int     kPageCount = 300;
    constexpr int     kHoldS     = 60;
    const std::string script     = tmp_ / "pages.py";
    const std::string report     = tmp_ / "report.json";
    ASSERT_TRUE(plat::write_file_atomic(script, kPages, std::strlen(kPages)));
    const std::string url = "ws://127.0.0.1:" + std::to_string(web_port()) + "/ws";
    Helper            pages(
                   {"/usr/bin/python3", script, url, std::to_string(kPageCount), std::to_string(kHoldS), report},
                   tmp_ / "pages.out");
    // Eight game copies on the room's port beside the pages: they fit in the link table with them.
    std::vector<int32_t> links;
    for (int k = 0; k < 8; ++k) {
        const int32_t id = net_connect(lan_test::loopback(), port_, 5000);
        ASSERT_GE(id, 0);
        const std::string hello = R"({"t":"hello","name":"Copy )" + std::to_string(k) +
                                  R"(","machine":"box","version":")" + kProgramVersionText + R"(","sim":)" +
                                  std::to_string(kSimulationRevision) + R"(,"password":"pw"})";
        net_send_frame(id, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
        links.push_back(id);
    }
    std::vector<int> link_rooms(links.size(), 0);
    // The passes once every page is in, up to the hold's end, when the first page may go.
    const auto          began = std::chrono::steady_clock::now();
    const auto          until = began + std::chrono::seconds(kHoldS + 25);
    std::vector<double> held;
    size_t              most_joined   = 0;
    size_t              joined_at_end = 0;
    size_t              links_at_end  = 0;
    bool                all_in        = false;
    bool                hold_over     = false;
    while (!pages.ended() && std::chrono::steady_clock::now() < until) {
        const bool in_hold = all_in && !hold_over;
        ASSERT_TRUE(pass(in_hold ? &held : nullptr));
        for (size_t k = 0; k < links.size(); ++k) {
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            while (net_read_frame(links[k], type, payload)) {
                const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
                link_rooms[k] += type == kRoomMessageFrame && text.starts_with(R"({"t":"room",)") ? 1 : 0;
            }
        }
        const size_t pages_in = joined(true);
        most_joined           = std::max(most_joined, pages_in);
        all_in                = all_in || pages_in == kPageCount;
        // Read a little before the hold's end, which each page counts from its own start.
        if (!hold_over && std::chrono::steady_clock::now() - began > std::chrono::seconds(kHoldS - 2)) {
            hold_over     = true;
            joined_at_end = pages_in;
            links_at_end  = joined(false);
        }
    }
    ASSERT_TRUE(pages.ended()) << "the pages still ran at the time limit\n"
                               << test_support::read_text(tmp_ / "pages.out");
    EXPECT_EQ(pages.code(), 0) << test_support::read_text(tmp_ / "pages.out");
    // Nothing on the pages' side said a word of trouble.
    EXPECT_EQ(test_support::read_text(tmp_ / "pages.out"), "");

    EXPECT_EQ(most_joined, static_cast<size_t>(kPageCount));
    EXPECT_EQ(joined_at_end, static_cast<size_t>(kPageCount)) << "pages were dropped during the hold";
    EXPECT_EQ(links_at_end, links.size());
    for (size_t k = 0; k < links.size(); ++k) {
        EXPECT_TRUE(net_is_open(links[k])) << "copy " << k;
        EXPECT_GE(link_rooms[k], kHoldS / 2) << "copy " << k;
        net_close(links[k]);
    }
    PortJson said;
    ASSERT_TRUE(json_parse(test_support::read_text(report), said));
    ASSERT_EQ(json_count(said), static_cast<size_t>(kPageCount));
    int dropped = 0;
    for (size_t k = 0; k < json_count(said); ++k) {
        const PortJson& page = json_element(said, k);
        SCOPED_TRACE("page " + std::to_string(k) + ": " + json_write(page));
        // The seconds the page's own process was held up are taken off what it could say and hear.
        const double stall   = json_number_or(json_member(page, "stall"), 99);
        const double stalled = json_number_or(json_member(page, "stalled"), 99);
        const bool   fine    = json_member(page, "welcome").flag && json_member(page, "open").flag &&
                          json_string_or(json_member(page, "error"), "?").empty() &&
                          json_number_or(json_member(page, "pongs"), 0) >= (kHoldS - stalled) * 0.9 &&
                          json_number_or(json_member(page, "rooms"), 0) >= (kHoldS - stalled) / 2 &&
                          json_number_or(json_member(page, "gap"), 99) < 5.0 + stall &&
                          json_number_or(json_member(page, "late"), 99) < 5.0 + stall;
        if (!fine && dropped++ < 5) {
            ADD_FAILURE() << "a page that did not stay and hear the room";
        }
    }
    EXPECT_EQ(dropped, 0);

    ASSERT_GT(held.size(), 1000u);
    const double p99  = percentile(held, 0.99);
    const double p998 = percentile(held, 0.998);
    const double most = percentile(held, 1.0);
    std::printf(
        "[ load     ] %zu passes held: median %.2f ms, 99th percentile %.2f ms, 99.8th %.2f ms, "
        "longest %.2f ms\n",
        held.size(), percentile(held, 0.5), p99, p998, most);
    // Bounds, not speed goals (those are the benchmarks'), wide enough for a loaded machine's sanitized
    // build: work that grows with the square of the devices once held one pass 378 ms every second, one pass
    // in a hundred to two hundred. The bound is on the 99.8th percentile, which such a fault still reaches,
    // rather than on the longest pass: a machine short of memory reclaims it in whichever thread asks, and
    // the pass that did counts that time as its own.
    EXPECT_LT(p99, 20.0);
    EXPECT_LT(p998, 250.0);
    // The room's own log has no complaint.
    const std::string log = test_support::read_text(data_.path() + "vantrell_lan.log");
    EXPECT_EQ(log.find("couldn't join"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find("cannot"), std::string::npos) << log.substr(0, 4000);
}

// Eight downloads of a 64 MiB game file at once arrive whole, while the room's pass stays short and its
// memory within a little of what it held idle.
TEST_F(RoomWebLoad, EightDownloadsOfALargeFileArriveWholeAndTheRoomStaysLight) {
    if (std::system("command -v curl > /dev/null 2>&1") != 0) {
        SKIP_OR_FAIL_WITHOUT_TOOL("curl is not installed");
    }
    const std::string game = tmp_ / "game/";
    ASSERT_TRUE(plat::create_directories(game));
    {
        std::vector<uint8_t> bytes(64u << 20);
        uint32_t             x = 2463534242u;
        for (size_t i = 0; i < bytes.size(); i += 4) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            std::memcpy(bytes.data() + i, &x, 4);
        }
        ASSERT_TRUE(plat::write_file_atomic(game + "MarrDat.mpq", bytes.data(), bytes.size()));
    }
    const std::vector<uint8_t> sum = test_support::command_output("sha1sum < '" + game + "MarrDat.mpq'");
    const std::string          expected(sum.begin(), sum.end());
    ASSERT_EQ(expected.size(), 44u) << expected;
    // The game folder is what the room offers from: its files are served behind a welcomed page's token.
    ::setenv("VANTRELL_GAME", game.c_str(), 1);
    ASSERT_TRUE(start_room());
    const std::string files = join_page("Nia");
    ASSERT_EQ(files.size(), std::string("/files/").size() + 33) << files;

    // Idle: the room with its page, its memory settled over a second of passes.
    const auto idle_until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < idle_until) {
        ASSERT_TRUE(pass());
    }
    const long idle = resident_kib();
    ASSERT_GT(idle, 0);

    // The token and port are the room's own: hex digits and a number, nothing a shell reads.
    const std::string url = "http://127.0.0.1:" + std::to_string(web_port()) + files + "MarrDat.mpq";
    std::vector<std::unique_ptr<Helper>> downloads;
    for (int k = 0; k < 8; ++k) {
        downloads.push_back(std::make_unique<Helper>(
            std::vector<std::string>{"/bin/sh", "-c", "curl -sS --fail '" + url + "' | sha1sum"},
            tmp_ / ("download" + std::to_string(k))));
    }
    std::vector<double> times;
    long                most_resident = idle;
    auto                next_reading  = std::chrono::steady_clock::now();
    const auto          until         = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until &&
           !std::all_of(downloads.begin(), downloads.end(), [](auto& d) { return d->ended(); })) {
        ASSERT_TRUE(pass(&times));
        if (std::chrono::steady_clock::now() >= next_reading) {
            most_resident = std::max(most_resident, resident_kib());
            next_reading += std::chrono::milliseconds(20);
        }
    }
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE("download " + std::to_string(k));
        ASSERT_TRUE(downloads[k]->ended()) << "still running at the time limit";
        EXPECT_EQ(downloads[k]->code(), 0);
        EXPECT_EQ(test_support::read_text(tmp_ / ("download" + std::to_string(k))), expected);
    }
    const double p99  = percentile(times, 0.99);
    const double most = percentile(times, 1.0);
    std::printf(
        "[ load     ] %zu passes: median %.2f ms, 99th percentile %.2f ms, longest %.2f ms; "
        "resident %ld KiB idle, %ld KiB at most\n",
        times.size(), percentile(times, 0.5), p99, most, idle, most_resident);
    // A bound, not the speed goal: a loaded machine's sanitized build has taken 10.9 ms over a pass here,
    // where pouring each download's whole socket buffer in one pass held it 285 ms.
    EXPECT_LT(most, 50.0);
    EXPECT_LE(most_resident - idle, 24L * 1024);
}

}  // namespace
