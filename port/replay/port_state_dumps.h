// Comparing two state dumps (dump_state_words): where two copies of a game first part.
//
// The state hash says which domains differ; a dump of each copy on the same frame says where. The first
// differing word of the first differing domain is looked up in that dump's index, which names the walk's
// table and record whose words hold it.
#pragma once

#include <cstdint>
#include <string>

struct StateDumpDifference {
    bool        read    = false;  // both dumps and their indexes were read; else `error` says why
    bool        differs = false;
    int32_t     domain  = -1;
    uint32_t    table   = 0;  // the walk's table (StateWalkTable), 0 before the first mark
    uint32_t    slot    = 0;
    uint64_t    word    = 0;  // the first differing word of the domain
    std::string error;
    std::string text;  // "units: unit 37 (word 1,234)", "the dumps agree" or the error
};

// compare_state_dumps: the dumps written by dump_state_words(a) and dump_state_words(b). A domain one
// dump holds more words of differs at the first word the other lacks. Broken files (a length that is no
// whole number of words or marks) are an error, never a difference.
StateDumpDifference compare_state_dumps(const std::string& a, const std::string& b);
