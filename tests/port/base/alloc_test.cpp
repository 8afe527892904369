#include "port/base/port_alloc.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "port/base/port_error.h"

namespace {

bool all_zero(const void* block, size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(Alloc, BlocksCarryAValidHeaderAndAreZeroFilled) {
    for (uint32_t size : {0u, 1u, 15u, 16u, 17u, 4096u, 100000u}) {
        SCOPED_TRACE(size);
        void* block = kovel_alloc(size, "alloc_test.cpp", __LINE__, 0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        const KovelBlockHeader* header = kovel_block_header(block);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(reinterpret_cast<const char*>(header) + 32, block);
        EXPECT_EQ(std::memcmp(&header->magic, "HMEM", 4), 0);
        EXPECT_EQ(header->check, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)) ^ 0x4D454D48u);
        EXPECT_EQ(header->size, size);
        EXPECT_EQ(kovel_block_size(block), size);
        EXPECT_TRUE(all_zero(block, size));
        std::memset(block, 0xAB, size);
        EXPECT_EQ(kovel_free(block, "alloc_test.cpp", __LINE__, 0), 1);
    }
}

TEST(Alloc, FreeingNullOrAForeignPointerFreesNothing) {
    kovel_set_last_error(0);
    EXPECT_EQ(kovel_free(nullptr, "t", 1, 0), 0);
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_FREE_NULL);
    EXPECT_EQ(kovel_block_size(nullptr), 0u);

    // Another heap's block, a stack buffer and an odd address inside one of our own blocks.
    void* foreign = std::malloc(64);
    ASSERT_NE(foreign, nullptr);
    std::memset(foreign, 0x5A, 64);
    alignas(16) unsigned char on_stack[64] = {};
    char*                     ours         = static_cast<char*>(kovel_alloc(64, "t", 1, 0));
    for (void* pointer : {foreign, static_cast<void*>(on_stack + 32), static_cast<void*>(ours + 3)}) {
        kovel_set_last_error(0);
        EXPECT_EQ(kovel_free(pointer, "t", 1, 0), 0);
        EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_INVALID_BLOCK);
        EXPECT_EQ(kovel_block_size(pointer), 0u);
        EXPECT_EQ(kovel_block_header(pointer), nullptr);
        EXPECT_EQ(kovel_realloc(pointer, 128, "t", 1, 0), nullptr);
    }
    // Nothing was touched: the foreign block is still whole and still the other heap's to free.
    EXPECT_EQ(static_cast<unsigned char*>(foreign)[0], 0x5A);
    EXPECT_EQ(static_cast<unsigned char*>(foreign)[63], 0x5A);
    std::free(foreign);
    EXPECT_EQ(kovel_free(ours, "t", 1, 0), 1);
}

// The header in front of a block at a page's start would lie on the page before, which may not be mapped;
// no block is ever placed so, and a pointer there is foreign even with a well-formed header in front of it.
TEST(Alloc, NoBlockStartsInAPagesFirstBytes) {
    std::vector<void*> classic;
    std::vector<char*> made_by_new;
    for (uint32_t k = 0; k < 3000; ++k) {
        uint32_t size = (k * 4112u) % 9000u;
        classic.push_back(kovel_alloc(size, "t", 1, 0));
        made_by_new.push_back(new char[k % 7 == 0 ? 4096 - 32 + k % 3 * 16 : size]);
    }
    int starts = 0;
    for (size_t i = 0; i < classic.size(); ++i) {
        for (const void* block :
             {static_cast<const void*>(classic[i]), static_cast<const void*>(made_by_new[i])}) {
            starts += (reinterpret_cast<uintptr_t>(block) & 4095) < 32;
            EXPECT_NE(kovel_block_header(block), nullptr);
        }
    }
    EXPECT_EQ(starts, 0);
    for (size_t i = 0; i < classic.size(); ++i) {
        EXPECT_EQ(kovel_free(classic[i], "t", 1, 0), 1);
        delete[] made_by_new[i];
    }
}

TEST(Alloc, PointerInAPagesFirstBytesIsForeignWithoutReadingThePageBefore) {
    const size_t page  = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    auto*        pages = static_cast<char*>(
        ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    auto forge_header = [](char* block) {
        KovelBlockHeader h{};
        h.magic = KOVEL_BLOCK_MAGIC;
        h.check = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)) ^ KOVEL_BLOCK_MAGIC;
        h.size  = 16;
        std::memcpy(block - 32, &h, sizeof h);
    };
    // Further into the page the same forgery passes the header checks: the place alone refuses it below.
    char* inside = pages + page + 64;
    forge_header(inside);
    EXPECT_NE(kovel_block_header(inside), nullptr);
    char* straddling = pages + page + 16;
    forge_header(straddling);
    EXPECT_EQ(kovel_block_header(straddling), nullptr);
    kovel_set_last_error(0);
    EXPECT_EQ(kovel_free(straddling, "t", 1, 0), 0);
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_INVALID_BLOCK);
    // With nothing mapped in front of it the probe must not touch the missing page.
    ASSERT_EQ(::munmap(pages, page), 0);
    for (char* pointer : {pages + page, pages + page + 16}) {
        kovel_set_last_error(0);
        EXPECT_EQ(kovel_free(pointer, "t", 1, 0), 0);
        EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_INVALID_BLOCK);
        EXPECT_EQ(kovel_block_size(pointer), 0u);
        EXPECT_EQ(kovel_realloc(pointer, 64, "t", 1, 0), nullptr);
    }
    ::munmap(pages + page, page);
}

// Only the classic call promises zeroes; it keeps that promise on memory that was used before.
TEST(Alloc, ClassicBlocksAreZeroEvenWhereAnotherBlockWrote) {
    for (uint32_t size : {24u, 200u, 5000u}) {
        SCOPED_TRACE(size);
        for (int round = 0; round < 4; ++round) {
            auto* used = new unsigned char[size];
            std::memset(used, 0xA5, size);
            delete[] used;
            void* block = kovel_alloc(size, "t", 1, 0);
            EXPECT_TRUE(all_zero(block, size));
            std::memset(block, 0x5A, size);
            EXPECT_EQ(kovel_free(block, "t", 1, 0), 1);
        }
    }
}

// Blocks made in a batch share chunks, but each still behaves as a block of its own: placed, sized, zeroed,
// resized and freed alone, on any thread, after its batch has ended, its chunk living as long as any of them.
TEST(Alloc, BatchBlocksBehaveAsBlocksOfTheirOwn) {
    std::vector<unsigned char*> blocks;
    std::vector<uint32_t>       sizes;
    kovel_batch_begin();
    for (uint32_t k = 0; k < 3000; ++k) {
        uint32_t size = (k * 977u) % 5200u;  // some above the batch's limit, which come from the heap
        if (k == 1500) {
            kovel_batch_begin();  // nested: the batch goes on until the outer end
        }
        if (k == 1600) {
            kovel_batch_end();
        }
        blocks.push_back(new unsigned char[size]);
        sizes.push_back(size);
    }
    // A classic block is zero even where a batch block lay before it.
    auto* used = new unsigned char[100];
    std::memset(used, 0xA5, 100);
    delete[] used;
    void* classic = kovel_alloc(100, "t", 1, 0);
    EXPECT_TRUE(all_zero(classic, 100));
    kovel_batch_end();

    int misplaced = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        misplaced += (reinterpret_cast<uintptr_t>(blocks[i]) & 4095) < 32 ||
                     (reinterpret_cast<uintptr_t>(blocks[i]) & 15) != 0;
        ASSERT_EQ(kovel_block_size(blocks[i]), sizes[i]) << i;
        std::memset(blocks[i], static_cast<int>(i & 0xFF), sizes[i]);
    }
    EXPECT_EQ(misplaced, 0);

    // A second free is refused while the chunk lives on through its neighbours (block 12 has 1,324 bytes,
    // within the batch's limit).
    unsigned char* twice = blocks[12];
    EXPECT_EQ(kovel_free(twice, "t", 1, 0), 1);
    kovel_set_last_error(0);
    EXPECT_EQ(kovel_free(twice, "t", 1, 0), 0);
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_BLOCK_NOT_ALLOCATED);
    blocks[12] = nullptr;

    // Grown, a block moves with its bytes; shrunk, it stays.
    auto* grown = static_cast<unsigned char*>(kovel_realloc(blocks[20], 9000, "t", 1, 0));
    ASSERT_NE(grown, nullptr);
    for (uint32_t b = 0; b < sizes[20]; ++b) {
        ASSERT_EQ(grown[b], 20) << b;
    }
    EXPECT_TRUE(all_zero(grown + sizes[20], 9000 - sizes[20]));
    blocks[20] = grown;
    sizes[20]  = 9000;
    std::memset(grown, 20, 9000);
    EXPECT_EQ(kovel_realloc(blocks[30], 3, "t", 1, 0), blocks[30]);
    sizes[30] = 3;

    // Every other block is freed on another thread; the rest keep their bytes.
    std::thread other([&] {
        for (size_t i = 1; i < blocks.size(); i += 2) {
            EXPECT_EQ(kovel_free(blocks[i], "t", 1, 0), 1) << i;
            blocks[i] = nullptr;
        }
    });
    other.join();
    for (size_t i = 0; i < blocks.size(); i += 2) {
        if (blocks[i] == nullptr) {
            continue;
        }
        for (uint32_t b = 0; b < sizes[i]; ++b) {
            ASSERT_EQ(blocks[i][b], static_cast<unsigned char>(i & 0xFF)) << i << " byte " << b;
        }
        EXPECT_EQ(kovel_free(blocks[i], "t", 1, 0), 1);
    }
    EXPECT_EQ(kovel_free(classic, "t", 1, 0), 1);
}

TEST(Alloc, HeaderChecksCatchADoubleFreeAndAnOverwrittenHeader) {
    void* block = kovel_alloc(48, "t", 1, 0);
    ASSERT_EQ(kovel_free(block, "t", 1, 0), 1);
    kovel_set_last_error(0);
    EXPECT_EQ(kovel_free(block, "t", 1, 0), 0);
    // The freed block's header is marked dead, unless the heap has since written its own links over it.
    uint32_t error = kovel_get_last_error();
    EXPECT_TRUE(error == KOVEL_ERROR_BLOCK_NOT_ALLOCATED || error == KOVEL_ERROR_INVALID_BLOCK)
        << std::hex << error;

    // An overrun from the block in front lands on the magic word first.
    auto*         victim = static_cast<unsigned char*>(kovel_alloc(16, "t", 1, 0));
    unsigned char saved[4];
    std::memcpy(saved, victim - 32, 4);
    std::memset(victim - 32, 0xEE, 4);
    kovel_set_last_error(0);
    EXPECT_EQ(kovel_free(victim, "t", 1, 0), 0);
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_BLOCK_CORRUPT);
    EXPECT_EQ(kovel_block_size(victim), 0u);
    std::memcpy(victim - 32, saved, 4);
    EXPECT_EQ(kovel_free(victim, "t", 1, 0), 1);
}

TEST(Alloc, ReallocShrinksInPlaceAndMovesToGrow) {
    // Null allocates.
    auto* block = static_cast<unsigned char*>(kovel_realloc(nullptr, 32, "t", 1, 0));
    ASSERT_NE(kovel_block_header(block), nullptr);
    EXPECT_TRUE(all_zero(block, 32));
    for (int i = 0; i < 32; ++i) {
        block[i] = static_cast<unsigned char>(i + 1);
    }

    // Smaller: same place, same leading bytes, new size.
    EXPECT_EQ(kovel_realloc(block, 20, "t", 1, 0), block);
    EXPECT_EQ(kovel_block_size(block), 20u);
    EXPECT_EQ(block[19], 20);

    // Larger, but not allowed to move: nothing changes.
    EXPECT_EQ(kovel_realloc(block, 4000, "t", 1, KOVEL_REALLOC_NO_MOVE), nullptr);
    EXPECT_EQ(kovel_block_size(block), 20u);
    EXPECT_EQ(block[0], 1);

    // Larger: the old size's bytes come along and the rest is zero.
    auto* grown = static_cast<unsigned char*>(kovel_realloc(block, 4000, "t", 1, 0));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(kovel_block_size(grown), 4000u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(grown[i], i + 1);
    }
    EXPECT_TRUE(all_zero(grown + 20, 4000 - 20));
    EXPECT_EQ(kovel_free(grown, "t", 1, 0), 1);
}

// What the block events told, of the blocks of one tag; filled inside allocations, so fixed storage.
struct ToldBlock {
    char     what     = 0;  // 'p' placed, 'w' withdrawn
    void*    block    = nullptr;
    uint64_t size     = 0;
    bool     in_place = false;
};
constexpr const char*     kToldTag = "alloc_test.cpp told";
std::array<ToldBlock, 16> told_blocks;
std::atomic<size_t>       told_count{0};
std::atomic<void*>        told_watch{nullptr};  // a block being withdrawn of the tag's blocks

void note_told(const ToldBlock& told) {
    const size_t at = told_count.fetch_add(1);
    if (at < told_blocks.size()) {
        told_blocks[at] = told;
    }
}

TEST(Alloc, EveryBlockMadeResizedMovedOrFreedIsTold) {
    // The probe's place is free while no probe runs; the test stands in there and puts it back.
    const auto placed_was    = kovel_block_placed.listener_at(KovelBlockPlacedPlace::probe);
    void*      placed_ctx    = kovel_block_placed.context_at(KovelBlockPlacedPlace::probe);
    const auto withdrawn_was = kovel_block_withdrawn.listener_at(KovelBlockWithdrawnPlace::probe);
    void*      withdrawn_ctx = kovel_block_withdrawn.context_at(KovelBlockWithdrawnPlace::probe);
    told_count               = 0;
    kovel_block_placed.listen(KovelBlockPlacedPlace::probe, [](const KovelBlockPlaced& placed, void*) {
        if (placed.tag == kToldTag) {
            note_told({'p', placed.block, placed.size, placed.in_place});
        }
    });
    kovel_block_withdrawn.listen(KovelBlockWithdrawnPlace::probe,
                                 [](const KovelBlockWithdrawn& withdrawn, void*) {
                                     if (withdrawn.block == told_watch.load()) {
                                         note_told({'w', withdrawn.block, 0, withdrawn.in_place});
                                     }
                                 });

    void* block = kovel_alloc(64, kToldTag, 1, 0);
    told_watch  = block;
    ASSERT_EQ(kovel_realloc(block, 40, kToldTag, 2, 0), block);
    void* moved = kovel_realloc(block, 5000, kToldTag, 3, 0);
    ASSERT_NE(moved, nullptr);
    told_watch = moved;
    EXPECT_EQ(kovel_free(moved, kToldTag, 4, 0), 1);
    told_watch = nullptr;

    kovel_block_placed.listen(KovelBlockPlacedPlace::probe, placed_was, placed_ctx);
    kovel_block_withdrawn.listen(KovelBlockWithdrawnPlace::probe, withdrawn_was, withdrawn_ctx);

    struct Case {
        char     what;
        void*    block;
        uint64_t size;
        bool     in_place;
    };
    const Case expected[] = {
        {'p', block, 64, false},    // made
        {'w', block, 0, true},      // about to shrink where it stands
        {'p', block, 40, true},     // shrunk
        {'w', block, 0, false},     // about to move
        {'p', moved, 5000, false},  // moved
        {'w', moved, 0, false},     // freed
    };
    ASSERT_EQ(told_count.load(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(told_blocks[i].what, expected[i].what);
        EXPECT_EQ(told_blocks[i].block, expected[i].block);
        EXPECT_EQ(told_blocks[i].size, expected[i].size);
        EXPECT_EQ(told_blocks[i].in_place, expected[i].in_place);
    }
}

TEST(Alloc, NewAndDeleteGoThroughTheAllocator) {
    auto* numbers = new int[5];
    EXPECT_EQ(kovel_block_size(numbers), 5 * sizeof(int));
    delete[] numbers;

    std::vector<double> values(300, 1.5);
    EXPECT_EQ(kovel_block_size(values.data()), 300 * sizeof(double));

    auto text = std::make_unique<std::string>(100, 'x');
    EXPECT_NE(kovel_block_header(text.get()), nullptr);
    EXPECT_NE(kovel_block_header(text->data()), nullptr);

    // Beyond 16 bytes of alignment the block comes from the system heap, aligned as asked.
    struct alignas(64) Wide {
        char bytes[64];
    };
    auto* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    delete wide;
}

TEST(Alloc, GuardHeapSwitchReadsOnlyAShortValueStartingWithOne) {
    struct Case {
        const char* value;
        bool        on;
    };
    const Case cases[] = {
        {nullptr, false}, {"", false},       {"0", false},        {"1", true},  {"10", true},
        {"1x", true},     {"1234567", true}, {"12345678", false}, {"2", false}, {" 1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kovel_guard_heap_requested(c.value), c.on) << (c.value ? c.value : "(unset)");
    }
}

TEST(Alloc, MemoryRoutines) {
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    kovel_mem_copy(bytes + 2, bytes, 4);  // overlapping
    const unsigned char shifted[8] = {1, 2, 1, 2, 3, 4, 7, 8};
    EXPECT_EQ(std::memcmp(bytes, shifted, 8), 0);

    kovel_mem_fill(bytes, 3, 0x7F);  // the count comes before the value
    EXPECT_EQ(bytes[2], 0x7F);
    EXPECT_EQ(bytes[3], 2);
    kovel_mem_zero(bytes + 6, 2);
    EXPECT_EQ(bytes[7], 0);

    const unsigned char low[2] = {1, 0x10}, high[2] = {1, 0xF0};
    EXPECT_EQ(kovel_mem_compare(low, high, 2), -1);
    EXPECT_EQ(kovel_mem_compare(high, low, 2), 1);
    EXPECT_EQ(kovel_mem_compare(low, high, 1), 0);

    kovel_set_last_error(0);
    kovel_mem_copy(nullptr, bytes, 4);
    EXPECT_EQ(kovel_get_last_error(), 87u);
    kovel_set_last_error(0);
    kovel_mem_fill(nullptr, 4, 1);
    EXPECT_EQ(kovel_get_last_error(), 87u);
    EXPECT_EQ(kovel_mem_compare(nullptr, low, 2), 0);
}

// --- faults that end the process -------------------------------------------------------------------------
// These run in a fresh copy of the test program ("threadsafe" death tests re-execute it), so that the guard
// heap switch, read on the first allocation, is read again with the variable set.

class AllocDeath : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A fault ends the copy by the signal, or, under the address sanitizer, by its report and a failure code.
bool ended_by_fault(int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) ||
           (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

void say(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

TEST_F(AllocDeath, GuardHeapTrapsAWriteJustPastABlock) {
    ::setenv("VANTRELL_GUARD_HEAP", "1", 1);
    EXPECT_EXIT(
        {
            if (!kovel_guard_heap_on()) {
                say("guard heap off");
                ::_exit(0);
            }
            auto* block = static_cast<volatile char*>(kovel_alloc(32, "t", 1, 0));
            if (kovel_block_header(const_cast<char*>(block))->guard_marker != KOVEL_GUARD_MARKER) {
                ::_exit(0);
            }
            // A guarded block still shrinks, grows and frees as any other.
            void* other = kovel_realloc(kovel_alloc(100, "t", 1, 0), 50, "t", 1, 0);
            other       = kovel_realloc(other, 5000, "t", 1, 0);
            if (kovel_free(other, "t", 1, 0) != 1) {
                ::_exit(0);
            }
            block[31] = 1;
            say("inside the block is fine;");
            block[32] = 1;
            say("past the block did not fault");
            ::_exit(0);
        },
        ended_by_fault, "inside the block is fine;");
    ::unsetenv("VANTRELL_GUARD_HEAP");
}

// Sizes whose block would start a page sit a little further from the guard page instead.
TEST_F(AllocDeath, GuardedBlocksNeverStartAPage) {
    ::setenv("VANTRELL_GUARD_HEAP", "1", 1);
    EXPECT_EXIT(
        {
            for (uint32_t size : {4064u, 4080u, 4096u, 8176u, 8192u, 100u}) {
                auto*                   block  = static_cast<char*>(kovel_alloc(size, "t", 1, 0));
                const KovelBlockHeader* header = kovel_block_header(block);
                if (!kovel_guard_heap_on() || header == nullptr ||
                    header->guard_marker != KOVEL_GUARD_MARKER ||
                    (reinterpret_cast<uintptr_t>(block) & 4095) < 32 || !all_zero(block, size)) {
                    say("a guarded block starts a page");
                    ::_exit(1);
                }
                block[size - 1] = 1;
                if (kovel_free(block, "t", 1, 0) != 1) {
                    say("a guarded block does not free");
                    ::_exit(1);
                }
            }
            say("all placed");
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "all placed");
    ::unsetenv("VANTRELL_GUARD_HEAP");
}

TEST_F(AllocDeath, GuardHeapTrapsUseAndFreeOfAFreedBlock) {
    ::setenv("VANTRELL_GUARD_HEAP", "1", 1);
    EXPECT_EXIT(
        {
            auto* block = static_cast<volatile char*>(kovel_alloc(64, "t", 1, 0));
            kovel_free(const_cast<char*>(block), "t", 1, 0);
            say("freed;");
            char c = block[0];
            (void)c;
            say("read after free did not fault");
            ::_exit(0);
        },
        ended_by_fault, "freed;");
    EXPECT_EXIT(
        {
            void* block = kovel_alloc(64, "t", 1, 0);
            kovel_free(block, "t", 1, 0);
            say("freed once;");
            kovel_free(block, "t", 1, 0);
            say("second free did not fault");
            ::_exit(0);
        },
        ended_by_fault, "freed once;");
    ::unsetenv("VANTRELL_GUARD_HEAP");
}

TEST_F(AllocDeath, ExhaustionShowsOutOfMemoryAndExitsWithOne) {
    EXPECT_EXIT(
        {
            // No display: the box must not wait for a click in a test.
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            kovel_alloc(0x80000000u, "t", 1, 0);
        },
        ::testing::ExitedWithCode(1), "Vantrell: Out of memory\\.");
}

}  // namespace
