// The rooms found on a network: inside a network namespace of the test's own (unshare -rn, a veth pair),
// rooms answer discovery from two addresses, the finder of this process lists them on a clock of the test's,
// and a packet socket on the namespace's devices counts every query sent. The program started with --join
// tells the rooms it finds on its front log.
//
// The room server does not answer discovery yet (its summary comes with the room's state documents), so the
// rooms here are answerers of the test's own, child processes that answer a query as a room does: "VQLA",
// format 2, kind 2 and the room's summary as JSON with its NUL.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "port/base/port_json.h"
#include "port/data/port_modlist.h"
#include "port/lan/port_discovery.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_rooms_found.h"
#include "port/lan/port_seat.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_wait.h"
#include "tests/support/installed_program.h"
#include "tests/support/network_namespace.h"
#include "tests/support/process_signal.h"

namespace {

constexpr uint16_t kDiscoveryPort = 6999;  // with VANTRELL_LAN_PORT 7000

std::string room_summary(const std::string& name, int port, const std::string& members, int people) {
    return "{\"name\":" + json_quote(name) + ",\"port\":" + std::to_string(port) + "," + members +
           ",\"people\":" + std::to_string(people) + "}";
}

/*
==========
RoomAnswerer

A room's discovery answerer in a child process: bound to one address at the discovery port, it answers each
query with its summary. A new summary goes to it line by line over a pipe and is answered with one byte
once it is the answer, so the test knows which summary a later answer carries.
==========
*/
class RoomAnswerer {
public:
    RoomAnswerer(const char* address, const std::string& summary) {
        int to[2]   = {-1, -1};
        int from[2] = {-1, -1};
        EXPECT_EQ(::pipe(to), 0);
        EXPECT_EQ(::pipe(from), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(to[1]);
            ::close(from[0]);
            answer(address, summary, to[0], from[1]);
        }
        ::close(to[0]);
        ::close(from[1]);
        to_   = to[1];
        from_ = from[0];
        EXPECT_TRUE(acknowledged()) << "the answerer at " << address << " did not start";
    }
    ~RoomAnswerer() {
        stop();
        ::close(to_);
        ::close(from_);
    }
    RoomAnswerer(const RoomAnswerer&)            = delete;
    RoomAnswerer& operator=(const RoomAnswerer&) = delete;

    bool say(const std::string& summary) {
        const std::string line = summary + "\n";
        return ::write(to_, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && acknowledged();
    }
    void stop() {
        if (pid_ > 0) {
            test_support::signal_child(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    static std::vector<uint8_t> body(const std::string& summary) {
        PortLanWriter w;
        w.u16(2).u8(2).text(summary);
        return w.take();
    }
    [[noreturn]] static void answer(const char* address, const std::string& summary, int in, int out) {
        uint32_t at = 0;
        if (!parse_ipv4(address, at)) {
            ::_exit(2);
        }
        discovery_open_answer_socket(at, kDiscoveryPort);
        if (discovery_sockets().empty()) {
            ::_exit(3);
        }
        discovery_set_answer(body(summary));
        const char ack = 1;
        if (::write(out, &ack, 1) != 1) {
            ::_exit(4);
        }
        std::string line;
        for (;;) {
            pollfd fds[2] = {{discovery_sockets()[0], POLLIN, 0}, {in, POLLIN, 0}};
            ::poll(fds, 2, 50);
            discovery_poll();
            if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
                char      bytes[512];
                const int n = static_cast<int>(::read(in, bytes, sizeof bytes));
                if (n <= 0) {
                    ::_exit(0);
                }
                for (int i = 0; i < n; ++i) {
                    if (bytes[i] != '\n') {
                        line += bytes[i];
                        continue;
                    }
                    discovery_set_answer(body(line));
                    line.clear();
                    if (::write(out, &ack, 1) != 1) {
                        ::_exit(4);
                    }
                }
            }
        }
    }
    bool acknowledged() {
        pollfd fd  = {from_, POLLIN, 0};
        char   ack = 0;
        return ::poll(&fd, 1, 30000) == 1 && ::read(from_, &ack, 1) == 1;
    }

    pid_t pid_  = -1;
    int   to_   = -1;
    int   from_ = -1;
};

/*
==========
QuerySniffer

A packet socket on every device of the namespace: counts the discovery queries this namespace sends, by the
address each went to.
==========
*/
class QuerySniffer {
public:
    QuerySniffer() : fd_(::socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK, htons(ETH_P_ALL))) {
        EXPECT_GE(fd_, 0) << "no packet socket: " << std::strerror(errno);
    }
    ~QuerySniffer() { ::close(fd_); }
    QuerySniffer(const QuerySniffer&)            = delete;
    QuerySniffer& operator=(const QuerySniffer&) = delete;

    // Reads what was captured until `ms` pass, or until `done` holds (checked after each read).
    void read_for(
        int ms, const std::function<bool()>& done = [] { return false; }) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < until) {
            pollfd fd = {fd_, POLLIN, 0};
            ::poll(&fd, 1, 20);
            take();
        }
    }
    int sent_to(const char* dotted) const {
        uint32_t a = 0;
        parse_ipv4(dotted, a);
        const auto it = sent_.find(a);
        return it == sent_.end() ? 0 : it->second;
    }
    int total() const {
        int n = 0;
        for (const auto& [to, count] : sent_) {
            n += count;
        }
        return n;
    }

private:
    void take() {
        uint8_t packet[2048];
        for (;;) {
            sockaddr_ll   from{};
            socklen_t     size = sizeof from;
            const ssize_t n =
                ::recvfrom(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n <= 0) {
                return;
            }
            // Sent from here, IPv4, UDP to the discovery port, carrying the query.
            if (from.sll_pkttype != PACKET_OUTGOING || from.sll_protocol != htons(ETH_P_IP) || n < 20 ||
                (packet[0] >> 4) != 4 || packet[9] != 17) {
                continue;
            }
            const size_t ip = (packet[0] & 0x0F) * 4u;
            if (static_cast<size_t>(n) < ip + 12 ||
                ((packet[ip + 2] << 8) | packet[ip + 3]) != kDiscoveryPort ||
                std::memcmp(packet + ip + 8, "VQLQ", 4) != 0) {
                continue;
            }
            uint32_t to = 0;
            std::memcpy(&to, packet + 16, 4);
            ++sent_[to];
        }
    }

    int                     fd_ = -1;
    std::map<uint32_t, int> sent_;
};

uint64_t& finder_ms() {
    static uint64_t now = 0;
    return now;
}
uint64_t read_finder_ms() {
    return finder_ms();
}

int people(const PortFoundRoom& room) {
    return json_int32_or(json_member(room.document, "people"), -1);
}

// Lists the rooms (the finder's clock standing still) until the condition holds, 30 s at most.
std::vector<PortFoundRoom> list_until(const std::function<bool(const std::vector<PortFoundRoom>&)>& done) {
    const auto                 until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<PortFoundRoom> rooms = list_found_rooms();
    while (!done(rooms) && std::chrono::steady_clock::now() < until) {
        net_wait(5);
        rooms = list_found_rooms();
    }
    return rooms;
}

std::vector<std::string> keys(const std::vector<PortFoundRoom>& rooms) {
    std::vector<std::string> out;
    for (const PortFoundRoom& r : rooms) {
        out.push_back(r.address + ":" + std::to_string(r.port));
    }
    return out;
}

void prepare_network() {
    ASSERT_TRUE(test_support::add_veth_pair());
    ::setenv("VANTRELL_LAN_PORT", "7000", 1);
    // The rooms answer on the veth's addresses alone, where only queries sent to them arrive.
    ::setenv("VANTRELL_LAN_HOSTS", "10.77.0.1; 10.77.0.2", 1);
}

bool have_ip() {
    if (::access("/usr/sbin/ip", X_OK) != 0 && std::getenv(test_support::kNamespaceMark) == nullptr) {
        return false;
    }
    return true;
}

}  // namespace

// Two rooms on two addresses are listed in key order and judged; one that stops answering is still listed
// 5000 ms after its last answer and gone at 5001 on the finder's clock; queries go only from calls, one per
// 500 ms of that clock, to the broadcast address, 127.0.0.1 and each listed host.
TEST(RoomsFoundLan, TwoRoomsAreListedJudgedForgottenAndAskedOnlyWhileListing) {
    if (!have_ip()) {
        SKIP_OR_FAIL_WITHOUT_TOOL("ip (iproute2) is missing");
    }
    test_support::run_in_network_namespace([] {
        prepare_network();
        QuerySniffer sniffer;
        finder_ms() = 10000;
        set_found_rooms_clock(&read_finder_ms);
        net_startup();
        const std::string ours = std::string(R"("version":"Vantrell-v0.7.3-beta","sim":24,"mod":"","fp":)") +
                                 json_quote(game_data_fingerprint());
        RoomAnswerer ember("10.77.0.1", room_summary("Ember Den", 7001, ours, 0));
        RoomAnswerer ash("10.77.0.2",
                         room_summary("Ash Hall", 7000, R"("version":"Vantrell-v0.6","sim":24)", 0));

        // Without a call, nothing asks.
        sniffer.read_for(1000);
        EXPECT_EQ(sniffer.total(), 0);

        // Heard at 10000, both, in the order of their keys' text.
        ASSERT_TRUE(ember.say(room_summary("Ember Den", 7001, ours, 1)));
        ASSERT_TRUE(ash.say(room_summary("Ash Hall", 7000, R"("version":"Vantrell-v0.6","sim":24)", 1)));
        std::vector<PortFoundRoom> rooms = list_until([](const std::vector<PortFoundRoom>& r) {
            return r.size() == 2 && people(r[0]) == 1 && people(r[1]) == 1;
        });
        ASSERT_EQ(keys(rooms), (std::vector<std::string>{"10.77.0.1:7001", "10.77.0.2:7000"}));
        // This copy plays no mod (the list's built-in entry is active), as the first room.
        ASSERT_TRUE(mod_list().mods[static_cast<size_t>(active_mod_index())].builtin);
        EXPECT_TRUE(rooms[0].can_join);
        EXPECT_EQ(rooms[0].title, "Plays here");
        EXPECT_EQ(json_string_or(json_member(rooms[0].document, "name"), ""), "Ember Den");
        EXPECT_FALSE(rooms[1].can_join);
        EXPECT_EQ(rooms[1].title, "Another version");
        EXPECT_EQ(rooms[1].text,
                  "Its host plays Vantrell 0.6, and this copy is Vantrell 0.7.3-beta: the two "
                  "compute the game differently.");

        // Ash Hall stops; Ember Den answers again at 10600.
        ash.stop();
        ASSERT_TRUE(ember.say(room_summary("Ember Den", 7001, ours, 2)));
        finder_ms() = 10600;
        rooms =
            list_until([](const std::vector<PortFoundRoom>& r) { return !r.empty() && people(r[0]) == 2; });
        ASSERT_EQ(keys(rooms), (std::vector<std::string>{"10.77.0.1:7001", "10.77.0.2:7000"}));
        finder_ms() = 15000;
        EXPECT_EQ(keys(list_found_rooms()), (std::vector<std::string>{"10.77.0.1:7001", "10.77.0.2:7000"}));
        finder_ms() = 15001;
        EXPECT_EQ(keys(list_found_rooms()), (std::vector<std::string>{"10.77.0.1:7001"}));

        // Three calls were due (10000, 10600, 15000): three queries to each target, and none since.
        sniffer.read_for(30000, [&] { return sniffer.total() >= 12; });
        sniffer.read_for(1000);
        EXPECT_EQ(sniffer.sent_to("255.255.255.255"), 3);
        EXPECT_EQ(sniffer.sent_to("127.0.0.1"), 3);
        EXPECT_EQ(sniffer.sent_to("10.77.0.1"), 3);
        EXPECT_EQ(sniffer.sent_to("10.77.0.2"), 3);
        EXPECT_EQ(sniffer.total(), 12);
        set_found_rooms_clock(nullptr);
        net_shutdown();
    });
}

namespace {

// The program on the demo install as a child that runs until the test stops it: a recording run of a long
// game, so that rooms can come and go while it plays.
class RoomsFoundProgram : public test_support::InstalledProgramTest {
protected:
    void TearDown() override {
        if (pid_ > 0) {
            test_support::signal_child(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void start(std::vector<std::string> more, const std::vector<std::string>& env) {
        std::vector<std::string> args = {VANTRELL_PROGRAM,
                                         "--data",
                                         data(),
                                         "--install",
                                         "classic",
                                         "--install-folder",
                                         shared_->path() + "install/"};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<std::string> pairs = env;
        pid_                           = ::fork();
        if (pid_ == 0) {
            const int o = ::open(out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, 1);
            ::dup2(o, 2);
            ::setenv("VANTRELL_WINDOW", "hidden", 1);
            ::unsetenv("VANTRELL_PATH_BUDGET");
            for (std::string& pair : pairs) {
                ::putenv(pair.data());
            }
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    // Waits until the front log holds every line, 60 s at most.
    bool front_says(const std::vector<std::string>& lines) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const std::string front = log("vantrell_front.log");
            bool              all   = true;
            for (const std::string& line : lines) {
                all = all && front.find("front: " + line + "\n") != std::string::npos;
            }
            if (all) {
                return true;
            }
            if (std::chrono::steady_clock::now() > until || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                return false;
            }
            plat::sleep_ms(50);
        }
    }
    int stop() {
        test_support::signal_child(pid_, SIGTERM);
        const int code = test_support::child_exit_code(pid_, {out()}, 60);
        pid_           = -1;
        return code;
    }
    std::string out() const { return tmp_.path() + "program.out"; }

    pid_t pid_ = -1;
};

}  // namespace

// The program started with --join tells the rooms it hears on its front log with their verdicts, each new
// verdict, and each room no longer heard; a room whose summary has no fingerprint plays here, one with
// another is refused for its game data.
TEST_F(RoomsFoundProgram, TheProgramStartedWithJoinTellsTheRoomsItFindsOnItsFrontLog) {
    if (!have_ip()) {
        SKIP_OR_FAIL_WITHOUT_TOOL("ip (iproute2) is missing");
    }
    test_support::run_in_network_namespace([&] {
        prepare_network();
        const std::string ours = R"("version":"Vantrell-v0.7.3-beta","sim":24)";
        RoomAnswerer      ember("10.77.0.1", room_summary("Ember Den", 7001, ours, 1));
        RoomAnswerer      ash("10.77.0.2", room_summary("Ash\nHall", 7000, ours + R"(,"fp":"00000000")", 2));
        start({"--map", map("maps/demo/(64)Thornfield Gap.kxm"), "--record", "100000", "--join",
               "10.77.0.1:7001", "--lan-name", "Tamsin"},
              {"SDL_AUDIODRIVER=dummy", "VANTRELL_LAN_PORT=7000", "VANTRELL_LAN_HOSTS=10.77.0.1,10.77.0.2"});
        // No room listens on the address joined: the join says so, and the rooms heard are still told.
        ASSERT_TRUE(front_says(
            {"room: no room answered at 10.77.0.1:7001", "rooms: 10.77.0.1:7001 \"Ember Den\": Plays here",
             "rooms: 10.77.0.2:7000 \"Ash\\u000aHall\": Other game data: Its game data is not "
             "this copy's (fingerprint 00000000). Its host's page has the game data to install."}))
            << log("vantrell_front.log") << test_support::read_text(out());
        ASSERT_TRUE(ember.say(room_summary("Ember Den", 7001, R"("version":"Vantrell-v0.6","sim":24)", 1)));
        ash.stop();
        EXPECT_TRUE(
            front_says({"rooms: 10.77.0.1:7001 \"Ember Den\": Another version: Its host plays Vantrell 0.6, "
                        "and this copy is Vantrell 0.7.3-beta: the two compute the game differently. Its "
                        "host's page offers its version to install beside this one.",
                        "rooms: 10.77.0.2:7000 is no longer heard"}))
            << log("vantrell_front.log") << test_support::read_text(out());
        // A recording run stopped by the signal ends with the signal's code.
        EXPECT_EQ(stop(), 128 + SIGTERM) << test_support::read_text(out());
        const std::string front = log("vantrell_front.log");
        EXPECT_EQ(front.find("no longer heard"), front.rfind("no longer heard")) << front;
    });
}
