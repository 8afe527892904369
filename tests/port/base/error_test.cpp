/*
 * Checks the library's error reporting: one last-error word shared by the whole process, a second
 * word the platform keeps per thread, and the lookup that turns a code into text. Storing a code
 * sets both words, so another thread sees the first but not the second. The lookup returns 1 with
 * the text or 0 without it, and can report its own failure through those words.
 */
#include "port/base/port_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/last_error.h"

namespace {

TEST(KovelError, LastErrorIsOneWordForTheProcessAndAlsoSetsTheSystemsWord) {
    kovel_set_last_error(0x8510006C);
    EXPECT_EQ(kovel_get_last_error(), 0x8510006Cu);
    EXPECT_EQ(plat::system_last_error(), 0x8510006Cu);

    uint32_t    seen_by_other = 0;
    uint32_t    other_system  = 0;
    std::thread other([&] {
        seen_by_other = kovel_get_last_error();
        other_system  = plat::system_last_error();
        kovel_set_last_error(5);
    });
    // The join must come before the checks: the captured locals have no other synchronisation.
    other.join();
    EXPECT_EQ(seen_by_other, 0x8510006Cu);
    EXPECT_EQ(other_system, 0u) << "the system's word is per thread";
    EXPECT_EQ(kovel_get_last_error(), 5u);
    EXPECT_EQ(plat::system_last_error(), 0x8510006Cu);
}

TEST(KovelError, TextsOfLibraryDirectXAndSystemCodes) {
    struct Case {
        uint32_t    code;
        uint32_t    size;
        int         result;
        const char* text;
    };
    // The size counts the terminator: the first text is 31 characters plus CR and LF, so 34 bytes
    // hold it and 33 give 0 and an empty string.
    const Case cases[] = {
        {0x85100081, 34, 1, "Attempt to free a NULL pointer.\r\n"},
        {0x85100081, 33, 0, ""},
        {0x85100000, 64, 1, "ASSERTION!\r\n"},
        {0x85100065, 64, 1, "KOVEL_ERROR_BAD_ARGUMENT\r\n"},
        {0x85100075, 64, 1, "KOVEL_ERROR_REQUIRES_CODEC\r\n"},
        {0x85100085, 64, 1, "The requested game type is temporarily unavailable.\r\n"},
        {0x88760005, 64, 1, "DDERR_ALREADYINITIALIZED\r\n"},
        {0x887602A8, 64, 1, "DDERR_NOTPAGELOCKED\r\n"},
        {0x887800AA, 64, 1, "DSERR_UNINITIALIZED\r\n"},
        {2, 256, 1, "The file was not found.\r\n"},
        {0x85100082, 256, 0, ""},  // a gap in the library's table and no system text
        {0x12345678, 256, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " into " << std::dec << c.size);
        char buffer[256];
        // With this filler, an empty result can only come from the call itself writing a
        // terminator.
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(kovel_error_text(c.code, buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(KovelError, ATextThatDoesNotFitSetsOnlyTheSystemsWord) {
    char buffer[8];
    kovel_set_last_error(0x85100068);
    EXPECT_EQ(kovel_error_text(0x85100068, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(plat::system_last_error(), plat::kErrorInsufficientBuffer);
    EXPECT_EQ(kovel_get_last_error(), 0x85100068u) << "the failure being described stays";

    // A null buffer, unlike a short one, replaces the process's word, here with 87.
    EXPECT_EQ(kovel_error_text(2, nullptr, 8), 0);
    EXPECT_EQ(kovel_get_last_error(), 87u);
    EXPECT_EQ(kovel_error_text(2, buffer, 0), 0);
}

}  // namespace
