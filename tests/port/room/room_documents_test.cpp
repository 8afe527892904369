// The room's documents as its devices and the LAN read them: the public and full "room" messages, the device
// and match objects inside them and the discovery summary, each read back by an independent strict JSON
// reader (Python's) that checks the members' order and values; and the pieces they are made of.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/base/port_json.h"
#include "port/lan/port_discovery.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_documents.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_stage.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using room_stage::fake_now;

// The Python side: every document must be UTF-8 and strict JSON (no NaN, no duplicate member), and each
// case's check, a Python expression over the parsed document `d`, must hold.
constexpr const char* kChecker = R"PY(
import json, sys
def bad(x): raise ValueError('not JSON: ' + x)
def pairs(items):
    names = [n for n, _ in items]
    if len(names) != len(set(names)): raise ValueError('a member twice: %r' % names)
    return dict(items)
PUBLIC = ['t','public','name','machine','address','web','version','game','running','password','play','files','devices']
FULL = ['t','name','machine','address','port','web','version','sim','game','rules','running','stopAfter','up',
        'password','people','live','play','files','you','delay','watching']
ADMIN = ['passwordText','settings','load']
LISTS = ['devices','matches','log']
DEVICE = ['id','name','machine','os','arch','kind','route','state','match','version','sim','mod','fp','ip',
          'browser','page','rtt','in','ready','race','handicap','admin','frame']
MATCH = ['id','name','state','map','mapFile','mapName','type','key','speed','speedN','rules','mutators','mode',
         'modeName','modeSettings','modeSeed','mapPlayers']
SEAT = ['owner','dev','race','handicap','colour','team','ready','name']
LOG = ['ago','kind','text','devs']
SUMMARY = ['name','machine','port','web','version','sim','fp','mod','game','rules','people','matches','password','cup']
def keys(d): return list(d)
def match_ok(m):
    k = keys(m)
    assert k[:17] == MATCH, k
    rest = [n for n in k[17:] if n not in ('pic','picStarts')]
    assert rest[:4] == ['seats','watchers','chat','frame'], k
    assert all(keys(s) == SEAT for s in m['seats']) and len(m['seats']) == 8
    return True
def full_ok(d, admin):
    assert keys(d) == FULL + (ADMIN if admin else []) + LISTS, keys(d)
    assert all(keys(v)[:23] == DEVICE for v in d['devices'])
    assert all(match_ok(m) for m in d['matches'])
    assert all(keys(e) == LOG for e in d['log'])
    return True
failed = 0
for line in open(sys.argv[1], encoding='utf-8'):
    name, path, check = line.rstrip('\n').split('\t')
    try:
        raw = open(path, 'rb').read()
        if path.endswith('.bin'):
            assert raw[:3] == b'\x02\x00\x02' and raw[-1:] == b'\x00', raw[:3]
            raw = raw[3:-1]
        d = json.loads(raw.decode('utf-8'), parse_constant=bad, object_pairs_hook=pairs)
        assert eval(check), 'does not hold'
    except Exception as e:
        failed += 1
        print('%s: %s: %r\n  %s' % (name, check, e, raw.decode('utf-8', 'replace')[:1500]))
sys.exit(1 if failed else 0)
)PY";

class RoomDocuments : public room_stage::RoomStage {
protected:
    void SetUp() override {
        RoomStage::SetUp();
        use_fake_clock();
        ASSERT_EQ(room_start(), -1);
        the_room().password = "ember-gate-40";
    }
    void TearDown() override {
        room_stop();
        RoomStage::TearDown();
    }

    static PortRoomDevice& put(uint32_t id, const char* name, const char* state, bool web = false) {
        PortRoomDevice& device = the_room().devices[id];
        device.id              = id;
        device.name            = name;
        device.state           = state;
        device.web             = web;
        device.kind            = web ? "browser" : "linux";
        device.route           = web ? "stream" : "install";
        device.hello_at        = fake_now();
        the_room().next_device = std::max(the_room().next_device, id + 1);
        return device;
    }
    static PortRoomMatch& match(uint32_t number, const char* state) {
        PortRoomMatch& m = the_room().matches[number];
        m.number         = number;
        m.name           = "Match " + std::to_string(number);
        m.state          = state;
        return m;
    }
    static void settings(const char* text) {
        RoomSettings s;
        ASSERT_TRUE(json_parse(text, s.json));
        s.text              = text;
        the_room().settings = std::move(s);
    }

    // Writes the document under the case's name with its check, for one reading by Python at the end.
    void keep(const std::string& name, const std::string& text, const std::string& check, bool body = false) {
        const std::string path = tmp_ / (std::to_string(kept_++) + (body ? ".bin" : ".json"));
        std::ofstream(path, std::ios::binary) << text;
        list_ += name + "\t" + path + "\t" + check + "\n";
    }
    void keep_body(const std::string& name, const std::string& check) {
        const std::vector<uint8_t> body = room_discovery_body();
        keep(name, std::string(body.begin(), body.end()), check, true);
    }
    // Python's verdict over every kept document: empty when all hold, else what failed.
    std::string python_verdict() {
        std::ofstream(tmp_ / "check.py", std::ios::binary) << kChecker;
        std::ofstream(tmp_ / "cases.txt", std::ios::binary) << list_;
        const std::string command = "python3 " + (tmp_ / "check.py") + " " + (tmp_ / "cases.txt") + " 2>&1";
        std::string       out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char   buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
                out.append(buffer, n);
            }
            if (::pclose(pipe) != 0 && out.empty()) {
                out = "python3 failed";
            }
        }
        return out;
    }
    static bool have_python() { return std::system("python3 -c pass > /dev/null 2>&1") == 0; }

    test_support::TempFolder tmp_;
    std::string              list_;
    int                      kept_ = 0;
};

// The "room" message: public before the hello, full after, admin members only for the console, the lists'
// choice of devices and the counts, the stop after the last match, the password, delay and load members.
TEST_F(RoomDocuments, TheRoomMessagesHoldTheirMembersInOrderForEachReceiver) {
    if (!have_python()) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3 is not installed");
    }
    // An empty room, as a device that has just connected and the console see it.
    put(1, "", "");
    keep("an empty room's public form", room_full_json(1),
         "keys(d) == PUBLIC and d['public'] is True and d['devices'] == [] and 'you' not in d");
    put(2, "Host", "joined").admin = true;
    keep("an empty room's full form", room_full_json(2),
         "full_ok(d, True) and d['matches'] == [] and [v['id'] for v in d['devices']] == [2] and "
         "d['log'][-1]['text'].startswith('The server started') and d['you'] == 2 and d['people'] == 0");

    // The people: only admitted players of their own; refused, answered, gone, copies and the console not.
    put(3, "Ann", "joined");
    put(4, "Bo", "refused").gone = true;
    the_room().devices[4].why    = "That is not the room's password.";
    the_room().devices[4].fix    = "Ask the host.";
    put(5, "Cy", "answered");
    put(6, "Dee", "joined").gone         = true;
    put(7, "Copy", "copy").host_copy     = true;
    put(8, "Seat", "stream").stream_seat = true;
    put(9, "Eve", "lobby", true);
    keep("the public list", room_full_json(1),
         "[v['name'] for v in d['devices']] == ['Ann', 'Eve'] and keys(d['devices'][0]) == "
         "['name','kind','route'] and d['devices'][1]['kind'] == 'browser'");
    keep("the full list", room_full_json(3),
         "full_ok(d, False) and [v['id'] for v in d['devices']] == [2, 3, 4, 5, 9] and d['people'] == 2 and "
         "d['you'] == 3 and keys(d['devices'][2])[23:] == ['why','fix'] and d['devices'][2]['state'] == "
         "'refused' and 'why' not in d['devices'][1]");
    EXPECT_EQ(room_full_json(6), "") << "a device that is gone is sent nothing";
    EXPECT_EQ(room_full_json(99), "");
    keep_body("the summary",
              "keys(d) == SUMMARY and d['people'] == 2 and d['matches'] == 0 and "
              "d['cup'] is False and d['sim'] == 24 and d['game'] == 'Ashen Rim'");

    // Stopping after the last match: the public form is not running, the full form is with "stopAfter".
    the_room().stop_after_last = true;
    keep("stopping: public", room_full_json(1), "d['running'] is False");
    keep("stopping: full", room_full_json(3), "d['running'] is True and d['stopAfter'] is True");
    the_room().stop_after_last = false;

    // Settings: password, delay, watching and the raw settings object; the load in tenths of a percent.
    the_room().load.busy_percent = 37.5;
    the_room().load.memory_used  = 1023.6;
    the_room().load.memory_total = 7900;
    struct Setting {
        const char* text;
        const char* check;
    };
    for (const Setting& s : {
             Setting{"{}", "d['password'] is True and d['delay'] == 10 and d['watching'] is True"},
             Setting{R"({"password":false,"delay":"10 s"})", "d['password'] is False and d['delay'] == 10"},
             Setting{R"({"delay":"2 min","watch":"Nobody"})", "d['delay'] == 10 and d['watching'] is False"},
             Setting{R"({"delay":"5 s","watch":"nobody"})", "d['delay'] == 5 and d['watching'] is True"},
             Setting{R"({"delay":"30 s","password":"yes"})", "d['delay'] == 30 and d['password'] is True"},
             Setting{R"({"delay":"1 min","game":"Dunmarrow","rules":"vantrell"})",
                     "d['delay'] == 60 and d['game'] == 'Dunmarrow' and d['rules'] == 'vantrell' and "
                     "d['settings'] == {'delay':'1 min','game':'Dunmarrow','rules':'vantrell'}"},
         }) {
        settings(s.text);
        keep(std::string("settings ") + s.text, room_full_json(2),
             std::string(s.check) +
                 " and d['load'] == {'cpu': 375, 'mem': 1024, 'memTotal': 7900} and "
                 "d['passwordText'] == 'ember-gate-40'");
    }
    settings("{}");

    // The log: 61 entries more give the newest 60, newest first, the smallest "ago" first.
    for (int k = 1; k <= 61; ++k) {
        fake_now() += 1000;
        room_log("info", "entry " + std::to_string(k), {3, static_cast<uint32_t>(k)});
    }
    fake_now() += 500;
    keep("the log", room_full_json(3),
         "len(d['log']) == 60 and d['log'][0] == {'ago': 0, 'kind': 'info', 'text': 'entry 61', 'devs': [3, "
         "61]} "
         "and d['log'][59]['text'] == 'entry 2' and d['log'][59]['ago'] == 60 and "
         "[e['ago'] for e in d['log']] == sorted(e['ago'] for e in d['log']) and d['up'] == 62");
    EXPECT_EQ(python_verdict(), "");
}

// The match object: seats from their players or their own, watchers, the newest 40 chat lines, the highest
// frame, "since" while live and fixed after the end, the relay's members, the copy's, the replay's name.
TEST_F(RoomDocuments, AMatchShowsItsSeatsChatRelayAndItsTimesFromOneInstant) {
    if (!have_python()) {
        SKIP_OR_FAIL_WITHOUT_TOOL("python3 is not installed");
    }
    PortRoomDevice& ann                  = put(3, "Ann", "playing");
    ann.match                            = 1;
    ann.race                             = "velkar";
    ann.handicap                         = 70;
    ann.ready                            = true;
    ann.frame                            = 480;
    PortRoomDevice& bo                   = put(4, "Bo", "playing");
    bo.match                             = 1;
    bo.frame                             = 512;
    put(5, "Gone", "playing").gone       = true;
    put(7, "Copy", "copy").host_copy     = true;
    put(8, "Seat", "stream").stream_seat = true;

    PortRoomMatch& live = match(1, "live");
    live.map            = "C:\\maps/ladder\\Frost Ring.scm";
    live.seats[0]       = {"player", 3, "random", 100, 2, 1};
    live.seats[1]       = {"player", 4, "skor", 100, -1, 2};
    live.seats[2]       = {"player", 5, "aurelic", 60, 4, 2};
    live.seats[3]       = {"computer", 4, "skor", 80, 5, 1};
    live.seats[4].kind  = "closed";
    live.watchers       = {7, 8, 6, 9};
    for (int k = 1; k <= 41; ++k) {
        live.chat.emplace_back("Ann", "line " + std::to_string(k));
    }
    live.live_at = fake_now() - 65400;
    live.relay.emplace();
    live.relay->slots[0].used       = true;
    live.relay->slots[0].name       = "Ann";
    live.relay->slots[0].round_trip = 12;
    live.relay->slots[3].used       = true;
    live.relay->slots[3].name       = "Bo";
    live.relay->slots[3].round_trip = 30;
    live.relay->waiting_mask        = 1u << 3;
    live.relay->agreed_count        = 90;
    live.relay->differed_count      = 1;
    live.copy_device                = 7;
    live.copy_started               = 1;
    live.copy_agreed                = 4;

    PortRoomMatch& ended = match(2, "ended");
    ended.map            = "Frost Ring.scm";
    ended.live_at        = 10000;
    ended.ended_at       = 40400;
    ended.result         = "Ann won.";
    ended.replay_path    = "/home/ann/.local/share/vantrell/replays/room 2.rep";
    ended.watch_differed = 2;
    for (int k = 1; k <= 40; ++k) {
        ended.chat.emplace_back("Bo", "line " + std::to_string(k));
    }
    match(3, "lobby").pic            = "/map/3-1.png";
    the_room().matches[3].pic_starts = "[[10,20],[30,40]]";

    const char* const check_first =
        "full_ok(d, False) and m1['mapFile'] == 'Frost Ring.scm' and m1['map'] == "
        "'C:\\\\maps/ladder\\\\Frost Ring.scm' "
        "and m1['seats'][0] == {'owner':'player','dev':3,'race':'velkar','handicap':70,'colour':2,'team':1,"
        "'ready':True,'name':'Ann'} and "
        "m1['seats'][2] == {'owner':'player','dev':5,'race':'aurelic','handicap':60,'colour':4,'team':2,"
        "'ready':False,'name':''} and "
        "m1['seats'][3]['ready'] is False and m1['seats'][3]['name'] == '' and m1['seats'][3]['race'] == "
        "'skor' "
        "and m1['seats'][4]['owner'] == 'closed' and m1['watchers'] == [8, 6, 9] and "
        "m1['chat'][0] == ['Ann', 'line 2'] and len(m1['chat']) == 40 and m1['chat'][39] == ['Ann','line "
        "41'] "
        "and m1['frame'] == 512 and m1['since'] == 65 and m1['hashes'] == {'agreed':90,'differed':1} and "
        "m1['rtt'] == [['Ann',12,False],['Bo',30,True]] and m1['copy'] == "
        "{'in':True,'agreed':4,'differed':0} "
        "and keys(m1)[17:] == ['seats','watchers','chat','frame','since','hashes','rtt','copy'] and "
        "m1['mutators']['supply'] == 200";
    const char* const check_ended =
        "m2['since'] == 30 and m2['result'] == 'Ann won.' and m2['replay'] == 'room 2.rep' and "
        "m2['watchHashes'] == {'agreed':0,'differed':2} and len(m2['chat']) == 40 and "
        "m2['chat'][0] == ['Bo','line 1'] and 'hashes' not in m2 and 'rtt' not in m2 and 'copy' not in m2 "
        "and "
        "keys(m2)[17:] == ['seats','watchers','chat','frame','since','result','watchHashes','replay'] and "
        "m2['frame'] == 0";
    const char* const check_lobby =
        "keys(m3)[17:] == ['pic','picStarts','seats','watchers','chat','frame'] and "
        "m3['picStarts'] == [[10,20],[30,40]] and m3['map'] == '' and m3['mapFile'] == '' and "
        "m3['rules'] == 'classic' and m3['seats'][0] == {'owner':'open','dev':0,'race':'random',"
        "'handicap':100,'colour':-1,'team':0,'ready':False,'name':''}";
    auto with = [&](const char* check) {
        return "(lambda m1, m2, m3: " + std::string(check) + ")(*d['matches'])";
    };
    keep("the live match", room_full_json(3), with(check_first));
    keep("the ended match", room_full_json(3), with(check_ended));
    keep("the lobby", room_full_json(3), with(check_lobby));
    // Ten seconds on: the live match's "since" grows, the ended one's stays.
    fake_now() += 10000;
    keep("later", room_full_json(3), with("m1['since'] == 75 and m2['since'] == 30"));
    // Without its relay a match writes neither "hashes" nor "rtt".
    the_room().matches[1].relay.reset();
    keep("no relay", room_full_json(3), with("'hashes' not in m1 and 'rtt' not in m1"));
    EXPECT_EQ(python_verdict(), "");
}

// The room answers discovery while it takes people; once it stops after its last match (a match still
// plays) its next refresh takes the answer away, and a query hears nothing.
TEST_F(RoomDocuments, TheDiscoveryAnswerGoesWhileTheRoomTakesNobodyNew) {
    match(1, "live");
    // The answer the room started with is refreshed with the match, as the room's next second does.
    the_room().last_second = 0;
    room_pass();
    uint32_t loopback = 0;
    ASSERT_TRUE(parse_ipv4("127.0.0.1", loopback));
    // Queries until one is answered or the deadline passes; the room's passes read and answer them.
    auto answer = [&](int32_t ms) {
        std::vector<uint8_t> body;
        lan_test::poll_until(
            [&] {
                discovery_query();
                for (int k = 0; k < 10 && body.empty(); ++k) {
                    the_room().last_second = 0;  // the refresh in every pass
                    room_pass();
                    for (const PortDiscoveryAnswer& a : discovery_take_answers()) {
                        if (a.sender == loopback) {
                            body = a.body;
                        }
                    }
                }
                return !body.empty();
            },
            ms);
        return body;
    };
    const std::vector<uint8_t> open = answer(room_stage::kDeadlineMs);
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(open, room_discovery_body());
    the_room().stop_after_last = true;
    // The refresh, and what was answered before it read and put aside.
    the_room().last_second = 0;
    room_pass();
    for (int k = 0; k < 20; ++k) {
        room_pass();
    }
    discovery_take_answers();
    EXPECT_TRUE(answer(1500).empty());
    EXPECT_TRUE(room_pass()) << "a match still plays";
}

TEST(RoomDocumentTexts, NumbersFlagsAndDelaysAreWrittenAsTheDocumentsShowThem) {
    struct Number {
        double      value;
        const char* text;
    };
    for (const Number& n : {Number{0, "0"}, Number{65.4, "65"}, Number{374.99, "375"}, Number{-2.6, "-3"},
                            Number{1e9, "1000000000"}}) {
        EXPECT_EQ(json_number_text(n.value), n.text) << n.value;
    }
    EXPECT_EQ(json_bool_text(true), "true");
    EXPECT_EQ(json_bool_text(false), "false");
    struct Delay {
        const char* settings;
        int32_t     seconds;
        bool        watching;
    };
    for (const Delay& d : {Delay{"{}", 10, true}, Delay{R"({"delay":"10 s"})", 10, true},
                           Delay{R"({"delay":"2 min","watch":"Nobody"})", 10, false},
                           Delay{R"({"delay":"5 s","watch":"Nobody "})", 5, true},
                           Delay{R"({"delay":"30 s","watch":5})", 30, true},
                           Delay{R"({"delay":"1 min"})", 60, true}, Delay{R"({"delay":60})", 10, true}}) {
        RoomSettings s;
        ASSERT_TRUE(json_parse(d.settings, s.json));
        EXPECT_EQ(room_watch_delay(s), d.seconds) << d.settings;
        EXPECT_EQ(room_watching_allowed(s), d.watching) << d.settings;
    }
}

// The console's map pictures come as base64: padding, blanks and line breaks change nothing, and bits left
// over at the end are dropped.
TEST(RoomDocumentTexts, Base64GivesTheSameBytesWithOrWithoutPaddingAndBreaks) {
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A};
    for (const char* text :
         {"iVBORw0KGg==", "iVBORw0KGg", "iVBO Rw0K\nGg=", "\r\n i V B O R w 0 K G g = = \n"}) {
        EXPECT_EQ(decode_base64(text), png) << text;
    }
    EXPECT_EQ(decode_base64("QQ"), std::vector<uint8_t>{'A'});
    EXPECT_EQ(decode_base64("QUI"), (std::vector<uint8_t>{'A', 'B'}));
    EXPECT_EQ(decode_base64("Q"), std::vector<uint8_t>{});
    EXPECT_EQ(decode_base64(""), std::vector<uint8_t>{});
}

}  // namespace
