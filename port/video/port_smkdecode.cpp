// The Smacker file format: bits, Huffman trees, the palette chunk, DPCM sound and the 4 × 4 block picture.
#include <algorithm>
#include <cstring>

#include "port/video/port_smacker.h"
#include "port/video/port_smkmovie.h"

// Reads a Smacker stream bit by bit and turns it into palette entries, sound bytes and picture
// blocks. The same recursive builder makes the byte trees for sound and the 16-bit word trees for
// the picture, whose leaves are themselves coded with two byte trees. A word tree carries a cache
// of its three latest values in its escape leaves, so decoding changes the tree and the order of
// reads matters. smacker_decode_frame clears those caches, then draws block runs over whatever the
// target already holds. Reading past the end yields zero bits and sets overrun, which the sound
// path checks.
uint32_t SmackerBits::bit() {
    if (position >= size) {
        overrun = true;
        return 0;
    }
    // Bits come lowest first within a byte: 0x05 gives 1, 0, 1 and then zeros. Position and size
    // both count bits, not bytes.
    const uint32_t b = (data[position >> 3] >> (position & 7)) & 1u;
    ++position;
    return b;
}

uint32_t SmackerBits::bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        // The first bit read becomes the lowest bit of the result, so reading 1, 0, 1 with a count
        // of 3 gives 5.
        value |= bit() << i;
    }
    return value;
}

namespace {

// A crafted file may describe a tree as deep as 32 levels on every branch; the leaf caps stop the node
// array long before that, and the recursion is at most 33 calls deep.
constexpr int kMaxTreeDepth = 32;

// Appends a node and returns its index. Growth can move the whole array, so callers keep indices
// and not pointers across a call.
int32_t add_node(SmackerTree& tree) {
    if (tree.nodes.size() == tree.nodes.capacity()) {
        tree.nodes.reserve(std::max<size_t>(64, tree.nodes.capacity() * 2));
    }
    tree.nodes.emplace_back();
    return static_cast<int32_t>(tree.nodes.size() - 1);
}

// One node and its subtrees: a 1 bit (above the depth limit) is an inner node followed by its left and right
// subtrees, anything else a leaf whose payload `leaf` reads. False once the tree has more than `cap` leaves.
template <typename Leaf>
bool build_node(SmackerTree& tree, SmackerBits& bits, int depth, uint32_t cap, Leaf&& leaf) {
    const int32_t index = add_node(tree);
    // The bit is consumed before the depth is tested, so at the depth limit a 1 bit is still used
    // up and a leaf follows.
    if (bits.bit() != 0 && depth < kMaxTreeDepth) {
        // The next node added is the root of the left subtree, so the present size is its index.
        // The same trick gives the right root once the left subtree is complete.
        const int32_t left = static_cast<int32_t>(tree.nodes.size());
        if (!build_node(tree, bits, depth + 1, cap, leaf)) {
            return false;
        }
        const int32_t right = static_cast<int32_t>(tree.nodes.size());
        if (!build_node(tree, bits, depth + 1, cap, leaf)) {
            return false;
        }
        tree.nodes[index].left  = left;
        tree.nodes[index].right = right;
        return true;
    }
    // The leaf is counted before its payload is read. On failure the tree stays half built, with
    // inner nodes that have no links yet, so callers must give it up.
    if (++tree.leaves > cap) {
        return false;
    }
    leaf(index);
    return true;
}

// Follows one bit per level down to a leaf, which is known by its negative left link. A tree of a
// single leaf uses no bits. Children always have higher indices than their parent, so the walk
// ends even when the reader is exhausted and gives only zeros.
const SmackerNode* walk(const SmackerTree& tree, SmackerBits& bits) {
    if (tree.nodes.empty()) {
        return nullptr;
    }
    const SmackerNode* node = &tree.nodes[0];
    while (node->left >= 0) {
        node = &tree.nodes[static_cast<size_t>(bits.bit() != 0 ? node->right : node->left)];
    }
    return node;
}

// What is needed to read the leaves of one word tree: a byte tree for each half of the value and
// the three values that mark escape leaves. A byte tree that the stream leaves out stays empty and
// decodes to 0 without using bits.
struct WordTreeInput {
    SmackerTree low;
    SmackerTree high;
    uint32_t    escape_values[3] = {};
};

// Builds the word tree, reading each leaf as a low and then a high byte code from the same stream:
// low 0x34 and high 0x12 give 0x1234.
bool build_word_node(SmackerTree& tree, SmackerBits& bits, WordTreeInput& in) {
    return build_node(tree, bits, 0, kSmackerWordTreeLeaves, [&](int32_t index) {
        const uint32_t low   = smacker_byte_tree_decode(in.low, bits);
        const uint32_t high  = smacker_byte_tree_decode(in.high, bits);
        const uint32_t value = low + 256 * high;
        for (int e = 0; e < 3; ++e) {
            // Each escape slot is claimed by one leaf only. If all three escape values are 0, the
            // first three leaves of value 0 take slots 0, 1 and 2 in turn, and a fourth is an
            // ordinary leaf holding 0.
            if (value == in.escape_values[e] && tree.escape[e] < 0) {
                tree.escape[e]          = index;
                tree.nodes[index].value = 0;
                return;
            }
        }
        tree.nodes[index].value = static_cast<int32_t>(value);
    });
}

}  // namespace

bool smacker_build_byte_tree(SmackerTree& tree, SmackerBits& bits, int depth) {
    return build_node(tree, bits, depth, kSmackerByteTreeLeaves,
                      [&](int32_t index) { tree.nodes[index].value = static_cast<int32_t>(bits.bits(8)); });
}

uint32_t smacker_byte_tree_decode(const SmackerTree& tree, SmackerBits& bits) {
    const SmackerNode* leaf = walk(tree, bits);
    return leaf != nullptr ? static_cast<uint32_t>(leaf->value) : 0;
}

// Reads a word tree in stream order: a presence bit, the optional low and high byte trees, three
// 16-bit escape values, then the tree itself. The single bits read and dropped after each tree
// keep the reader in step with the stream.
bool smacker_build_trees(SmackerTree& tree, SmackerBits& bits) {
    tree = SmackerTree{};
    if (bits.bit() == 0) {
        tree.nodes.resize(1);  // one leaf of value 0, no cache
        return true;
    }
    WordTreeInput in;
    if (bits.bit() != 0) {
        if (!smacker_build_byte_tree(in.low, bits, 0)) {
            return false;
        }
        bits.bit();
    }
    if (bits.bit() != 0) {
        if (!smacker_build_byte_tree(in.high, bits, 0)) {
            return false;
        }
        bits.bit();
    }
    for (uint32_t& e : in.escape_values) {
        e = bits.bits(16);
    }
    if (!build_word_node(tree, bits, in)) {
        return false;
    }
    bits.bit();
    // An escape value that no leaf matched gets a node of its own that nothing links to. The cache
    // then has all three slots, which is why decoding need only test the first for being present.
    for (int32_t& e : tree.escape) {
        if (e < 0) {
            e = add_node(tree);
        }
    }
    return true;
}

// Decodes a value and keeps the three latest in the escape nodes, newest in slot 0. With slots 5,
// 7, 9, reaching slot 1 returns 7 and leaves 7, 5, 7. A value equal to slot 0 changes nothing.
uint32_t smacker_word_tree_decode(SmackerTree& tree, SmackerBits& bits) {
    const SmackerNode* leaf = walk(tree, bits);
    if (leaf == nullptr) {
        return 0;
    }
    // The value is copied first because the leaf may itself be an escape node, which the shift
    // below overwrites.
    const int32_t v = leaf->value;
    if (tree.escape[0] >= 0 && v != tree.nodes[static_cast<size_t>(tree.escape[0])].value) {
        tree.nodes[static_cast<size_t>(tree.escape[2])].value =
            tree.nodes[static_cast<size_t>(tree.escape[1])].value;
        tree.nodes[static_cast<size_t>(tree.escape[1])].value =
            tree.nodes[static_cast<size_t>(tree.escape[0])].value;
        tree.nodes[static_cast<size_t>(tree.escape[0])].value = v;
    }
    return static_cast<uint32_t>(v);
}

// Empties the cache without touching the tree's shape, so the trees can serve every frame while
// each frame starts from the same state.
void smacker_reset_escapes(SmackerTree& tree) {
    for (int32_t e : tree.escape) {
        if (e >= 0) {
            tree.nodes[static_cast<size_t>(e)].value = 0;
        }
    }
}

void smacker_apply_palette(uint8_t* palette, const uint8_t* chunk, uint64_t available) {
    if (available == 0) {
        return;
    }
    // The first byte gives the chunk's length in units of 4 bytes, itself included. A length of
    // zero or one beyond the available bytes leaves the palette as it was.
    const uint64_t length = uint64_t{chunk[0]} * 4;
    if (length == 0 || length > available) {
        return;
    }
    // Copy commands refer to the colours before this chunk. Without the snapshot, a copy could
    // pick up entries that an earlier command has just replaced.
    uint8_t old[768];
    std::memcpy(old, palette, sizeof old);
    const uint8_t* cmd = chunk + 1;
    const uint64_t n   = length - 1;
    uint64_t       i   = 0;
    uint32_t       pos = 0;
    while (i < n && pos <= 255) {
        const uint8_t b = cmd[i];
        if ((b & 0x80) != 0) {
            // Skips 1 to 128 entries, which keep their old colours: 0x80 skips one, 0xFF skips
            // 128.
            pos += (b & 0x7Fu) + 1;
            i += 1;
        } else if ((b & 0x40) != 0) {
            uint32_t count = (b & 0x3Fu) + 1;
            uint32_t from  = i + 1 < n ? cmd[i + 1] : 0;
            i += 2;
            // Copies 1 to 64 old entries, stopping when either the source or the destination
            // passes entry 255.
            for (; count > 0 && pos < 256 && from < 256; --count, ++pos, ++from) {
                std::memcpy(palette + pos * 3, old + from * 3, 3);
            }
        } else {
            if (n - i < 3) {
                break;
            }
            const uint8_t levels[3] = {static_cast<uint8_t>(b & 0x3F),
                                       static_cast<uint8_t>(cmd[i + 1] & 0x3F),
                                       static_cast<uint8_t>(cmd[i + 2] & 0x3F)};
            for (int c = 0; c < 3; ++c) {
                palette[pos * 3 + static_cast<uint32_t>(c)] =
                    static_cast<uint8_t>(4 * levels[c] + (levels[c] >> 4));
            }
            ++pos;
            i += 3;
        }
    }
}

// Unpacks one chunk and returns the bytes made, or 0 when it is refused. The vector only ever
// grows, so callers must go by the returned count and not by its size.
uint32_t smacker_unpack_sound(const uint8_t* data, uint64_t length, std::vector<uint8_t>& out) {
    if (length < 4) {
        return 0;
    }
    const uint32_t decoded = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                             static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    // The cap itself is refused too: a claim of exactly the cap is no more a sound chunk than one above it.
    if (decoded >= kSmackerMaxSoundBytes) {
        return 0;
    }
    SmackerBits bits(data + 4, length - 4);
    if (bits.bit() == 0) {
        return 0;
    }
    const uint32_t stereo   = bits.bit();
    const uint32_t sixteen  = bits.bit();
    const int      channels = 1 + static_cast<int>(stereo);
    // One tree per byte of a sample frame: 8-bit mono has one, 16-bit stereo four. With 16 bits,
    // channel c uses tree 2c for the low byte and 2c + 1 for the high byte.
    const int      count    = channels * (1 + static_cast<int>(sixteen));
    SmackerTree    trees[4];
    for (int t = 0; t < count; ++t) {
        bits.bit();
        if (!smacker_build_byte_tree(trees[t], bits, 0)) {
            return 0;
        }
        bits.bit();
    }
    uint32_t value[2] = {};
    // The starting values are stored with the last channel first, and in 16 bits with the high
    // byte first, the reverse of the output order.
    for (int c = channels - 1; c >= 0; --c) {
        if (sixteen != 0) {
            const uint32_t high = bits.bits(8);
            value[c]            = high << 8 | bits.bits(8);
        } else {
            value[c] = bits.bits(8);
        }
    }
    const uint32_t sample = sixteen != 0 ? 2 : 1;
    // Every sample after the starting values reads at least one bit from each of its trees that is more
    // than a single leaf: a claim the bits left cannot pay for is refused before room is made for it.
    uint64_t frame_bits = 0;
    for (int t = 0; t < count; ++t) {
        frame_bits += trees[t].nodes.size() > 1 ? 1 : 0;
    }
    const uint64_t frame_bytes = uint64_t{sample} * static_cast<uint64_t>(channels);
    // Frames after the starting one. For 1000 bytes of 16-bit stereo this is (1000 - 4) / 4 = 249,
    // and with four branching trees at least 996 bits must remain.
    const uint64_t frames      = decoded > frame_bytes ? (decoded - frame_bytes) / frame_bytes : 0;
    if (bits.overrun || frames * frame_bits > bits.size - bits.position) {
        return 0;
    }
    if (out.size() < decoded) {
        out.resize(decoded);
    }
    uint32_t       made   = 0;
    // The starting values are the first sample frame; they are written only where the chunk has room.
    for (int c = 0; c < channels && made + sample <= decoded; ++c) {
        out[made++] = static_cast<uint8_t>(value[c]);
        if (sixteen != 0) {
            out[made++] = static_cast<uint8_t>(value[c] >> 8);
        }
    }
    while (made + sample <= decoded) {
        for (int c = 0; c < channels && made + sample <= decoded; ++c) {
            if (sixteen != 0) {
                const uint32_t low  = smacker_byte_tree_decode(trees[2 * c], bits);
                const uint32_t high = smacker_byte_tree_decode(trees[2 * c + 1], bits);
                // Codes are differences added to the channel's last value, and the mask makes them
                // wrap. In the 8-bit case below, 10 plus 250 gives 260, kept as 4, so 250 acts as
                // -6.
                value[c]            = (value[c] + high * 256 + low) & 0xFFFF;
                out[made++]         = static_cast<uint8_t>(value[c]);
                out[made++]         = static_cast<uint8_t>(value[c] >> 8);
            } else {
                value[c]    = (value[c] + smacker_byte_tree_decode(trees[c], bits)) & 0xFF;
                out[made++] = static_cast<uint8_t>(value[c]);
            }
        }
        // Bits read past the end are no sound: the chunk is damaged and gives nothing.
        if (bits.overrun) {
            return 0;
        }
    }
    return made;
}

// Indices 0 to 58 stand for runs of 1 to 59 blocks, and 59 to 63 for 128 up to 2048. Higher
// indices are held at the last entry.
uint32_t smacker_run_length(uint32_t index) {
    static constexpr uint32_t kLong[5] = {128, 256, 512, 1024, 2048};
    return index < 59 ? index + 1 : kLong[std::min<uint32_t>(index - 59, 4)];
}

void smacker_decode_frame(SmackerMovie* movie, const uint8_t* data, uint64_t length) {
    SmackerMovie& m = *movie;
    for (SmackerTree& t : m.trees) {
        smacker_reset_escapes(t);
    }
    SmackerBits    bits(data, length);
    const uint32_t across   = m.width / 4;
    const uint32_t blocks   = across * (m.file_height / 4);
    const uint32_t groups   = (blocks + 15) / 16;
    const bool     two_rows = m.row_mode != 0;
    // Both two-row modes advance two target lines per picture row. Doubling also copies each row
    // to the line below, while the other mode leaves that line untouched.
    const uint64_t step     = two_rows ? uint64_t{m.pitch} * 2 : m.pitch;
    uint8_t*       target   = m.target;
    // The change map is rebuilt whole: a group is marked when any of its blocks is drawn. (Clearing only the
    // groups a void run completes, as the classic decoder did, left a last group of fewer than 16 blocks
    // marked from an older frame or never marked at all.)
    std::fill_n(m.change_map.data(), std::min<size_t>(m.change_map.size(), groups + 1), uint8_t{0});
    uint32_t block = 0;
    // Blocks go left to right, then top to bottom. A run is at least one block long, so the loop
    // ends even if the data runs out.
    while (block < blocks) {
        // The low two bits are the kind, the next six the run index and the high byte the colour
        // of a solid block. 0x2A0B means kind 3, index 2 and so 3 blocks, in colour 0x2A.
        const uint32_t type = smacker_word_tree_decode(m.trees[kTreeTypes], bits);
        const uint32_t run  = std::min(smacker_run_length((type >> 2) & 0x3F), blocks - block);
        const uint32_t kind = type & 3;
        if (kind != 2) {
            // A run may span several groups of 16: four blocks from block 14 mark groups 0 and 1.
            // Kind 2 draws nothing, so its blocks keep the previous picture.
            for (uint32_t g = block / 16; g <= (block + run - 1) / 16; ++g) {
                m.change_map[g] = 1;
            }
        }
        for (uint32_t n = 0; n < run; ++n, ++block) {
            if (kind == 0) {
                // The colour pair precedes the map in the stream. Map bit 0 is the top left pixel
                // and each row takes four bits; a set bit selects the high colour byte, a clear
                // one the low byte.
                const uint32_t colours = smacker_word_tree_decode(m.trees[kTreeMonoColours], bits);
                uint32_t       map     = smacker_word_tree_decode(m.trees[kTreeMonoMap], bits);
                uint8_t*       p       = target + uint64_t{block / across} * 4 * step + (block % across) * 4;
                for (int row = 0; row < 4; ++row, p += step, map >>= 4) {
                    for (int k = 0; k < 4; ++k) {
                        p[k] = static_cast<uint8_t>((map >> k & 1) != 0 ? colours >> 8 : colours);
                    }
                    if (m.row_mode == kRowsDoubled) {
                        std::memcpy(p + m.pitch, p, 4);
                    }
                }
            } else if (kind == 1) {
                uint8_t* p = target + uint64_t{block / across} * 4 * step + (block % across) * 4;
                for (int row = 0; row < 4; ++row, p += step) {
                    // The right pair of pixels comes before the left pair in the stream, so these
                    // two reads must keep their order.
                    const uint32_t right = smacker_word_tree_decode(m.trees[kTreeFull], bits);
                    const uint32_t left  = smacker_word_tree_decode(m.trees[kTreeFull], bits);
                    p[0]                 = static_cast<uint8_t>(left);
                    p[1]                 = static_cast<uint8_t>(left >> 8);
                    p[2]                 = static_cast<uint8_t>(right);
                    p[3]                 = static_cast<uint8_t>(right >> 8);
                    if (m.row_mode == kRowsDoubled) {
                        std::memcpy(p + m.pitch, p, 4);
                    }
                }
            } else if (kind == 3) {
                uint8_t* p = target + uint64_t{block / across} * 4 * step + (block % across) * 4;
                for (int row = 0; row < 4; ++row, p += step) {
                    std::memset(p, static_cast<int>(type >> 8), 4);
                    if (m.row_mode == kRowsDoubled) {
                        std::memset(p + m.pitch, static_cast<int>(type >> 8), 4);
                    }
                }
            }
        }
    }
    if (groups < m.change_map.size()) {
        m.change_map[groups] = 0;
    }
}
