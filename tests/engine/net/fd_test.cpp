// The lobby's file transfer, driven message by message: this copy is one player, the test plays the others
// and checks every byte the transfer sends.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/map/mapload.h"
#include "engine/net/fd.h"
#include "engine/net/fd_user.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "platform/files.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/transfer_messages.h"

namespace {

using Bytes = std::vector<uint8_t>;
using transfer_messages::chunk_message;
using transfer_messages::offer_message;

// One message the transfer handed to its send callback, with the player it was addressed to, so a
// test can check both the bytes and who gets them.
struct Sent {
    Bytes message;
    int   player;
};
// Global because the send callback is a plain function without a user pointer. It grows in the
// order of sending; take() empties it, and SetUp and TearDown clear it so nothing leaks into the
// next test.
std::vector<Sent> sent;

// Handed to fd_init as the send function. It copies the bytes, so a record stays valid whatever
// the transfer does with its buffer afterwards.
void capture(const uint8_t* message, int length, int player) {
    sent.push_back({Bytes(message, message + length), player});
}

// Appends the value lowest byte first, as the messages carry their numbers: 1000 (0x3E8) becomes
// E8 03 00 00.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}
// The reverse of put32; four bytes must be present from `at` on. The top byte is widened to
// unsigned before its shift, since 0x80 or more shifted by 24 would not fit an int.
uint32_t get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Repeatable file contents: the same length and seed give the same bytes, so a test can compare a
// received file with what it offered. Each byte is taken from bits 16 to 23 of the state because
// the low bits of such a generator repeat after few steps.
Bytes pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = static_cast<uint8_t>(seed >> 16);
    }
    return b;
}

// Eight bytes: type, file id, source player, flags, then the count of bytes held. The source is
// the player who offered the file, which need not be the one who sends the message.
Bytes report_message(uint8_t id, uint8_t source, uint8_t flags, uint32_t held) {
    Bytes m = {kFdReport, id, source, flags};
    put32(m, held);
    return m;
}
// Seven bytes: like a report but without the flags byte. The count is the running total held, not
// the size of the last chunk.
Bytes ack_message(uint8_t id, uint8_t source, uint32_t held) {
    Bytes m = {kFdAck, id, source};
    put32(m, held);
    return m;
}

// Expects the message to be taken as the transfer's own, which holds for malformed and refused
// ones too. The assertion returns only from this helper: a failure marks the test as failed, but
// the test runs on.
void deliver(const Bytes& m, uint8_t sender) {
    ASSERT_TRUE(fd_receive(m.data(), static_cast<int>(m.size()), sender));
}

class FileTransfer : public ::testing::Test {
protected:
    // Saves the game's current map path and mission index, because a finished or found download
    // makes its file the current map. The download folder is not created here; only its path is
    // set.
    void SetUp() override {
        sent.clear();
        std::memcpy(kept_map_path, current_map_path, sizeof kept_map_path);
        kept_mission = current_mission_index;
        // The trailing slash is needed: write() appends the file name directly to this string.
        maps         = folder / "maps/";
        download     = folder / "maps/download";
        std::filesystem::create_directories(maps);
    }
    void TearDown() override {
        free_lobby_map_transfer();
        sent.clear();
        std::memcpy(current_map_path, kept_map_path, sizeof kept_map_path);
        current_mission_index = kept_mission;
    }
    // Starts the transfer as player `local`. The folder list ends with a null pointer, and the one
    // folder searched also contains the download folder.
    void start(uint8_t local, uint32_t largest = 512) {
        const char* folders[] = {maps.c_str(), nullptr};
        ASSERT_TRUE(fd_init(local, &capture, largest, download.c_str(), folders));
    }
    // Creates missing parent folders, so a name may contain subfolders. It uses EXPECT because an
    // ASSERT cannot return from a function that has a result.
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = maps + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(plat::write_file_atomic(path, bytes.data(), bytes.size()));
        return path;
    }
    // Takes the messages sent so far.
    std::vector<Sent> take() {
        // Swapping leaves `sent` empty, so each call yields just what was sent since the last one.
        std::vector<Sent> out;
        out.swap(sent);
        return out;
    }

    test_support::TestDataFolder data;  // the transfer logs into the data folder
    test_support::TempFolder     folder;
    std::string                  maps;
    std::string                  download;
    char                         kept_map_path[kMapPathRoom] = {};
    uint16_t                     kept_mission                = 0;
};

TEST_F(FileTransfer, TheHostServesAJoinerWithASmallWindowThenOneChunkPerAcknowledgement) {
    start(0, 512);  // a budget of 503 bytes: chunks stay at 128
    const Bytes file  = pattern(1000, 7);
    FdOffer*    offer = fd_offer_file(write("Ember Fields.kxm", file).c_str());
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->size, 1000u);
    EXPECT_EQ(offer->checksum, crc32_of_buffer(file.data(), file.size()));

    // Adding the host itself sends nothing through the callback: the single message checked below
    // is the offer to player 1.
    fd_add_player(offer, 0);  // the host receives its own offer and holds it whole
    fd_add_player(offer, 1);
    std::vector<Sent> out = take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].player, 1);
    EXPECT_EQ(out[0].message, offer_message(0, 1000, offer->checksum, "Ember Fields.kxm"));
    EXPECT_FALSE(fd_offer_complete(offer));

    // The joiner's report of 0 bytes held is what starts the sending. Eight chunks of 8 bytes go
    // out at once, 64 bytes before any acknowledgement.
    deliver(report_message(0, 0, kFdExists, 0), 1);
    out = take();
    ASSERT_EQ(out.size(), 8u);
    Bytes received;
    for (const Sent& s : out) {
        ASSERT_EQ(s.player, 1);
        ASSERT_EQ(s.message[0], kFdChunk);
        // A chunk has a 9-byte head: type, id, source, the position in bytes 3 to 6 and the data
        // count in bytes 7 and 8. The data follow.
        ASSERT_EQ(s.message.size(), 9u + 8u);
        // Each position equals the bytes gathered so far, so the chunks come in order without gap
        // or overlap.
        EXPECT_EQ(get32(s.message, 3), received.size());
        received.insert(received.end(), s.message.begin() + 9, s.message.end());
    }
    std::vector<size_t> later;
    // From here each acknowledgement brings one more chunk.
    while (received.size() < 1000) {
        // The first acknowledgement, for 64 bytes, covers all eight opening chunks at once. If the
        // transfer stalls, the size check below ends the loop.
        deliver(ack_message(0, 0, static_cast<uint32_t>(received.size())), 1);
        const std::vector<Sent> next = take();
        ASSERT_EQ(next.size(), 1u);
        later.push_back(next[0].message.size() - 9);
        received.insert(received.end(), next[0].message.begin() + 9, next[0].message.end());
    }
    EXPECT_EQ(received, file);
    ASSERT_FALSE(later.empty());
    for (size_t i = 0; i + 1 < later.size(); ++i) {
        EXPECT_EQ(later[i], 128u) << i;
    }
    // After the opening 64 bytes, 936 remain: seven chunks of 128 make 896, and the eighth carries
    // the last 40.
    EXPECT_EQ(later.back(), 1000u - 64u - 128u * (later.size() - 1));

    deliver(ack_message(0, 0, 1000), 1);  // the end: the host's own copy reports itself a holder again
    EXPECT_TRUE(take().empty());
    // Acknowledging the last byte is not enough. The offer completes only when the joiner reports
    // the whole file held, which a joiner does after its checksum has passed.
    EXPECT_FALSE(fd_offer_complete(offer));
    deliver(report_message(0, 0, kFdExists, 1000), 1);
    EXPECT_TRUE(fd_offer_complete(offer));

    // A hold bit (slot 64 too: an extended game's last slot) keeps the offer open.
    FdHoldBits hold;
    hold.set(64);
    fd_set_hold(offer, hold);
    EXPECT_FALSE(fd_offer_complete(offer));
    fd_clear_hold(offer, hold);
    EXPECT_TRUE(fd_offer_complete(offer));

    fd_withdraw(offer);
    out = take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, (Bytes{kFdWithdraw, 0}));
    EXPECT_EQ(fd_find_download(0, 0), nullptr);  // the host's own copy went with it
}

// Each chunk is answered with an acknowledgement; the last one also brings a report, whose count
// tells the source whether the file was accepted.
TEST_F(FileTransfer, AJoinerDownloadsChecksWritesAndRestartsOnAWrongChecksum) {
    start(1);
    const Bytes    file = pattern(300, 3);
    const uint32_t crc  = crc32_of_buffer(file.data(), file.size());

    // First the offer arrives with a checksum the data do not have: the whole file arrives, fails the check
    // and the download starts over from byte 0.
    for (const uint32_t offered : {crc ^ 1u, crc}) {
        SCOPED_TRACE(offered == crc ? "right checksum" : "wrong checksum");
        // Drops the download of the round before, so the same id and source can be offered afresh.
        fd_reset();
        start(1);
        deliver(offer_message(0, 300, offered, "Skor Pass.kxm"), 0);
        std::vector<Sent> out = take();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].player, 0);
        EXPECT_EQ(out[0].message, report_message(0, 0, kFdExists, 0));
        int percent = -1;
        EXPECT_TRUE(fd_progress(&percent));
        EXPECT_EQ(percent, 0);

        for (uint32_t at = 0; at < 300; at += 100) {
            deliver(chunk_message(0, 0, at, file, 100), 0);
            out = take();
            ASSERT_GE(out.size(), 1u);
            EXPECT_EQ(out[0].message, ack_message(0, 0, at + 100));
        }
        const FdDownload* d = fd_find_download(0, 0);
        ASSERT_NE(d, nullptr);
        // `out` still holds the answer to the last chunk: the acknowledgement of byte 300 and the
        // report that follows the check.
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(d->flags & kFdReceiving, 0);
        if (offered == crc) {
            EXPECT_EQ(out[1].message, report_message(0, 0, kFdExists, 300));
            Bytes written;
            ASSERT_TRUE(plat::read_file(download + "/Skor Pass.kxm", written));
            EXPECT_EQ(written, file);
            EXPECT_EQ(std::string(current_map_path), download + "/Skor Pass.kxm");
            EXPECT_TRUE(fd_progress(&percent));
            EXPECT_EQ(percent, 100);
        } else {
            // Held goes back to 0, so the source learns that the file is needed again from its
            // first byte.
            EXPECT_EQ(out[1].message, report_message(0, 0, kFdExists, 0));
            EXPECT_EQ(d->held, 0u);
            EXPECT_FALSE(plat::file_exists(download + "/Skor Pass.kxm"));
        }
    }
}

TEST_F(FileTransfer, AnIdenticalMapUnderASearchFolderIsTakenWithoutDownloading) {
    const Bytes       file  = pattern(500, 11);
    // The name differs in case and lies two folders down, so the search must ignore case and
    // descend. The path must come back as it is spelled on disk.
    const std::string found = write("deep/er/ASH RIDGE.KXM", file);
    write("other/Ash Ridge.kxm", pattern(500, 12));  // same name and size, other bytes: not it
    start(2);
    deliver(offer_message(4, 500, crc32_of_buffer(file.data(), file.size()), "Ash Ridge.kxm"), 0);
    const std::vector<Sent> out = take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, report_message(4, 0, kFdExists, 500));
    EXPECT_EQ(std::string(current_map_path), found);
    int percent = 0;
    EXPECT_TRUE(fd_progress(&percent));
    EXPECT_EQ(percent, 100);
}

TEST_F(FileTransfer, OffersAreRefusedForUnsafeOrUnusableNames) {
    // Every row is to be refused for its name or its size alone. Size 10 and checksum 1 are no
    // reason in themselves, as the accepted offer at the end uses the same two. The 28 letters
    // with ".kxm" make 32 characters, and the row without an end is built by hand to leave out the
    // name's NUL.
    const struct {
        const char* why;
        Bytes       message;
    } cases[] = {
        {"a folder above", offer_message(0, 10, 1, "../up.kxm")},
        {"two dots", offer_message(0, 10, 1, "a..kxm")},
        {"a slash", offer_message(0, 10, 1, "sub/x.kxm")},
        {"a backslash", offer_message(0, 10, 1, "sub\\x.kxm")},
        {"an absolute name", offer_message(0, 10, 1, "/tmp/x.kxm")},
        {"a device name", offer_message(0, 10, 1, "con.kxm")},
        {"not a map or replay", offer_message(0, 10, 1, "notes.txt")},
        {"a control character", offer_message(0, 10, 1, "a\tb.kxm")},
        {"32 characters", offer_message(0, 10, 1, std::string(28, 'n') + ".kxm")},
        {"no end", Bytes{kFdOffer, 0, 10, 0, 0, 0, 1, 0, 0, 0, 'a', '.', 'k', 'x', 'm'}},
        {"size 0", offer_message(0, 0, 1, "zero.kxm")},
        {"above the cap", offer_message(0, kFdMaxFileSize + 1, 1, "big.kxm")},
        {"4 GB", offer_message(0, 0xFFFFFFFF, 1, "huge.rep")},
    };
    start(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A refused offer is still taken as a transfer message, but it gets no answer and leaves
        // no download behind.
        deliver(c.message, 0);
        EXPECT_TRUE(take().empty());
        EXPECT_EQ(fd_download_count(), 0);
    }
    deliver(offer_message(0, 10, 1, "fine.REP"), 0);  // the case of the extension does not matter
    EXPECT_EQ(fd_download_count(), 1);
}

TEST_F(FileTransfer, MalformedAndOutOfOrderMessagesChangeNothing) {
    start(1);
    const Bytes file = pattern(64, 5);
    deliver(offer_message(0, 64, crc32_of_buffer(file.data(), file.size()), "Dune Gate.kxx"), 0);
    take();
    // These get no answer at all. In the chunk that is shorter than its count, the head promises 8
    // bytes and only 2 follow.
    const struct {
        const char* why;
        Bytes       message;
    } ignored[] = {
        {"unknown type", Bytes{9, 0, 0}},
        {"short report", Bytes{kFdReport, 0, 0, 1}},
        {"long withdrawal", Bytes{kFdWithdraw, 0, 0}},
        {"chunk shorter than its count", Bytes{kFdChunk, 0, 0, 0, 0, 0, 0, 8, 0, 1, 2}},
        {"chunk head cut", Bytes{kFdChunk, 0, 0, 0}},
        {"short send request", Bytes{kFdSendTo, 0, 2}},
        {"chunk of another file", chunk_message(3, 0, 0, file, 8)},
        {"chunk of another source", chunk_message(0, 2, 0, file, 8)},
        {"acknowledgement of nothing sent", ack_message(0, 0, 8)},
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.why);
        deliver(c.message, 0);
        EXPECT_TRUE(take().empty());
        ASSERT_NE(fd_find_download(0, 0), nullptr);
        EXPECT_EQ(fd_find_download(0, 0)->held, 0u);
    }
    // An empty message is the one case here that is not taken as the transfer's own.
    EXPECT_FALSE(fd_receive(nullptr, 0, 0));

    // A chunk that skips ahead, or runs past the end, is refused with a report of where this copy stands.
    const Bytes longer = pattern(128, 6);
    // With 8 bytes held, position 16 leaves a gap, and 60 bytes from position 8 would end at 68 in
    // a file of 64.
    const struct {
        const char* why;
        Bytes       message;
    } refused[] = {{"ahead", chunk_message(0, 0, 16, file, 8)},
                   {"past the end", chunk_message(0, 0, 8, longer, 60)}};
    deliver(chunk_message(0, 0, 0, file, 8), 2);  // another player serving us: fine
    take();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.why);
        deliver(c.message, 2);
        const std::vector<Sent> out = take();
        // The refusal goes to player 2, who sent the chunk, and the report to player 0, who
        // offered the file. The 8 bytes already held are kept.
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].player, 2);
        EXPECT_EQ(out[0].message, (Bytes{kFdRefuse, 0, 0}));
        EXPECT_EQ(out[1].player, 0);
        EXPECT_EQ(out[1].message, report_message(0, 0, kFdExists | kFdReceiving, 8));
    }
    // A position near 4 GB does not wrap around the end check.
    Bytes wrap = chunk_message(0, 0, 8, file, 8);
    // Sets the position to 0xFFFFFFFC. Adding the 8 data bytes in 32 bits would give 4, which
    // looks like an end inside the file.
    wrap[3] = 0xFC, wrap[4] = 0xFF, wrap[5] = 0xFF, wrap[6] = 0xFF;
    deliver(wrap, 2);
    EXPECT_EQ(fd_find_download(0, 0)->held, 8u);
}

TEST_F(FileTransfer, APlayerLeavingMidTransferStopsWhatItTookPart) {
    start(1);
    const Bytes    file = pattern(200, 9);
    const uint32_t crc  = crc32_of_buffer(file.data(), file.size());
    // A file held whole (found on disk) that this copy serves to player 3, and one it receives from 2.
    write("Held.kxm", file);
    deliver(offer_message(0, 200, crc, "Held.kxm"), 0);
    // The altered checksum matches no file on disk, so this one has to be received.
    deliver(offer_message(1, 200, crc ^ 5, "Coming.kxm"), 0);
    take();
    // The source asks this copy to serve file 0 to player 3; the message ends in a 32-bit number,
    // here 0.
    Bytes ask = {kFdSendTo, 0, 3};
    put32(ask, 0);
    deliver(ask, 0);
    // Serving for the source opens with the same eight chunks as the host's own sending.
    EXPECT_EQ(take().size(), 8u);
    deliver(chunk_message(1, 0, 0, file, 50), 2);
    take();
    ASSERT_EQ(fd_find_download(0, 0)->flags, kFdExists | kFdSending);
    ASSERT_EQ(fd_find_download(1, 0)->flags, kFdExists | kFdReceiving);

    // Only the sending to player 3 ends. The file stays whole, and the source is told again that
    // this copy holds all 200 bytes.
    fd_player_left(3);
    std::vector<Sent> out = take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, report_message(0, 0, kFdExists, 200));
    fd_player_left(2);
    out = take();
    ASSERT_EQ(out.size(), 1u);
    // The receiving flag is gone, but the 50 bytes that came from player 2 still count as held.
    EXPECT_EQ(out[0].message, report_message(1, 0, kFdExists, 50));

    fd_player_left(0);  // the source itself: its files go
    // Both files were offered by player 0, so both downloads go, and nobody is sent a report.
    EXPECT_EQ(fd_download_count(), 0);
    EXPECT_TRUE(take().empty());
}

TEST_F(FileTransfer, AFailedWriteMarksTheDownloadFailedAndKeepsTheFileThere) {
    start(1);
    const Bytes kept = pattern(40, 1);
    std::filesystem::create_directories(download);
    ASSERT_TRUE(plat::write_file_atomic(download + "/Kept.kxm", kept.data(), kept.size()));
    // The temporary name is taken by a folder, so the new file cannot be written.
    std::filesystem::create_directories(download + "/Kept.kxm.new");
    // The same name and size as the file already there but other bytes, so the search cannot take
    // that file and the download must be written.
    const Bytes file = pattern(40, 2);
    deliver(offer_message(0, 40, crc32_of_buffer(file.data(), file.size()), "Kept.kxm"), 0);
    deliver(chunk_message(0, 0, 0, file, 40), 0);
    int percent = 0;
    EXPECT_FALSE(fd_progress(&percent));
    EXPECT_NE(fd_find_download(0, 0)->flags & kFdFailed, 0);
    Bytes still;
    ASSERT_TRUE(plat::read_file(download + "/Kept.kxm", still));
    // The old file is untouched because the new data go under the temporary name first and never
    // reach the final one.
    EXPECT_EQ(still, kept);
}

TEST_F(FileTransfer, OnlyReadableMapsAndReplaysWithShortNamesAreOffered) {
    start(0);
    const std::string good = write("Gap.rep", pattern(10, 1));
    const struct {
        const char* why;
        std::string path;
    } cases[] = {
        {"32 characters", write(std::string(28, 'm') + ".kxm", pattern(10, 1))},
        {"not transferable", write("Gap.txt", pattern(10, 1))},
        {"empty", write("Empty.kxm", {})},
        {"missing", maps + "Nowhere.kxm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(fd_offer_file(c.path.c_str()), nullptr);
    }
    // Offering one file repeatedly gives a new id each time, 0 to 255, as an id is one byte. The
    // first being 0 shows that the refused offers above used none up.
    for (int id = 0; id < 256; ++id) {
        const FdOffer* offer = fd_offer_file(good.c_str());
        ASSERT_NE(offer, nullptr) << id;
        EXPECT_EQ(offer->file_id, id);
    }
    EXPECT_EQ(fd_offer_file(good.c_str()), nullptr);  // every id is given
}

}  // namespace
