// The one JSON value of the modern layer, with its reader and its writer.
//
// Profiles, hotkeys, HUD designs, looks, mod manifests and tables, game modes, room messages, lab records
// and live-channel requests are all read into a PortJson. The value is a plain record: every field exists
// in every value and only those of its kind mean something, so callers read `kind` and then the field
// they need. A lookup that finds nothing returns one shared absent value instead of failing, so that
// chains such as json_member(json_element(doc, 2), "name") never need a check in between.
//
// The reader is strict in its structure and exact in its fault reports: the first fault stops it and is
// named with the byte at which it was found. Every value keeps the byte offset where it began, so callers
// can name the line of a bad value (count_lines). Object members stay in the order of the text and a name
// that occurs twice gives two members: writing a value back gives the text it came from, in compact form.
// Numbers are doubles written with 17 significant digits, which read back to the same double.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The kinds of a PortJson. Absent is no JSON kind: it marks "nothing here" and is what lookups return.
enum PortJsonKind : int32_t {
    kJsonAbsent = 0,
    kJsonNull   = 1,
    kJsonBool   = 2,
    kJsonNumber = 3,
    kJsonString = 4,
    kJsonArray  = 5,
    kJsonObject = 6,
};

struct PortJsonMember;

// Whether a list may move its items to a larger block by copying their bytes, the old places then given
// back unbuilt. It holds for the value and the member (below), whose texts and lists point only at blocks
// of their own, never into themselves: a long array's growth then costs one copy of its bytes in place of
// a move and a destruction of every item.
template <typename T>
inline constexpr bool kJsonMovesAsBytes = std::is_trivially_copyable_v<T>;

// PortJsonList
// The items of an array or an object: a vector's interface over one pointer, 8 bytes where a std::vector
// takes 24. The two 32-bit counts sit in front of the items, in the block that holds them, and an empty list
// holds no block at all. Every value of a document carries two of these, most of them empty, so the smaller
// record is less to write while reading and less to read while freeing. A document's offsets are 32-bit, so
// no container of one holds more items than these counts reach.
template <typename T>
class PortJsonList {
public:
    using value_type      = T;
    using size_type       = size_t;
    using iterator        = T*;
    using const_iterator  = const T*;
    using reference       = T&;
    using const_reference = const T&;

    PortJsonList() noexcept = default;
    // The copies delegate to the empty list first, so that a copy that fails midway frees what it made.
    PortJsonList(std::initializer_list<T> items) : PortJsonList() {
        reserve(items.size());
        for (const T& item : items) {
            ::new (static_cast<void*>(data_ + head()->size)) T(item);
            ++head()->size;
        }
    }
    PortJsonList(const PortJsonList& other) : PortJsonList() {
        reserve(other.size());
        for (const T& item : other) {
            ::new (static_cast<void*>(data_ + head()->size)) T(item);
            ++head()->size;
        }
    }
    PortJsonList(PortJsonList&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
    PortJsonList& operator=(const PortJsonList& other) {
        if (this != &other) {
            PortJsonList copy(other);
            swap(copy);
        }
        return *this;
    }
    PortJsonList& operator=(PortJsonList&& other) noexcept {
        if (this != &other) {
            PortJsonList taken(std::move(other));
            swap(taken);
        }
        return *this;
    }
    PortJsonList& operator=(std::initializer_list<T> items) {
        PortJsonList copy(items);
        swap(copy);
        return *this;
    }
    ~PortJsonList() {
        if (data_ != nullptr) {
            std::destroy_n(data_, head()->size);
            ::operator delete(static_cast<void*>(head()));
        }
    }

    void swap(PortJsonList& other) noexcept { std::swap(data_, other.data_); }

    size_t   size() const noexcept { return data_ == nullptr ? 0 : head()->size; }
    size_t   capacity() const noexcept { return data_ == nullptr ? 0 : head()->capacity; }
    bool     empty() const noexcept { return size() == 0; }
    T*       data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    T*       begin() noexcept { return data_; }
    T*       end() noexcept { return data_ + size(); }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size(); }
    const T* cbegin() const noexcept { return data_; }
    const T* cend() const noexcept { return data_ + size(); }
    T&       operator[](size_t index) noexcept { return data_[index]; }
    const T& operator[](size_t index) const noexcept { return data_[index]; }
    T&       front() noexcept { return data_[0]; }
    const T& front() const noexcept { return data_[0]; }
    T&       back() noexcept { return data_[size() - 1]; }
    const T& back() const noexcept { return data_[size() - 1]; }

    void reserve(size_t wanted) {
        if (wanted > capacity()) {
            move_to(wanted);
        }
    }
    void shrink_to_fit() {
        if (capacity() > size()) {
            move_to(size());
        }
    }
    void clear() noexcept {
        if (data_ != nullptr) {
            std::destroy_n(data_, head()->size);
            head()->size = 0;
        }
    }
    void push_back(const T& item) { emplace_back(item); }
    void push_back(T&& item) { emplace_back(std::move(item)); }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (data_ == nullptr || head()->size == head()->capacity) [[unlikely]] {
            // Made before the items move, since it may be made from one of them.
            T made(std::forward<Args>(args)...);
            grow();
            ::new (static_cast<void*>(data_ + head()->size)) T(std::move(made));
        } else {
            ::new (static_cast<void*>(data_ + head()->size)) T(std::forward<Args>(args)...);
        }
        return data_[head()->size++];
    }
    void pop_back() noexcept {
        --head()->size;
        std::destroy_at(data_ + head()->size);
    }
    T* erase(const T* at) {
        T* place = data_ + (at - data_);
        std::move(place + 1, end(), place);
        pop_back();
        return place;
    }

    // The items for which `drop` holds go; the others keep their order. Returns how many went.
    template <typename Drop>
    size_t erase_if(Drop drop) {
        T*         kept = std::remove_if(begin(), end(), drop);
        const auto gone = static_cast<size_t>(end() - kept);
        std::destroy(kept, end());
        if (data_ != nullptr) {
            head()->size -= static_cast<uint32_t>(gone);
        }
        return gone;
    }

private:
    static constexpr size_t kMostItems = 0xFFFFFFFFu;

    // The counts in front of the items; the block begins with them.
    struct Head {
        uint32_t size;
        uint32_t capacity;
    };

    Head* head() const noexcept {
        return reinterpret_cast<Head*>(reinterpret_cast<char*>(data_) - sizeof(Head));
    }

    // Storage for `wanted` items (at least one), none made yet; this list stays as it is.
    static T* make_storage(size_t wanted) {
        static_assert(alignof(T) <= sizeof(Head), "the items follow the counts without a gap");
        if (wanted > kMostItems) {
            throw std::length_error("a JSON container of more than 2^32 items");
        }
        void* block = ::operator new(sizeof(Head) + wanted * sizeof(T));
        ::new (block) Head{0, static_cast<uint32_t>(wanted)};
        return reinterpret_cast<T*>(static_cast<char*>(block) + sizeof(Head));
    }
    // Moves every item of `from` into this storage (which is at least as large) and empties `from`.
    void take_items_of(PortJsonList& from) noexcept {
        const uint32_t count = from.data_ == nullptr ? 0 : from.head()->size;
        if constexpr (kJsonMovesAsBytes<T>) {
            if (count > 0) {
                std::memcpy(static_cast<void*>(data_), static_cast<const void*>(from.data_),
                            count * sizeof(T));
            }
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                ::new (static_cast<void*>(data_ + i)) T(std::move(from.data_[i]));
                std::destroy_at(from.data_ + i);
            }
        }
        head()->size = count;
        if (from.data_ != nullptr) {
            from.head()->size = 0;
        }
    }
    // Out of the adding loops: a full list is rare, and its move is long beside the add itself.
    [[gnu::noinline]] void grow() {
        const size_t held = capacity();
        move_to(held < 4 ? 4 : 2 * held);
    }
    void move_to(size_t wanted) {
        PortJsonList moved;
        if (wanted > 0) {
            moved.data_ = make_storage(wanted);
            moved.take_items_of(*this);
        }
        swap(moved);
    }

    T* data_ = nullptr;
};

// PortJsonText
// A value's string or a member's name in 16 bytes, where a std::string takes 32: up to 15 bytes are held in
// the record itself, longer ones in a block of their own behind a pointer. A document holds one of these for
// every value and every name in it, most of them short, so the smaller record is less to write while
// reading and less to read while freeing. It reads as a std::string does (size, find, c_str, comparison,
// concatenation) and converts to a std::string and a std::string_view wherever those are asked for; it is
// made from a std::string or a view only by name (explicitly), so that a choice between a std::string and a
// PortJsonText (`ok ? value.text : fallback`) gives the std::string. The bytes always end in a NUL.
class PortJsonText {
public:
    using value_type                = char;
    using size_type                 = size_t;
    static constexpr size_t npos    = std::string_view::npos;
    static constexpr size_t kInline = 15;  // the longest text held in the record

    PortJsonText() noexcept { set_inline_size(0); }
    PortJsonText(const char* text) : PortJsonText(std::string_view(text)) {}
    explicit PortJsonText(std::string_view text) : PortJsonText() { assign(text.data(), text.size()); }
    explicit PortJsonText(const std::string& text) : PortJsonText(std::string_view(text)) {}
    PortJsonText(const char* text, size_t size) : PortJsonText() { assign(text, size); }
    PortJsonText(const PortJsonText& other) : PortJsonText() {
        if (other.is_inline()) {
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        } else {
            assign(other.data(), other.size());
        }
    }
    PortJsonText(PortJsonText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.set_inline_size(0);
    }
    PortJsonText& operator=(const PortJsonText& other) {
        if (this != &other) {
            assign(other.data(), other.size());
        }
        return *this;
    }
    PortJsonText& operator=(PortJsonText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.set_inline_size(0);
        }
        return *this;
    }
    PortJsonText& operator=(std::string_view text) { return assign(text.data(), text.size()); }
    PortJsonText& operator=(const char* text) { return *this = std::string_view(text); }
    PortJsonText& operator=(char b) { return assign(&b, 1); }
    ~PortJsonText() { release(); }

    // The bytes of `text` in place of these; `text` may lie inside them.
    PortJsonText& assign(const char* text, size_t size) {
        if (size <= kInline) {
            char kept[kInline + 1];
            if (size > 0) {
                std::memcpy(kept, text, size);  // before a block that may hold `text` is given back
            }
            release();
            if (size > 0) {
                std::memcpy(bytes_, kept, size);
            }
            set_inline_size(size);
            return *this;
        }
        if (!is_inline() && capacity() >= size) {
            std::memmove(heap_data(), text, size);
            heap_data()[size] = '\0';
            set_heap_size(size);
            return *this;
        }
        char* block = make_block(size);
        std::memcpy(block, text, size);
        block[size] = '\0';
        release();
        set_heap(block, size);
        return *this;
    }
    PortJsonText& assign(std::string_view text) { return assign(text.data(), text.size()); }

    // assign_short
    // The reader's copy of a text of at most kInline bytes from a place with 16 bytes readable behind it:
    // one word pair moved, no call. The bytes past the text inside the record are left as they come.
    void assign_short(const char* text, size_t size) noexcept {
        release();
        std::memcpy(bytes_, text, sizeof bytes_);
        set_inline_size(size);
    }

    size_t           size() const noexcept { return is_inline() ? kInline - tag() : heap_size(); }
    size_t           length() const noexcept { return size(); }
    bool             empty() const noexcept { return size() == 0; }
    const char*      data() const noexcept { return is_inline() ? bytes_ : heap_data(); }
    char*            data() noexcept { return is_inline() ? bytes_ : heap_data(); }
    const char*      c_str() const noexcept { return data(); }
    const char*      begin() const noexcept { return data(); }
    const char*      end() const noexcept { return data() + size(); }
    char*            begin() noexcept { return data(); }
    char*            end() noexcept { return data() + size(); }
    char             operator[](size_t index) const noexcept { return data()[index]; }
    char&            operator[](size_t index) noexcept { return data()[index]; }
    char             front() const noexcept { return data()[0]; }
    char             back() const noexcept { return data()[size() - 1]; }
    std::string_view view() const noexcept { return {data(), size()}; }
                     operator std::string_view() const noexcept { return view(); }
                     operator std::string() const { return std::string(data(), size()); }
    std::string      str() const { return std::string(data(), size()); }

    void clear() noexcept {
        release();
        set_inline_size(0);
    }
    void reserve(size_t wanted) {
        if (wanted > capacity()) {
            grow_to(wanted);
        }
    }
    PortJsonText& append(const char* text, size_t count) {
        const size_t size_now = size();
        if (size_now + count > capacity()) {
            // `text` may lie inside these bytes: it is read from the new block's copy of them.
            const char* old = data();
            const bool  own = text >= old && text < old + size_now;
            const auto  at  = static_cast<size_t>(text - old);
            grow_to(std::max(size_now + count, 2 * size_now));
            if (own) {
                text = data() + at;
            }
        }
        char* bytes = data();
        std::memmove(bytes + size_now, text, count);
        set_size(size_now + count);
        return *this;
    }
    PortJsonText& append(std::string_view text) { return append(text.data(), text.size()); }
    PortJsonText& operator+=(std::string_view text) { return append(text.data(), text.size()); }
    PortJsonText& operator+=(const char* text) { return append(std::string_view(text)); }
    PortJsonText& operator+=(const PortJsonText& text) { return append(text.data(), text.size()); }
    PortJsonText& operator+=(char b) { return append(&b, 1); }
    void          push_back(char b) { append(&b, 1); }
    void          pop_back() noexcept { set_size(size() - 1); }
    void          resize(size_t wanted, char fill = '\0') {
                 const size_t size_now = size();
                 if (wanted <= size_now) {
                     set_size(wanted);
                     return;
        }
                 reserve(wanted);
                 std::memset(data() + size_now, fill, wanted - size_now);
                 set_size(wanted);
    }

    size_t find(std::string_view part, size_t from = 0) const noexcept { return view().find(part, from); }
    size_t find(char b, size_t from = 0) const noexcept { return view().find(b, from); }
    size_t rfind(std::string_view part, size_t from = npos) const noexcept {
        return view().rfind(part, from);
    }
    size_t rfind(char b, size_t from = npos) const noexcept { return view().rfind(b, from); }
    size_t find_first_of(std::string_view bytes, size_t from = 0) const noexcept {
        return view().find_first_of(bytes, from);
    }
    size_t find_first_not_of(std::string_view bytes, size_t from = 0) const noexcept {
        return view().find_first_not_of(bytes, from);
    }
    size_t find_last_of(std::string_view bytes, size_t from = npos) const noexcept {
        return view().find_last_of(bytes, from);
    }
    size_t find_last_not_of(std::string_view bytes, size_t from = npos) const noexcept {
        return view().find_last_not_of(bytes, from);
    }
    bool starts_with(std::string_view part) const noexcept { return view().starts_with(part); }
    bool starts_with(char b) const noexcept { return view().starts_with(b); }
    bool ends_with(std::string_view part) const noexcept { return view().ends_with(part); }
    bool ends_with(char b) const noexcept { return view().ends_with(b); }
    int  compare(std::string_view other) const noexcept { return view().compare(other); }
    // As std::string's: the part from `from` (throws for a start past the end) beside `other`.
    int compare(size_t from, size_t count, std::string_view other) const {
        return view().compare(from, count, other);
    }
    // As std::string's: a copy of the part, which may run short at the end; throws for a start past it.
    std::string substr(size_t from = 0, size_t count = npos) const {
        return std::string(view().substr(from, count));
    }

    void swap(PortJsonText& other) noexcept {
        unsigned char kept[sizeof bytes_];
        std::memcpy(kept, bytes_, sizeof bytes_);
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memcpy(other.bytes_, kept, sizeof bytes_);
    }

    friend bool operator==(const PortJsonText& a, const PortJsonText& b) noexcept {
        return a.view() == b.view();
    }
    template <typename S>
    requires(std::is_convertible_v<const S&, std::string_view> &&
             !std::is_same_v<S, PortJsonText>) friend bool
    operator==(const PortJsonText& a, const S& b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const PortJsonText& a, const PortJsonText& b) noexcept {
        return a.view() <=> b.view();
    }
    template <typename S>
    requires(std::is_convertible_v<const S&, std::string_view> &&
             !std::is_same_v<S, PortJsonText>) friend std::strong_ordering
    operator<=>(const PortJsonText& a, const S& b) noexcept {
        return a.view() <=> std::string_view(b);
    }

    friend std::string operator+(const PortJsonText& a, const PortJsonText& b) { return joined(a, b); }
    template <typename S>
    requires(std::is_convertible_v<const S&, std::string_view> &&
             !std::is_same_v<S, PortJsonText>) friend std::string
    operator+(const PortJsonText& a, const S& b) {
        return joined(a, std::string_view(b));
    }
    template <typename S>
    requires(std::is_convertible_v<const S&, std::string_view> &&
             !std::is_same_v<S, PortJsonText>) friend std::string
    operator+(const S& a, const PortJsonText& b) {
        return joined(std::string_view(a), b);
    }
    friend std::string operator+(const PortJsonText& a, char b) { return joined(a, std::string_view(&b, 1)); }
    friend std::string operator+(char a, const PortJsonText& b) { return joined(std::string_view(&a, 1), b); }

private:
    // The last byte tells the form: kInline - size for an inline text (so a text of kInline bytes has its NUL
    // there), kHeapTag for one in a block. A block holds its capacity in front of the bytes.
    static constexpr unsigned char kHeapTag  = 0x80;
    static constexpr size_t        kMostSize = (uint64_t{1} << 56) - 1;

    static std::string joined(std::string_view a, std::string_view b) {
        std::string out;
        out.reserve(a.size() + b.size());
        out.append(a);
        out.append(b);
        return out;
    }

    unsigned char tag() const noexcept { return static_cast<unsigned char>(bytes_[kInline]); }
    bool          is_inline() const noexcept { return tag() != kHeapTag; }
    char*         heap_data() const noexcept {
                char* block;
                std::memcpy(&block, bytes_, sizeof block);
                return block;
    }
    size_t heap_size() const noexcept {
        uint64_t word;
        std::memcpy(&word, bytes_ + 8, sizeof word);
        return static_cast<size_t>(word & kMostSize);
    }
    size_t capacity() const noexcept {
        if (is_inline()) {
            return kInline;
        }
        size_t held;
        std::memcpy(&held, heap_data() - sizeof(size_t), sizeof held);
        return held;
    }
    void set_inline_size(size_t size) noexcept {
        bytes_[size]    = '\0';
        bytes_[kInline] = static_cast<char>(kInline - size);
    }
    void set_heap_size(size_t size) noexcept {
        const uint64_t word = static_cast<uint64_t>(size) | (uint64_t{kHeapTag} << 56);
        std::memcpy(bytes_ + 8, &word, sizeof word);
    }
    void set_heap(char* block, size_t size) noexcept {
        std::memcpy(bytes_, &block, sizeof block);
        set_heap_size(size);
    }
    void set_size(size_t size) noexcept {
        if (is_inline()) {
            set_inline_size(size);
        } else {
            heap_data()[size] = '\0';
            set_heap_size(size);
        }
    }
    // Room for `capacity` bytes and their NUL, the capacity written in front; the bytes themselves unset.
    static char* make_block(size_t capacity) {
        if (capacity > kMostSize) {
            throw std::length_error("a JSON text of more than 2^56 bytes");
        }
        auto* block = static_cast<char*>(::operator new(sizeof(size_t) + capacity + 1));
        std::memcpy(block, &capacity, sizeof capacity);
        return block + sizeof(size_t);
    }
    void grow_to(size_t wanted) {
        const size_t size_now = size();
        char*        block    = make_block(wanted);
        std::memcpy(block, data(), size_now);
        block[size_now] = '\0';
        release();
        set_heap(block, size_now);
    }
    void release() noexcept {
        if (!is_inline()) {
            ::operator delete(static_cast<void*>(heap_data() - sizeof(size_t)));
        }
    }

    alignas(8) char bytes_[16];
};

// A text in a stream (test reports, logs) prints its bytes, as a std::string's do.
std::ostream& operator<<(std::ostream& out, const PortJsonText& text);

// The kind, the flag and the offset share the first eight bytes, the text takes 16 and each list 8: a
// document holds a value for every number and string in it, and each byte less per value is a byte less to
// write, read and free.
struct PortJson {
    int16_t                      kind   = kJsonAbsent;
    bool                         flag   = false;  // a bool's value
    int32_t                      offset = 0;      // byte of the value's first character (after a BOM)
    double                       number = 0.0;    // a number's value
    PortJsonText                 text;            // a string's value, escapes resolved, UTF-8 bytes
    PortJsonList<PortJson>       elements;        // an array's elements, in order
    PortJsonList<PortJsonMember> members;         // an object's members in text order, duplicates kept
};

struct PortJsonMember {
    PortJsonText name;
    PortJson     value;

    PortJsonMember() = default;
    PortJsonMember(std::string_view member_name, PortJson member_value)
        : name(member_name), value(std::move(member_value)) {}
};

// Every field of the two is a plain number, a PortJsonText or a PortJsonList. A field that points into its
// own record (a std::string does, for a short text) would end this.
template <>
inline constexpr bool kJsonMovesAsBytes<PortJson> = true;
template <>
inline constexpr bool kJsonMovesAsBytes<PortJsonMember> = true;

// The deepest nesting the reader accepts: the document is depth 0, its elements depth 1, and so on.
inline constexpr int kJsonMaxDepth = 64;

// json_parse
// Parses one JSON document. `out` is reset first; on failure it keeps what was built before the fault.
// Returns false with "<message> at byte <N>" in `error` (when given) on the first fault. A byte-order mark
// at the start is skipped and offsets count from behind it. The const char* form reads up to the first
// NUL; the string_view form reads the whole view, so a NUL byte after the value is text after the value.
bool json_parse(const char* text, PortJson& out, std::string* error = nullptr);
bool json_parse(std::string_view text, PortJson& out, std::string* error = nullptr);

// json_write
// The value as compact JSON text. Absent values, and numbers that JSON cannot express (infinities, NaN),
// are written as null so that every text written here is one that any JSON reader accepts.
std::string json_write(const PortJson& value);

// json_quote
// A byte string as a JSON string literal with its quotes: quote and backslash escaped, bytes below 0x20
// as \u00xx, every other byte copied unchanged.
std::string json_quote(std::string_view text);

// json_member
// The value of an object's first member with exactly this name; the shared absent value otherwise.
const PortJson& json_member(const PortJson& value, std::string_view name);

// json_member_calls
// How many json_member lookups this thread has made since it started. Tests and benchmarks read it around
// a stretch of code to hold that code to typed records read once at load, never to documents.
uint64_t json_member_calls();

// json_element
// An array's element at `index`; the shared absent value for any other kind or an index past the end.
const PortJson& json_element(const PortJson& value, size_t index);

// json_count
// The elements of an array or the members of an object; 0 for every other kind.
size_t json_count(const PortJson& value);

// json_string_or / json_number_or
// The string or number when the value is of that kind, else the fallback. No conversion between kinds.
std::string json_string_or(const PortJson& value, std::string_view fallback);
double      json_number_or(const PortJson& value, double fallback);

// json_int32_or
// A number truncated toward zero and held within the int32 range (so 1e300 and the reader's infinities give
// the range's ends rather than an undefined conversion); the fallback for every other kind.
int32_t json_int32_or(const PortJson& value, int32_t fallback);

// json_absent
// The shared absent value: lives for the whole run and is never modified.
const PortJson& json_absent();

// json_copy_assign / json_copy / json_move_assign
// Deep copy, and move that leaves the source's text and sequences empty. Either may be given a source that
// lies inside the destination (an element of it, say): the source is taken before the destination changes.
PortJson& json_copy_assign(PortJson& destination, const PortJson& source);
PortJson  json_copy(const PortJson& source);
PortJson& json_move_assign(PortJson& destination, PortJson& source);

// text_to_utf8
// Any byte string made valid UTF-8: well-formed sequences stay, every other byte is read as a Windows-1252
// character.
std::string text_to_utf8(std::string_view text);

// cp1252_code_point
// The character a Windows-1252 byte stands for: the byte's own value outside 0x80-0x9F, 0 for the five bytes
// the code page leaves undefined.
uint32_t cp1252_code_point(uint8_t byte);

// append_utf8
// Appends one code point as UTF-8 (1 to 4 bytes). A value above 0x10FFFF is appended as U+FFFD.
void append_utf8(uint32_t code_point, std::string& out);

// count_lines
// The 1-based line of the byte at `offset` of a JSON text (a leading byte-order mark skipped, as offsets
// are counted). 0 for a null text, a negative offset, or a NUL among those bytes (the string_view form:
// an offset past the end): callers then print no line.
int count_lines(const char* text, int offset);
int count_lines(std::string_view text, int offset);
