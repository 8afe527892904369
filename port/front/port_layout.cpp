/*
 * Lays out a tree of boxes and texts declared afresh each frame and turns it into a flat list of
 * draw commands, all in one block of memory the caller supplies. Between layout_begin and
 * layout_end elements are recorded parents first, and each close fits a width to its finished
 * children. layout_end then settles widths downwards, wraps texts, fits heights upwards, settles
 * them downwards, places the boxes and emits. Emitting also keeps boxes, roots and scroll limits,
 * which the pointer, wheel and query calls read until another layout finishes. These calls work on
 * the current context, so layout_make_current comes first.
 */
#include "port/front/port_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Each element can give a background or custom command, a scissor pair, a border and a bar between it and
// its next sibling; a float clipped to its parent adds a scissor pair; every line a text command.
constexpr int32_t kMostCommands = kLayoutMostElements * 6 + kLayoutMostLines;
// Twice the element cap keeps the open-addressed tables at most half full, so probes stay short.
constexpr int32_t kTableSlots  = kLayoutMostElements * 2;
// Scroll records outlive a frame and are found by walking the array, so this bounds how many
// scrolling ids can be remembered at once.
constexpr int32_t kScrollSlots = 1024;
// Slack for comparing sizes: without it rounding noise could break a line that exactly fits, or
// keep the shrinking and growing rounds busy over nothing.
constexpr float   kNear        = 0.01f;
// Stands for no maximum. A cleaned sizing stores that case as 0, and limit() turns it back into
// this value.
constexpr float   kUnlimited   = std::numeric_limits<float>::max();

// One box or text of the frame being built. Elements are stored in the order they were opened, so
// a parent's index is lower than its children's; the sizing passes walk the array forwards or
// backwards on the strength of that.
struct Element {
    PortUiElement decl;
    int32_t       opener     = 0;  // the element it was opened in
    int32_t       target     = 0;  // a float's attach target
    int32_t       firstChild = 0;  // into children
    int32_t       childCount = 0;
    int32_t       text       = -1;  // into texts
    // minW and minH are the least the content can shrink to, and shrink_children takes them as a
    // floor.
    float         w = 0, h = 0, minW = 0, minH = 0;
    float         x = 0, y = 0;
    // Left, top, right and bottom edges, not a width and height. This is the cut imposed on the
    // element from above; its own clip is added for its children.
    float         clip[4]    = {};
    bool          clipped    = false;
    // A floating element is listed in the context's roots and not among its parent's children, so
    // it adds nothing to the parent's size.
    bool          floating   = false;
    // place_all waits for this on a float's target before it places the float.
    bool          positioned = false;
    bool configured = false;  // false: decl holds no declaration (it is zeroed when the element closes)
};

// The characters are borrowed, not copied: wrapping in layout_end reads them and the text commands
// point into them, so the caller's buffer has to live until the commands are used.
struct TextRecord {
    const char*        chars  = nullptr;
    int32_t            length = 0;
    PortUiTextSettings settings;
    float              lineHeight = 0;
    float              natural    = 0;  // the widest line as measured when the text was added
    // A text's lines lie side by side in the lines array, because wrap_text finishes one text
    // before the next begins.
    int32_t            firstLine  = 0;
    int32_t            lineCount  = 0;
};

// A slice of the text, by offset from its first character. Length 0 is a blank line: it takes up
// height but gives no command.
struct Line {
    int32_t start  = 0;
    int32_t length = 0;
    float   width  = 0;
};

// Entry in the id table of the frame being built; index points into elements. It counts as empty
// unless its stamp is the frame's, so a new frame needs no clearing.
struct Slot {
    uint32_t id    = 0;
    uint32_t stamp = 0;
    int32_t  index = 0;
};

// The finished layout's ids point into its hits, which hold the boxes: a small table stays in the cache.
struct DoneSlot {
    uint32_t id    = 0;
    uint32_t stamp = 0;
    int32_t  hit   = 0;
};

// What the finished layout keeps of an element with an id. Box and clip are copies because
// elements is overwritten while the next frame is declared, and the pointer can still be tested
// then.
struct Hit {
    uint32_t      id = 0;
    PortLayoutBox box;
    float         clip[4] = {};
    bool          clipped = false;
    // Index of the element's root in doneRoots; a higher rank was drawn later and lies on top.
    int32_t       rank    = 0;
};

// A float and its z, in order of declaration until sort_floats reorders them.
struct RootRecord {
    int32_t element = 0;
    int16_t z       = 0;
};

// One tree of the finished layout, the flow or a float. Its hits are one contiguous run, since
// emit_tree finishes a root before another starts.
struct DoneRoot {
    int32_t       firstHit = 0;
    int32_t       hitCount = 0;
    bool          captures = false;
    PortLayoutBox box;
};

// An element awaiting its close. childMark is the height of childBuffer when it opened, so
// whatever lies above the mark at the close is its children.
struct OpenRecord {
    int32_t element   = 0;
    int32_t childMark = 0;
};

// An element under the pointer. The list runs from the topmost root down, with parents before
// children inside a root.
struct Hover {
    uint32_t id   = 0;
    int32_t  rank = 0;
};

// A scrolling element's offset, kept across frames by id. Stamp 0 marks a slot not yet used.
struct ScrollRecord {
    uint32_t id    = 0;
    uint32_t stamp = 0;
    // Zero or negative: y runs from -mostY, the end of the content, to 0, its start.
    float    x = 0, y = 0;
    float    mostX = 0, mostY = 0;
};

// A step on emit_tree's stack. With after set, the element's children are done and its closing
// commands are due.
struct Visit {
    int32_t element = 0;
    bool    after   = false;
};

}  // namespace

// The state of one layout. It sits at the start of the caller's block with its arrays behind it
// and owns no other memory. The arrays have fixed capacities, so adding an entry does not move the
// others.
struct PortLayoutContext {
    PortLayoutErrorHandler handler     = nullptr;
    void*                  handlerUser = nullptr;
    PortLayoutMeasurer     measurer    = nullptr;
    void*                  measureUser = nullptr;
    float                  width = 0, height = 0;
    // True from layout_begin until layout_end; the calls that add elements do nothing outside that
    // span.
    bool                   building = false;

    Element*           elements         = nullptr;
    int32_t            elementCount     = 0;
    // Each closed element's children as one contiguous run of element indices, addressed by
    // firstChild and childCount.
    int32_t*           children         = nullptr;
    int32_t            childrenCount    = 0;
    // A stack of closed elements whose parents are still open; layout_close moves its top part
    // into children.
    int32_t*           childBuffer      = nullptr;
    int32_t            childBufferCount = 0;
    OpenRecord*        open             = nullptr;
    int32_t            openCount        = 0;
    int32_t            dropped          = 0;  // opens past a cap still waiting for their close
    TextRecord*        texts            = nullptr;
    int32_t            textCount        = 0;
    Line*              lines            = nullptr;
    int32_t            lineCount        = 0;
    RootRecord*        roots            = nullptr;
    RootRecord*        rootScratch      = nullptr;
    int32_t            rootCount        = 0;
    PortLayoutCommand* commands         = nullptr;
    int32_t            commandCount     = 0;
    int32_t*           scratch          = nullptr;  // sizing's resizable children; positioning's stack
    Visit*             visits           = nullptr;
    Slot*              current          = nullptr;
    uint32_t           currentStamp     = 0;

    // The last finished layout.
    DoneSlot*     done          = nullptr;
    // Separate from currentStamp, so ids of the last finished layout can be looked up while the
    // next one is being declared.
    uint32_t      doneStamp     = 0;
    Hit*          hits          = nullptr;
    int32_t       hitCount      = 0;
    DoneRoot*     doneRoots     = nullptr;
    int32_t       doneRootCount = 0;
    Hover*        hovers        = nullptr;
    int32_t       hoverCount    = 0;
    ScrollRecord* scrolls       = nullptr;

    // One line a frame for each kind of trouble.
    bool saidCap = false, saidDepth = false, saidDuplicate = false, saidLines = false, saidCommands = false,
         saidParent = false, saidMeasurer = false;
};

namespace {

// While this is null the layout calls do nothing and the queries answer false or empty.
PortLayoutContext* current_context = nullptr;

// The arena's parts, in one place so that the size and the carving agree.
struct Carver {
    char*  base   = nullptr;  // null: only count
    size_t offset = 0;
    // Rounds the offset up to a multiple of 16 before each part (20 becomes 32), so parts are
    // aligned as long as the base is. With a null base it just adds up the sizes.
    template <typename T>
    T* take(int32_t count) {
        offset = (offset + 15) & ~size_t(15);
        T* at  = base != nullptr ? reinterpret_cast<T*>(base + offset) : nullptr;
        offset += sizeof(T) * size_t(count);
        return at;
    }
};

// layout_create builds the context at the base before calling this, so the context has to stay the
// first part taken. With a null ctx the pointers go to a throwaway and just the total matters.
void carve(Carver& c, PortLayoutContext* ctx) {
    PortLayoutContext* self = c.take<PortLayoutContext>(1);
    PortLayoutContext  unused;
    PortLayoutContext& x = ctx != nullptr ? *ctx : unused;
    (void)self;
    x.elements    = c.take<Element>(kLayoutMostElements + 1);
    x.children    = c.take<int32_t>(kLayoutMostElements + 1);
    x.childBuffer = c.take<int32_t>(kLayoutMostElements + 1);
    x.open        = c.take<OpenRecord>(kLayoutMostDepth + 1);
    x.texts       = c.take<TextRecord>(kLayoutMostElements);
    x.lines       = c.take<Line>(kLayoutMostLines);
    x.roots       = c.take<RootRecord>(kLayoutMostElements + 1);
    x.rootScratch = c.take<RootRecord>(kLayoutMostElements + 1);
    x.commands    = c.take<PortLayoutCommand>(kMostCommands);
    x.scratch     = c.take<int32_t>(kLayoutMostElements + 1);
    x.visits      = c.take<Visit>(2 * (kLayoutMostElements + 1));
    x.current     = c.take<Slot>(kTableSlots);
    x.done        = c.take<DoneSlot>(kTableSlots);
    x.hits        = c.take<Hit>(kLayoutMostElements + 1);
    x.doneRoots   = c.take<DoneRoot>(kLayoutMostElements + 1);
    x.hovers      = c.take<Hover>(kLayoutMostElements + 1);
    x.scrolls     = c.take<ScrollRecord>(kScrollSlots);
}

// Reports a kind of trouble once: the flag is set by the first report, handler or not, and
// layout_begin clears it for the next frame.
void say(PortLayoutContext* ctx, bool* said, const char* format, ...) __attribute__((format(printf, 3, 4)));
void say(PortLayoutContext* ctx, bool* said, const char* format, ...) {
    if (*said || ctx->handler == nullptr) {
        *said = true;
        return;
    }
    *said = true;
    char    text[256];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole message would have had, or a negative number on
    // failure, so it is brought into the buffer's range first.
    ctx->handler(text, std::clamp(length, 0, int(sizeof text) - 1), ctx->handlerUser);
}

// Sizes and radii that are NaN, infinite or negative count as 0; offsets only lose NaN and infinity, since
// a scrolled list's child offset is negative by design.
float size_value(float v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}
float offset_value(float v) {
    return std::isfinite(v) ? v : 0;
}
void clean_colour(PortUiColour* c) {
    for (float* v : {&c->r, &c->g, &c->b, &c->a}) {
        *v = std::isfinite(*v) ? std::clamp(*v, 0.0f, 255.0f) : 0;
    }
}
// Afterwards a max of 0 means no maximum, and an unknown kind is treated as fit. For a fraction
// min is the share, held to at most 1, while max stays a length.
void clean_sizing(PortUiSizing* s) {
    s->min = size_value(s->min);
    s->max = s->max == kUnlimited || std::isinf(s->max) ? 0 : size_value(s->max);
    if (s->kind > kUiSizeFixed) {
        s->kind = kUiSizeFit;
    }
    if (s->kind == kUiSizeFraction) {
        s->min = std::min(s->min, 1.0f);
    }
}

// Runs on a declaration as it is configured, so the later passes can calculate with its numbers
// and branch on its enums without checking them again. Enums out of range fall back to a plain
// choice.
void clean(PortUiElement& d) {
    clean_sizing(&d.layout.width);
    clean_sizing(&d.layout.height);
    d.layout.alignX    = d.layout.alignX > kUiAlignCentre ? kUiAlignStart : d.layout.alignX;
    d.layout.alignY    = d.layout.alignY > kUiAlignCentre ? kUiAlignStart : d.layout.alignY;
    d.layout.direction = d.layout.direction > kUiTopToBottom ? kUiLeftToRight : d.layout.direction;
    clean_colour(&d.backgroundColour);
    clean_colour(&d.border.colour);
    d.cornerRadius.topLeft     = size_value(d.cornerRadius.topLeft);
    d.cornerRadius.topRight    = size_value(d.cornerRadius.topRight);
    d.cornerRadius.bottomLeft  = size_value(d.cornerRadius.bottomLeft);
    d.cornerRadius.bottomRight = size_value(d.cornerRadius.bottomRight);
    PortUiFloating& f          = d.floating;
    f.offsetX                  = offset_value(f.offsetX);
    f.offsetY                  = offset_value(f.offsetY);
    f.expandWidth              = size_value(f.expandWidth);
    f.expandHeight             = size_value(f.expandHeight);
    f.elementAttach            = f.elementAttach > 8 ? 0 : f.elementAttach;
    f.parentAttach             = f.parentAttach > 8 ? 0 : f.parentAttach;
    f.attachTo                 = f.attachTo > kUiAttachRoot ? kUiAttachNone : f.attachTo;
    d.clip.childOffsetX        = offset_value(d.clip.childOffsetX);
    d.clip.childOffsetY        = offset_value(d.clip.childOffsetY);
}

// The minimum wins over the maximum: with min 50 and max 30, a value of 40 becomes 30 and then 50.
float limit(const PortUiSizing& s, float v) {
    const float most = s.max > 0 ? s.max : kUnlimited;
    return std::max(s.min, std::min(v, most));
}

uint32_t mix_index(uint32_t h, uint32_t index) {
    h += index + 48;
    h += h << 10;
    h ^= h >> 6;
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

// --- the open-addressed id tables
// ---------------------------------------------------------------------------

template <typename S>
S* find_slot(S* table, uint32_t stamp, uint32_t id, bool* fresh) {
    // The product scatters ids over the table. The mask works as a remainder only while
    // kTableSlots is a power of two, so kLayoutMostElements has to be one as well.
    uint32_t at = (id * 2654435761u) & (kTableSlots - 1);
    for (int32_t probes = 0; probes < kTableSlots; ++probes) {
        S& slot = table[at];
        // A slot left from another frame ends the search as an empty one would. The caller claims
        // it by writing id and stamp; a mere lookup leaves it alone.
        if (slot.stamp != stamp) {
            *fresh = true;
            return &slot;
        }
        if (slot.id == id) {
            *fresh = false;
            return &slot;
        }
        at = (at + 1) & (kTableSlots - 1);
    }
    // Reached when other ids fill the whole table. fresh is not written then, so callers test the
    // pointer first.
    return nullptr;
}

// --- measuring and wrapping
// ---------------------------------------------------------------------------------

PortLayoutMeasured measure(PortLayoutContext* ctx, const char* text, int32_t length,
                           const PortUiTextSettings& settings) {
    if (ctx->measurer == nullptr) {
        say(ctx, &ctx->saidMeasurer, "a text was laid out with no text measurer registered");
        return {};
    }
    return ctx->measurer(text, length, settings, ctx->measureUser);
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The text's natural width (its widest line) and the least width it can wrap to (its widest word, when
// it wraps by words).
void measure_text(PortLayoutContext* ctx, TextRecord& t, float* natural, float* least) {
    *natural              = 0;
    *least                = 0;
    float measured_height = 0;
    // A text that does not wrap is measured whole, and its least width equals its natural one, so
    // shrinking cannot go below it.
    if (t.settings.wrapMode == kUiWrapNever) {
        const PortLayoutMeasured m = measure(ctx, t.chars, t.length, t.settings);
        *natural = *least = m.width;
        measured_height   = m.height;
    } else {
        int32_t start = 0;
        // Running to at == length lets the end of the text close the last line as a newline would.
        // "ab cde\nf" gives the pieces "ab cde" and "f", and the wider one is the natural width.
        for (int32_t at = 0; at <= t.length; ++at) {
            if (at == t.length || t.chars[at] == '\n') {
                const PortLayoutMeasured m = measure(ctx, t.chars + start, at - start, t.settings);
                *natural                   = std::max(*natural, m.width);
                measured_height            = std::max(measured_height, m.height);
                start                      = at + 1;
            }
        }
        *least = *natural;
        // Wrapping by words lowers the floor from the widest line to the widest word, which is
        // "cde" in the same text if glyphs are equally wide.
        if (t.settings.wrapMode == kUiWrapWords) {
            *least = 0;
            for (int32_t at = 0; at < t.length;) {
                while (at < t.length && (is_space(t.chars[at]) || t.chars[at] == '\n')) {
                    ++at;
                }
                const int32_t word = at;
                while (at < t.length && !is_space(t.chars[at]) && t.chars[at] != '\n') {
                    ++at;
                }
                if (at > word) {
                    *least = std::max(*least, measure(ctx, t.chars + word, at - word, t.settings).width);
                }
            }
        }
    }
    // A line height from the settings replaces the measured one. layout_end multiplies it by the
    // number of lines to get the text's height.
    t.lineHeight = t.settings.lineHeight > 0 ? float(t.settings.lineHeight) : measured_height;
    t.natural    = *natural;
}

// Records the slice from start to end, measuring it unless the caller knows its width. Past the
// cap lineCount is not raised, so the text's height covers just the lines that were kept.
void add_line(PortLayoutContext* ctx, TextRecord& t, int32_t start, int32_t end,
              const float* known = nullptr) {
    if (ctx->lineCount >= kLayoutMostLines) {
        say(ctx, &ctx->saidLines, "more than %d lines of text in a frame: the rest are dropped",
            kLayoutMostLines);
        return;
    }
    Line& line  = ctx->lines[ctx->lineCount++];
    line.start  = start;
    line.length = std::max(0, end - start);
    line.width  = known != nullptr  ? *known
                  : line.length > 0 ? measure(ctx, t.chars + start, line.length, t.settings).width
                                    : 0;
    ++t.lineCount;
}

// Splits a text into lines once its final width is known. An empty text gets no line and no
// height, while a newline at the very end adds a blank line, whether wrapping is by words or at
// newlines.
void wrap_text(PortLayoutContext* ctx, TextRecord& t, float width) {
    t.firstLine = ctx->lineCount;
    t.lineCount = 0;
    if (t.length == 0) {
        return;
    }
    if (t.settings.wrapMode == kUiWrapNever) {
        add_line(ctx, t, 0, t.length, &t.natural);  // one line, measured when the text was added
        return;
    }
    if (t.settings.wrapMode == kUiWrapNewLines) {
        int32_t start = 0;
        for (int32_t at = 0; at <= t.length; ++at) {
            if (at == t.length || t.chars[at] == '\n') {
                add_line(ctx, t, start, at);
                start = at + 1;
            }
        }
        return;
    }
    // By words: a line takes words while the slice from its start to the word's end fits; a word wider
    // than the line stands alone on its own line. Spaces where a line breaks are dropped.
    int32_t start = 0, end = 0;
    // Tells whether the current line holds a word yet; end is where its last word stops. With
    // glyphs 1 wide and a width of 5, "aa bb ccc" takes "aa" untested, then "aa bb" at 5 fits and
    // "aa bb ccc" at 9 does not, giving the lines "aa bb" and "ccc".
    bool    any = false;
    for (int32_t at = 0;;) {
        while (at < t.length && is_space(t.chars[at])) {
            ++at;
        }
        if (at >= t.length) {
            // Ending at the last word drops trailing spaces; a line without words becomes a blank
            // one.
            add_line(ctx, t, start, any ? end : start);
            return;
        }
        if (t.chars[at] == '\n') {
            add_line(ctx, t, start, any ? end : start);
            start = end = at + 1;
            any         = false;
            ++at;
            continue;
        }
        const int32_t word = at;
        while (at < t.length && !is_space(t.chars[at]) && t.chars[at] != '\n') {
            ++at;
        }
        // Measures the slice from the line's start rather than adding up words, so the spaces
        // between them count. A line's first word skips the test, which is how a word wider than
        // the line gets in without leaving a blank line above it.
        if (any && measure(ctx, t.chars + start, at - start, t.settings).width > width + kNear) {
            add_line(ctx, t, start, end);
            start = word;
        }
        end = at;
        any = true;
    }
}

// --- sizing
// -------------------------------------------------------------------------------------------------

float& size_of(Element& e, bool x) {
    // The sizing code is written once for both axes: x picks the width, otherwise the height.
    return x ? e.w : e.h;
}
float& least_of(Element& e, bool x) {
    return x ? e.minW : e.minH;
}
const PortUiSizing& sizing_of(const Element& e, bool x) {
    return x ? e.decl.layout.width : e.decl.layout.height;
}
bool clips(const Element& e, bool x) {
    return x ? e.decl.clip.horizontal : e.decl.clip.vertical;
}
float padding_of(const Element& e, bool x) {
    const PortUiPadding& p = e.decl.layout.padding;
    return x ? float(p.left) + float(p.right) : float(p.top) + float(p.bottom);
}
// True when the children follow one another on this axis, so that their sizes add up; across it
// the largest one counts.
bool along(const Element& e, bool x) {
    return (e.decl.layout.direction == kUiLeftToRight) == x;
}

// The element's size on the axis from its children as they stand (fit and grow: the content; fixed: its
// size; a fraction waits for its parent) and the least size its content can shrink to.
void fit_to_children(PortLayoutContext* ctx, Element& e, bool x) {
    const PortUiSizing& s = sizing_of(e, x);
    // A text's size comes from measuring and wrapping; going on would overwrite it with that of a
    // box without children.
    if (e.text >= 0) {
        return;
    }
    float content = 0, least = 0;
    for (int32_t i = 0; i < e.childCount; ++i) {
        Element& c = ctx->elements[ctx->children[e.firstChild + i]];
        // Children 30 and 50 wide, a gap of 10 and padding of 5 on each side make 100 along the
        // flow, but 60 across it.
        if (along(e, x)) {
            content += size_of(c, x);
            least += least_of(c, x);
        } else {
            content = std::max(content, size_of(c, x));
            least   = std::max(least, least_of(c, x));
        }
    }
    if (along(e, x) && e.childCount > 1) {
        const float gaps = float(e.decl.layout.childGap) * float(e.childCount - 1);
        content += gaps;
        least += gaps;
    }
    const float pad = padding_of(e, x);
    switch (s.kind) {
        case kUiSizeFixed:
            // For a fixed size min holds the size itself.
            size_of(e, x)  = s.min;
            least_of(e, x) = s.min;
            break;
        case kUiSizeFraction:
            size_of(e, x)  = 0;
            least_of(e, x) = 0;
            break;
        default:
            size_of(e, x)  = limit(s, content + pad);
            // An element that clips may be smaller than its content, since the rest can be
            // scrolled to, so its declared minimum is its only floor.
            least_of(e, x) = clips(e, x) ? s.min : limit(s, least + pad);
            break;
    }
}

// Takes the shortfall (free is negative) from the largest children first. With sizes 100, 60 and
// 40 and free at -50, the first round cuts 100 to 60 and the next takes 5 from both 60s, leaving
// 55, 55 and 40. Children at their least size drop out, and what cannot be absorbed overflows the
// parent.
void shrink_children(PortLayoutContext* ctx, const Element& p, bool x, float free) {
    int32_t count = 0;
    for (int32_t i = 0; i < p.childCount; ++i) {
        const int32_t index = ctx->children[p.firstChild + i];
        Element&      c     = ctx->elements[index];
        const uint8_t kind  = sizing_of(c, x).kind;
        if ((kind == kUiSizeFit || kind == kUiSizeGrow) && size_of(c, x) > least_of(c, x) + kNear) {
            ctx->scratch[count++] = index;
        }
    }
    // A round levels the largest with the next size, uses up the shortfall or drops a child. The
    // cap on rounds ends the loop should rounding stall it.
    for (int32_t rounds = 0; free < -kNear && count > 0 && rounds < 4 * p.childCount + 8; ++rounds) {
        float largest = 0, second = 0;
        for (int32_t i = 0; i < count; ++i) {
            largest = std::max(largest, size_of(ctx->elements[ctx->scratch[i]], x));
        }
        int32_t at_largest = 0;
        for (int32_t i = 0; i < count; ++i) {
            const float v = size_of(ctx->elements[ctx->scratch[i]], x);
            if (v >= largest - kNear) {
                ++at_largest;
            } else {
                second = std::max(second, v);
            }
        }
        // Stops at the next size down, because from there on the children of that size have to
        // share the loss.
        const float cut = std::min(largest - second, -free / float(at_largest));
        for (int32_t i = 0; i < count;) {
            Element&    c    = ctx->elements[ctx->scratch[i]];
            float&      v    = size_of(c, x);
            const float was  = v;
            bool        gone = false;
            if (v >= largest - kNear) {
                v = std::max(least_of(c, x), v - cut);
                free += was - v;
                gone = v <= least_of(c, x) + kNear;
            }
            if (gone) {
                // The last entry fills the hole and is looked at next, so i does not advance.
                ctx->scratch[i] = ctx->scratch[--count];
            } else {
                ++i;
            }
        }
    }
}

// The mirror of shrink_children: the smallest grow children rise first. Sizes 20 and 50 with 60
// free become 50 and 50, then 65 and 65. If the first had a maximum of 55 it would stop there, and
// the second would take the rest and end at 75.
void grow_children(PortLayoutContext* ctx, const Element& p, bool x, float free) {
    int32_t count = 0;
    for (int32_t i = 0; i < p.childCount; ++i) {
        const int32_t       index = ctx->children[p.firstChild + i];
        Element&            c     = ctx->elements[index];
        const PortUiSizing& s     = sizing_of(c, x);
        if (s.kind == kUiSizeGrow && (s.max == 0 || size_of(c, x) < s.max - kNear)) {
            ctx->scratch[count++] = index;
        }
    }
    for (int32_t rounds = 0; free > kNear && count > 0 && rounds < 4 * p.childCount + 8; ++rounds) {
        float smallest = kUnlimited, second = kUnlimited;
        for (int32_t i = 0; i < count; ++i) {
            smallest = std::min(smallest, size_of(ctx->elements[ctx->scratch[i]], x));
        }
        int32_t at_smallest = 0;
        for (int32_t i = 0; i < count; ++i) {
            const float v = size_of(ctx->elements[ctx->scratch[i]], x);
            if (v <= smallest + kNear) {
                ++at_smallest;
            } else {
                second = std::min(second, v);
            }
        }
        const float add = std::min(second - smallest, free / float(at_smallest));
        for (int32_t i = 0; i < count;) {
            Element&            c    = ctx->elements[ctx->scratch[i]];
            const PortUiSizing& s    = sizing_of(c, x);
            float&              v    = size_of(c, x);
            bool                gone = false;
            if (v <= smallest + kNear) {
                const float was = v;
                v += add;
                if (s.max > 0 && v >= s.max - kNear) {
                    v    = s.max;
                    gone = true;
                }
                // Charges what the child really took, so whatever its maximum refused is left for
                // the others in the next round.
                free -= v - was;
            }
            if (gone) {
                ctx->scratch[i] = ctx->scratch[--count];
            } else {
                ++i;
            }
        }
    }
}

// Settles the children on one axis from a parent already settled on it. Along the flow they
// compete for the space; across it each is fitted to the inner size on its own.
void size_children(PortLayoutContext* ctx, const Element& p, bool x) {
    if (p.childCount == 0) {
        return;
    }
    const float inner = std::max(0.0f, (x ? p.w : p.h) - padding_of(p, x));
    if (along(p, x)) {
        const float gaps  = float(p.decl.layout.childGap) * float(p.childCount - 1);
        float       total = gaps;
        for (int32_t i = 0; i < p.childCount; ++i) {
            Element&            c = ctx->elements[ctx->children[p.firstChild + i]];
            const PortUiSizing& s = sizing_of(c, x);
            if (s.kind == kUiSizeFraction) {
                // Fractions share what the gaps leave: with 210 inside, a gap of 10 and two
                // halves, each gets 100 and the row is exactly full.
                size_of(c, x) = std::max(0.0f, inner - gaps) * s.min;
                if (s.max > 0) {
                    size_of(c, x) = std::min(size_of(c, x), s.max);
                }
            }
            total += size_of(c, x);
        }
        const float free = inner - total;
        // A parent that clips on this axis lets its content run over instead of squeezing it,
        // which is what leaves something to scroll.
        if (free < 0 && !clips(p, x)) {
            shrink_children(ctx, p, x, free);
        } else if (free > 0) {
            grow_children(ctx, p, x, free);
        }
        return;
    }
    for (int32_t i = 0; i < p.childCount; ++i) {
        Element&            c = ctx->elements[ctx->children[p.firstChild + i]];
        const PortUiSizing& s = sizing_of(c, x);
        float&              v = size_of(c, x);
        if (s.kind == kUiSizeFraction) {
            v = inner * s.min;
            if (s.max > 0) {
                v = std::min(v, s.max);
            }
        } else if (s.kind == kUiSizeGrow) {
            v = limit(s, inner);
        } else if (s.kind == kUiSizeFit && v > inner && !clips(p, x)) {
            // Holds an oversized child to the parent's inside, down to its least size and no
            // further, so it can still stick out.
            v = std::max(least_of(c, x), inner);
        }
    }
}

// A float takes its target's size for grow and fraction; its own content otherwise.
void size_float(PortLayoutContext* ctx, Element& e, bool x) {
    const PortUiSizing& s      = sizing_of(e, x);
    const Element&      t      = ctx->elements[e.target];
    const float         parent = x ? t.w : t.h;
    if (s.kind == kUiSizeGrow) {
        size_of(e, x) = limit(s, parent);
    } else if (s.kind == kUiSizeFraction) {
        size_of(e, x) = parent * s.min;
    }
}

// Settles one axis from the top down in a single forward walk. A float is sized before its own
// children because they take their sizes from it in the same step.
void size_axis(PortLayoutContext* ctx, bool x) {
    Element& root    = ctx->elements[0];
    size_of(root, x) = x ? ctx->width : ctx->height;
    for (int32_t i = 0; i < ctx->elementCount; ++i) {
        Element& e = ctx->elements[i];
        if (e.floating) {
            size_float(ctx, e, x);
        }
        size_children(ctx, e, x);
    }
}

// --- placing
// ------------------------------------------------------------------------------------------------

float attach_share(uint8_t point, bool x) {
    // The nine attach points run down the columns: point / 3 is the column and point % 3 the row.
    // Point 5 is column 1, row 2, with shares 0.5 and 1: the middle of the bottom edge.
    const int part = x ? point / 3 : point % 3;
    return part == 0 ? 0.0f : part == 1 ? 0.5f : 1.0f;
}

// Gives each child its position and the clip it is under, from a parent that is already sized and
// placed.
void place_children(PortLayoutContext* ctx, const Element& p) {
    if (p.childCount == 0) {
        return;
    }
    const PortUiLayout& l       = p.decl.layout;
    const bool          cuts    = p.decl.clip.horizontal || p.decl.clip.vertical;
    float               clip[4] = {p.clip[0], p.clip[1], p.clip[2], p.clip[3]};
    bool                clipped = p.clipped;
    if (cuts) {
        const float own[4] = {p.x, p.y, p.x + p.w, p.y + p.h};
        // Nested clips narrow one another: the children's cut is the overlap of the one the parent
        // is under and the parent's own box.
        if (clipped) {
            clip[0] = std::max(clip[0], own[0]);
            clip[1] = std::max(clip[1], own[1]);
            clip[2] = std::min(clip[2], own[2]);
            clip[3] = std::min(clip[3], own[3]);
        } else {
            std::memcpy(clip, own, sizeof clip);
        }
        clipped = true;
    }
    // The scroll offset moves the children and not the parent, and it is ignored unless the parent
    // clips.
    const float left   = p.x + float(l.padding.left) + (cuts ? p.decl.clip.childOffsetX : 0);
    const float top    = p.y + float(l.padding.top) + (cuts ? p.decl.clip.childOffsetY : 0);
    const float innerW = p.w - float(l.padding.left) - float(l.padding.right);
    const float innerH = p.h - float(l.padding.top) - float(l.padding.bottom);
    const bool  flowX  = l.direction == kUiLeftToRight;
    float       total  = float(l.childGap) * float(p.childCount - 1);
    for (int32_t i = 0; i < p.childCount; ++i) {
        const Element& c = ctx->elements[ctx->children[p.firstChild + i]];
        total += flowX ? c.w : c.h;
    }
    // Negative when the children overflow; centring then lets them stick out equally at both ends.
    float free = (flowX ? innerW : innerH) - total;
    if (flowX ? p.decl.clip.horizontal : p.decl.clip.vertical) {
        free = std::max(0.0f, free);  // a scrolled list starts at its top, however long
    }
    const uint8_t flow_align = flowX ? l.alignX : l.alignY;
    // With 200 inside, children of 50 and 30 and a gap of 10, free is 110, so the first child
    // starts at 0, 55 or 110 for start, centre or end.
    float         at         = flow_align == kUiAlignEnd ? free : flow_align == kUiAlignCentre ? free / 2 : 0;
    for (int32_t i = 0; i < p.childCount; ++i) {
        Element&      c          = ctx->elements[ctx->children[p.firstChild + i]];
        const uint8_t cross      = flowX ? l.alignY : l.alignX;
        const float   cross_free = flowX ? innerH - c.h : innerW - c.w;
        const float   cross_at   = cross == kUiAlignEnd      ? cross_free
                                   : cross == kUiAlignCentre ? cross_free / 2
                                                             : 0;
        c.x                      = flowX ? left + at : left + cross_at;
        c.y                      = flowX ? top + cross_at : top + at;
        at += (flowX ? c.w : c.h) + float(l.childGap);
        std::memcpy(c.clip, clip, sizeof clip);
        c.clipped    = clipped;
        c.positioned = true;
    }
}

// Places a root and everything in its flow, parents before children.
void place_tree(PortLayoutContext* ctx, int32_t root) {
    // A stack in scratch takes the place of recursion. An element is pushed once, by its parent,
    // so room for every element is enough. Sizing, which also uses scratch, is finished by now.
    int32_t depth         = 0;
    ctx->scratch[depth++] = root;
    while (depth > 0) {
        const Element& p = ctx->elements[ctx->scratch[--depth]];
        place_children(ctx, p);
        for (int32_t i = p.childCount - 1; i >= 0; --i) {
            ctx->scratch[depth++] = ctx->children[p.firstChild + i];
        }
    }
}

// Lines up a point of the float with a point of its target: the float's left edge attached to the
// right edge of a target at 100 and 200 wide puts the float at 300.
void place_float(PortLayoutContext* ctx, Element& e) {
    const Element&        t = ctx->elements[e.target];
    const PortUiFloating& f = e.decl.floating;
    e.x = t.x + t.w * attach_share(f.parentAttach, true) - e.w * attach_share(f.elementAttach, true) +
          f.offsetX;
    e.y = t.y + t.h * attach_share(f.parentAttach, false) - e.h * attach_share(f.elementAttach, false) +
          f.offsetY;
    // Expanding comes after attaching and works on both sides: with expandWidth 4 a float at 300
    // and 50 wide ends up at 296 and 58 wide. Its children keep their sizes but are placed inside
    // the larger box.
    e.x -= f.expandWidth;
    e.y -= f.expandHeight;
    e.w += 2 * f.expandWidth;
    e.h += 2 * f.expandHeight;
    // The edges copied below count only when the float asks for clipping and its target is itself
    // under a clip.
    e.clipped = f.clipTo == kUiClipToParent && t.clipped;
    std::memcpy(e.clip, t.clip, sizeof e.clip);
    e.positioned = true;
}

void place_all(PortLayoutContext* ctx) {
    Element& root   = ctx->elements[0];
    root.x          = 0;
    root.y          = 0;
    root.positioned = true;
    place_tree(ctx, 0);
    // A float placed by id may name an element of a later float: each round places those whose target is
    // placed; what is left (a float aimed inside itself) goes to the area's corner.
    bool left = ctx->rootCount > 0;
    // Each round places at least one more float or shows that none of the rest can be placed, so
    // one round per float settles even a chain declared in reverse.
    for (int32_t round = 0; left && round <= ctx->rootCount; ++round) {
        left = false;
        for (int32_t r = 0; r < ctx->rootCount; ++r) {
            Element& e = ctx->elements[ctx->roots[r].element];
            if (e.positioned) {
                continue;
            }
            if (!ctx->elements[e.target].positioned) {
                left = true;
                continue;
            }
            place_float(ctx, e);
            place_tree(ctx, ctx->roots[r].element);
        }
    }
    for (int32_t r = 0; r < ctx->rootCount; ++r) {
        Element& e = ctx->elements[ctx->roots[r].element];
        if (!e.positioned) {
            // Aiming at the root breaks a circle, such as two floats that each name the other.
            e.target = 0;
            place_float(ctx, e);
            place_tree(ctx, ctx->roots[r].element);
        }
    }
}

// --- commands
// -----------------------------------------------------------------------------------------------

PortLayoutCommand* push_command(PortLayoutContext* ctx, uint8_t kind, const PortLayoutBox& box, uint32_t id,
                                int16_t z) {
    if (ctx->commandCount >= kMostCommands) {
        say(ctx, &ctx->saidCommands, "more than %d render commands in a frame: the rest are dropped",
            kMostCommands);
        // Callers that fill in more fields have to check for this. The walk itself goes on, so
        // hits and scroll limits are still recorded.
        return nullptr;
    }
    PortLayoutCommand* c = &ctx->commands[ctx->commandCount++];
    *c                   = PortLayoutCommand{};
    c->kind              = kind;
    c->box               = box;
    c->id                = id;
    c->zIndex            = z;
    return c;
}

PortLayoutBox box_of(const Element& e) {
    return {e.x, e.y, e.w, e.h};
}

// What an element draws beneath its children: a text's lines, or a box's fill and the start of its
// scissor. Elements with an id are also filed here for the pointer and for lookups.
void emit_before(PortLayoutContext* ctx, int32_t index, int16_t z, int32_t rank) {
    Element&            e   = ctx->elements[index];
    const uint32_t      id  = e.decl.id.id;
    const PortLayoutBox box = box_of(e);
    if (e.text >= 0) {
        const TextRecord& t = ctx->texts[e.text];
        for (int32_t i = 0; i < t.lineCount; ++i) {
            const Line& line = ctx->lines[t.firstLine + i];
            if (line.length == 0) {
                continue;
            }
            const float        share = t.settings.textAlignment == kUiTextCentre  ? 0.5f
                                       : t.settings.textAlignment == kUiTextRight ? 1.0f
                                                                                  : 0.0f;
            PortLayoutCommand* c     = push_command(
                    ctx, kLayoutText,
                    {e.x + (e.w - line.width) * share, e.y + float(i) * t.lineHeight, line.width, t.lineHeight},
                    id, z);
            if (c != nullptr) {
                c->colour       = t.settings.colour;
                c->text         = t.chars + line.start;
                c->textLength   = line.length;
                c->textSettings = t.settings;
            }
        }
        return;
    }
    // Hits are filed in drawing order, parents before children; layout_update_scroll depends on
    // that to reach the innermost scroller.
    if (id != 0 && ctx->hitCount <= kLayoutMostElements) {
        Hit& hit = ctx->hits[ctx->hitCount++];
        hit.id   = id;
        hit.box  = box;
        std::memcpy(hit.clip, e.clip, sizeof hit.clip);
        hit.clipped     = e.clipped;
        hit.rank        = rank;
        bool      fresh = false;
        DoneSlot* slot  = find_slot(ctx->done, ctx->doneStamp, id, &fresh);
        // Where an id is repeated, the first one drawn keeps the lookup slot. Later ones still
        // have hits of their own and so still answer to the pointer.
        if (slot != nullptr && fresh) {
            slot->id    = id;
            slot->stamp = ctx->doneStamp;
            slot->hit   = ctx->hitCount - 1;
        }
    }
    const PortUiElement& d    = e.decl;
    // An element has at most one fill: custom data goes before a picture, and a picture before a
    // plain colour. The background's alpha matters only to the choice of a plain rectangle.
    uint8_t              kind = d.customData != nullptr ? kLayoutCustom
                                : d.picture != nullptr  ? kLayoutPicture
                                                        : kLayoutNone;
    if (kind == kLayoutNone && d.backgroundColour.a > 0) {
        kind = kLayoutRectangle;
    }
    if (kind != kLayoutNone) {
        PortLayoutCommand* c = push_command(ctx, kind, box, id, z);
        if (c != nullptr) {
            c->colour     = d.backgroundColour;
            c->radius     = d.cornerRadius;
            c->customData = d.customData;
            c->picture    = d.picture;
            c->userData   = d.userData;
        }
    }
    // Opened after the element's own fill and closed in emit_after, so it spans the children, the
    // border and the bars.
    if (d.clip.horizontal || d.clip.vertical) {
        push_command(ctx, kLayoutScissorStart, box, id, z);
    }
}

// Works out how far the element can scroll and holds its offset within that. Measuring from the
// first child rather than the box's edge cancels the offset the children were placed with.
// Children from 100 to 500 with padding of 10 at both ends make 420, so a box 200 high gets a
// mostY of 220.
void remember_scroll(PortLayoutContext* ctx, const Element& e) {
    if (e.decl.id.id == 0) {
        return;
    }
    float right = e.x, bottom = e.y, first_x = kUnlimited, first_y = kUnlimited;
    for (int32_t i = 0; i < e.childCount; ++i) {
        const Element& c = ctx->elements[ctx->children[e.firstChild + i]];
        first_x          = std::min(first_x, c.x);
        first_y          = std::min(first_y, c.y);
        right            = std::max(right, c.x + c.w);
        bottom           = std::max(bottom, c.y + c.h);
    }
    const PortUiPadding& p         = e.decl.layout.padding;
    const float          content_w = e.childCount > 0 ? right - first_x + float(p.left) + float(p.right) : 0;
    const float          content_h = e.childCount > 0 ? bottom - first_y + float(p.top) + float(p.bottom) : 0;
    ScrollRecord*        record    = nullptr;
    ScrollRecord*        stale     = nullptr;
    // A record with the same id beats a reusable one, so the search goes on after a stale slot is
    // found. In layout 10 a record stamped 9 is spared, as its element may still come in this
    // walk, while one stamped 8 can be reused.
    for (int32_t i = 0; i < kScrollSlots && record == nullptr; ++i) {
        ScrollRecord& r = ctx->scrolls[i];
        if (r.id == e.decl.id.id && r.stamp != 0) {
            record = &r;
        } else if (stale == nullptr && (r.stamp == 0 || r.stamp + 1 < ctx->doneStamp)) {
            stale = &r;
        }
    }
    if (record == nullptr) {
        if (stale == nullptr) {
            return;  // more scrolling elements than records: this one keeps no offset of its own
        }
        record     = stale;
        *record    = ScrollRecord{};
        record->id = e.decl.id.id;
    }
    record->stamp = ctx->doneStamp;
    record->mostX = e.decl.clip.horizontal ? std::max(0.0f, content_w - e.w) : 0;
    record->mostY = e.decl.clip.vertical ? std::max(0.0f, content_h - e.h) : 0;
    // Content that became shorter pulls the offset back: -220 becomes -150 once the most is 150.
    record->x     = std::clamp(record->x, -record->mostX, 0.0f);
    record->y     = std::clamp(record->y, -record->mostY, 0.0f);
}

// What an element draws over its children: its border, the bars between them, then the end of its
// scissor.
void emit_after(PortLayoutContext* ctx, int32_t index, int16_t z) {
    const Element&           e  = ctx->elements[index];
    const PortUiElement&     d  = e.decl;
    const PortUiBorderWidths bw = d.border.width;
    if (e.text >= 0) {
        return;
    }
    if (bw.left > 0 || bw.right > 0 || bw.top > 0 || bw.bottom > 0) {
        PortLayoutCommand* c = push_command(ctx, kLayoutBorder, box_of(e), d.id.id, z);
        if (c != nullptr) {
            c->colour      = d.border.colour;
            c->radius      = d.cornerRadius;
            c->borderWidth = bw;
        }
    }
    // A bar across the element in the middle of each gap between children.
    if (bw.betweenChildren > 0) {
        const float half  = float(bw.betweenChildren) / 2;
        const bool  flowX = d.layout.direction == kUiLeftToRight;
        for (int32_t i = 1; i < e.childCount; ++i) {
            const Element&      a   = ctx->elements[ctx->children[e.firstChild + i - 1]];
            const Element&      b   = ctx->elements[ctx->children[e.firstChild + i]];
            // Children from 0 to 50 and from 60 to 90 have the middle of their gap at 55, so a bar
            // 4 wide runs from 53 to 57.
            const float         mid = flowX ? (a.x + a.w + b.x) / 2 : (a.y + a.h + b.y) / 2;
            const PortLayoutBox bar = flowX ? PortLayoutBox{mid - half, e.y, float(bw.betweenChildren), e.h}
                                            : PortLayoutBox{e.x, mid - half, e.w, float(bw.betweenChildren)};
            PortLayoutCommand*  c   = push_command(ctx, kLayoutRectangle, bar, d.id.id, z);
            if (c != nullptr) {
                c->colour = d.border.colour;
            }
        }
    }
    if (d.clip.horizontal || d.clip.vertical) {
        push_command(ctx, kLayoutScissorEnd, box_of(e), d.id.id, z);
        remember_scroll(ctx, e);
    }
}

// Walks a root's tree without recursion. An element emits its first part, then stacks its second
// part with its children above it, so the second part comes up when the whole subtree is done.
void emit_tree(PortLayoutContext* ctx, int32_t root, int16_t z, int32_t rank) {
    int32_t depth        = 0;
    ctx->visits[depth++] = {root, false};
    while (depth > 0) {
        const Visit v = ctx->visits[--depth];
        if (v.after) {
            emit_after(ctx, v.element, z);
            continue;
        }
        emit_before(ctx, v.element, z, rank);
        ctx->visits[depth++] = {v.element, true};
        const Element& e     = ctx->elements[v.element];
        // Pushed last to first, so that the first child is popped first and later siblings draw
        // over it.
        for (int32_t i = e.childCount - 1; i >= 0; --i) {
            ctx->visits[depth++] = {ctx->children[e.firstChild + i], false};
        }
    }
}

// Floats by z-index, keeping the order they were declared in among equals (a merge sort in the arena).
void sort_floats(PortLayoutContext* ctx) {
    RootRecord*   from = ctx->roots;
    RootRecord*   to   = ctx->rootScratch;
    const int32_t n    = ctx->rootCount;
    // Merges runs of 1, 2, 4 and so on. The two arrays swap roles after each pass, so an odd
    // number of passes leaves the result in the scratch array, to be copied back below.
    for (int32_t width = 1; width < n; width *= 2) {
        for (int32_t lo = 0; lo < n; lo += 2 * width) {
            const int32_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            int32_t       a = lo, b = mid, out = lo;
            while (a < mid && b < hi) {
                // Strictly less, so that on equal z the float declared earlier is taken first.
                to[out++] = from[b].z < from[a].z ? from[b++] : from[a++];
            }
            while (a < mid) {
                to[out++] = from[a++];
            }
            while (b < hi) {
                to[out++] = from[b++];
            }
        }
        std::swap(from, to);
    }
    if (from != ctx->roots) {
        std::memcpy(ctx->roots, from, sizeof(RootRecord) * size_t(n));
    }
}

// Replaces the last finished layout with this one. The flow goes out first whatever z the floats
// have, so even a float with a negative z draws over it.
void emit_all(PortLayoutContext* ctx) {
    ++ctx->doneStamp;
    // Unused slots carry stamp 0, so a wrapped counter moves on to 1, and the table is cleared so
    // that entries from the previous cycle cannot pass for new ones.
    if (ctx->doneStamp == 0) {
        ctx->doneStamp = 1;
        for (int32_t i = 0; i < kTableSlots; ++i) {
            ctx->done[i].stamp = 0;
        }
    }
    ctx->hitCount      = 0;
    ctx->doneRootCount = 0;
    auto emit_root     = [&](int32_t element, int16_t z) {
        const Element& e    = ctx->elements[element];
        DoneRoot&      root = ctx->doneRoots[ctx->doneRootCount];
        root.firstHit       = ctx->hitCount;
        root.captures       = e.floating && e.decl.floating.pointerCapture == kUiPointerCapture;
        root.box            = box_of(e);
        const bool cut      = e.floating && e.clipped;
        // A float is emitted outside its target's commands, where the clip it should respect is no
        // longer open, so that clip is repeated around it.
        if (cut) {
            push_command(ctx, kLayoutScissorStart,
                             {e.clip[0], e.clip[1], e.clip[2] - e.clip[0], e.clip[3] - e.clip[1]}, e.decl.id.id,
                             z);
        }
        emit_tree(ctx, element, z, ctx->doneRootCount);
        if (cut) {
            push_command(ctx, kLayoutScissorEnd,
                             {e.clip[0], e.clip[1], e.clip[2] - e.clip[0], e.clip[3] - e.clip[1]}, e.decl.id.id,
                             z);
        }
        root.hitCount = ctx->hitCount - root.firstHit;
        ++ctx->doneRootCount;
    };
    emit_root(0, 0);
    sort_floats(ctx);
    for (int32_t r = 0; r < ctx->rootCount; ++r) {
        emit_root(ctx->roots[r].element, ctx->roots[r].z);
    }
}

// A new element, all but its declaration reset: most are configured at once, so the declaration is only
// zeroed for those that are not (texts here, plain opens when they close).
Element& add_element(PortLayoutContext* ctx) {
    // Nothing is tested here: callers ask room_for_element first.
    Element& e   = ctx->elements[ctx->elementCount++];
    // The innermost open element, which becomes the target of a float attached to its parent.
    e.opener     = ctx->open[ctx->openCount - 1].element;
    e.target     = 0;
    e.firstChild = 0;
    e.childCount = 0;
    e.text       = -1;
    e.w = e.h = e.minW = e.minH = 0;
    e.x = e.y = 0;
    e.clip[0] = e.clip[1] = e.clip[2] = e.clip[3] = 0;
    e.clipped = e.floating = e.positioned = e.configured = false;
    return e;
}

bool room_for_element(PortLayoutContext* ctx) {
    // Not >=, because the root takes one of the array's kLayoutMostElements + 1 places without
    // counting towards the cap.
    if (ctx->elementCount > kLayoutMostElements) {
        say(ctx, &ctx->saidCap, "more than %d elements in a frame: the rest are dropped",
            kLayoutMostElements);
        return false;
    }
    return true;
}

// The right and bottom edges count as inside, unlike in the clip test of layout_set_pointer.
bool inside(const PortLayoutBox& b, float x, float y) {
    return x >= b.x && y >= b.y && x <= b.x + b.w && y <= b.y + b.h;
}

}  // namespace

// Runs the same carving without memory to get the total. The extra 16 bytes cover what
// layout_create skips to align the caller's block.
size_t layout_memory_size() {
    Carver c;
    carve(c, nullptr);
    return c.offset + 16;
}

// Builds a context inside the caller's block, which has to outlive it; null when the block is
// missing or too small. It does not become current by itself.
PortLayoutContext* layout_create(void* memory, size_t bytes, float width, float height,
                                 PortLayoutErrorHandler handler, void* user) {
    if (memory == nullptr || bytes < layout_memory_size()) {
        return nullptr;
    }
    char*  base = static_cast<char*>(memory);
    // An address 4 past a multiple of 16 skips 12 bytes; an aligned one skips none.
    size_t skip = (16 - reinterpret_cast<uintptr_t>(base) % 16) % 16;
    Carver c;
    c.base                 = base + skip;
    PortLayoutContext* ctx = new (c.base) PortLayoutContext();
    carve(c, ctx);
    // The tables start out of date: every stamp is 0 and the first frame's stamp is 1.
    std::memset(static_cast<void*>(ctx->current), 0, sizeof(Slot) * kTableSlots);
    std::memset(static_cast<void*>(ctx->done), 0, sizeof(DoneSlot) * kTableSlots);
    std::memset(static_cast<void*>(ctx->scrolls), 0, sizeof(ScrollRecord) * kScrollSlots);
    ctx->handler     = handler;
    ctx->handlerUser = user;
    ctx->width       = size_value(width);
    ctx->height      = size_value(height);
    return ctx;
}

void layout_make_current(PortLayoutContext* context) {
    current_context = context;
}

PortLayoutContext* layout_current() {
    return current_context;
}

void layout_set_size(float width, float height) {
    if (current_context != nullptr) {
        current_context->width  = size_value(width);
        current_context->height = size_value(height);
    }
}

// Texts are measured both when they are added and while layout_end wraps them, so the measurer and
// its user data have to stay valid through the whole frame.
void layout_set_measurer(PortLayoutMeasurer measurer, void* user) {
    if (current_context != nullptr) {
        current_context->measurer    = measurer;
        current_context->measureUser = user;
    }
}

// Collects the elements under the pointer from the last finished layout. The list is not refreshed
// by a new layout, so this has to be called again for hover to follow it.
void layout_set_pointer(float x, float y, bool down) {
    (void)down;  // clicks are the kit's: it pairs presses and releases itself
    PortLayoutContext* ctx = current_context;
    if (ctx == nullptr) {
        return;
    }
    ctx->hoverCount = 0;
    // From the root drawn last to the first, so hovers starts with the topmost, an order
    // layout_update_scroll relies on.
    for (int32_t r = ctx->doneRootCount - 1; r >= 0; --r) {
        const DoneRoot& root = ctx->doneRoots[r];
        for (int32_t i = 0; i < root.hitCount; ++i) {
            const Hit& hit = ctx->hits[root.firstHit + i];
            if (!inside(hit.box, x, y)) {
                continue;
            }
            if (hit.clipped && (x < hit.clip[0] || y < hit.clip[1] || x >= hit.clip[2] || y >= hit.clip[3])) {
                continue;
            }
            ctx->hovers[ctx->hoverCount++] = {hit.id, r};
        }
        // A capturing float hides what lies beneath its whole box, even at points where none of
        // its elements was hit.
        if (root.captures && inside(root.box, x, y)) {
            break;
        }
    }
}

// Gives the wheel to one element. In the topmost root that has a scroller under the pointer the
// last match wins, and as parents come first that is the inner of two nested ones. This changes
// just the stored offset; it shows once the caller reads it with layout_scroll_offset and declares
// it as the child offset.
void layout_update_scroll(float wheel_x, float wheel_y) {
    PortLayoutContext* ctx = current_context;
    if (ctx == nullptr || (wheel_x == 0 && wheel_y == 0) || !std::isfinite(wheel_x) ||
        !std::isfinite(wheel_y)) {
        return;
    }
    ScrollRecord* chosen = nullptr;
    int32_t       rank   = -1;
    for (int32_t i = 0; i < ctx->hoverCount; ++i) {
        if (rank >= 0 && ctx->hovers[i].rank != rank) {
            break;  // the topmost float that scrolls takes the wheel
        }
        for (int32_t s = 0; s < kScrollSlots; ++s) {
            ScrollRecord& r = ctx->scrolls[s];
            // The stamp test leaves out records whose elements were not in the last finished
            // layout.
            if (r.id == ctx->hovers[i].id && r.stamp == ctx->doneStamp && r.stamp != 0) {
                chosen = &r;
                rank   = ctx->hovers[i].rank;
            }
        }
    }
    if (chosen != nullptr) {
        chosen->x = std::clamp(chosen->x + wheel_x, -chosen->mostX, 0.0f);
        // From -50 a step of -200 stops at -220 when mostY is 220.
        chosen->y = std::clamp(chosen->y + wheel_y, -chosen->mostY, 0.0f);
    }
}

// Also answers for an element that has been away for some layouts, as long as its record was not
// reused, so a list shown again can resume where it was. On false x and y are left as they were.
bool layout_scroll_offset(uint32_t id, float* x, float* y) {
    PortLayoutContext* ctx = current_context;
    if (ctx == nullptr || id == 0) {
        return false;
    }
    for (int32_t s = 0; s < kScrollSlots; ++s) {
        const ScrollRecord& r = ctx->scrolls[s];
        if (r.id == id && r.stamp != 0) {
            *x = r.x;
            *y = r.y;
            return true;
        }
    }
    return false;
}

// Starts a frame by resetting counts, not contents. The finished layout's hits and table are
// untouched, so hover and lookups keep working during the declarations.
void layout_begin() {
    PortLayoutContext* ctx = current_context;
    if (ctx == nullptr) {
        return;
    }
    ctx->building         = true;
    ctx->elementCount     = 0;
    ctx->childrenCount    = 0;
    ctx->childBufferCount = 0;
    ctx->textCount        = 0;
    ctx->lineCount        = 0;
    ctx->rootCount        = 0;
    ctx->commandCount     = 0;
    ctx->dropped          = 0;
    ctx->saidCap = ctx->saidDepth = ctx->saidDuplicate = ctx->saidLines = ctx->saidCommands = false;
    ctx->saidParent = ctx->saidMeasurer = false;
    // Raising the stamp empties the id table at once; the real clearing is needed only when the
    // counter wraps.
    if (++ctx->currentStamp == 0) {
        ctx->currentStamp = 1;
        std::memset(static_cast<void*>(ctx->current), 0, sizeof(Slot) * kTableSlots);
    }
    // The root: the whole area, its children left to right.
    Element& root           = ctx->elements[ctx->elementCount++];
    // Element 0 is also the target of floats that find no other. layout_close does not close it;
    // layout_end collects its children.
    root                    = Element{};
    root.decl.layout.width  = {ctx->width, ctx->width, kUiSizeFixed};
    root.decl.layout.height = {ctx->height, ctx->height, kUiSizeFixed};
    ctx->open[0]            = {0, 0};
    ctx->openCount          = 1;
}

void layout_open() {
    PortLayoutContext* ctx = current_context;
    if (ctx == nullptr || !ctx->building) {
        return;
    }
    // Nothing is added inside a dropped element, but its opens are still counted so that the
    // caller's closes pair up: open, open, close, close takes the count through 1, 2, 1, 0.
    if (ctx->dropped > 0) {
        ++ctx->dropped;
        return;
    }
    // The root holds one place of open, so kLayoutMostDepth elements can be nested below it.
    if (ctx->openCount > kLayoutMostDepth) {
        say(ctx, &ctx->saidDepth, "elements nested deeper than %d: the deeper ones are dropped",
            kLayoutMostDepth);
        ctx->dropped = 1;
        return;
    }
    if (!room_for_element(ctx)) {
        ctx->dropped = 1;
        return;
    }
    const int32_t index = ctx->elementCount;
    add_element(ctx);
    ctx->open[ctx->openCount++] = {index, ctx->childBufferCount};
}

// Describes the innermost open element, so it belongs between that element's open and close,
// before any child is opened. The root cannot be configured.
void layout_configure(const PortUiElement& declaration) {
    PortLayoutContext* ctx = current_context;
    if (ctx == nullptr || !ctx->building || ctx->dropped > 0 || ctx->openCount <= 1) {
        return;
    }
    const int32_t index = ctx->open[ctx->openCount - 1].element;
    Element&      e     = ctx->elements[index];
    e.decl              = declaration;
    e.configured        = true;
    clean(e.decl);
    const uint32_t id = e.decl.id.id;
    if (id != 0) {
        bool  fresh = false;
        // Configuring the same element twice finds its own index here and is not reported as a
        // duplicate.
        Slot* slot  = find_slot(ctx->current, ctx->currentStamp, id, &fresh);
        if (slot != nullptr && fresh) {
            slot->id    = id;
            slot->stamp = ctx->currentStamp;
            slot->index = index;
        } else if (slot != nullptr && slot->index != index) {
            say(ctx, &ctx->saidDuplicate,
                "two elements share the id of \"%.*s\" (%u): the later one is laid out "
                "but not found by id",
                std::min(e.decl.id.name.length, 128),
                e.decl.id.name.chars != nullptr ? e.decl.id.name.chars : "", unsigned(e.decl.id.offset));
        }
    }
    // The flag keeps a second configure from listing the float twice, which would emit its tree
    // twice.
    if (e.decl.floating.attachTo != kUiAttachNone && !e.floating) {
        e.floating                   = true;
        ctx->roots[ctx->rootCount++] = {index, e.decl.floating.zIndex};
    }
}

void layout_close() {
    PortLayoutContext* ctx = current_context;
    if (ctx == nullptr || !ctx->building) {
        return;
    }
    if (ctx->dropped > 0) {
        --ctx->dropped;
        return;
    }
    if (ctx->openCount <= 1) {
        return;  // the root closes itself when the pass ends
    }
    const OpenRecord record = ctx->open[--ctx->openCount];
    Element&         e      = ctx->elements[record.element];
    if (!e.configured) {
        e.decl       = PortUiElement{};
        e.configured = true;
    }
    // Say childBuffer holds a, and P opens at mark 1; b and c close, leaving a, b, c. Closing P
    // copies b and c into children, cuts the buffer back to a and then adds P.
    e.firstChild = ctx->childrenCount;
    e.childCount = ctx->childBufferCount - record.childMark;
    std::memcpy(ctx->children + ctx->childrenCount, ctx->childBuffer + record.childMark,
                sizeof(int32_t) * size_t(e.childCount));
    ctx->childrenCount += e.childCount;
    ctx->childBufferCount = record.childMark;
    // Just the width: heights depend on how the texts wrap, and that waits for the final widths in
    // layout_end.
    fit_to_children(ctx, e, true);
    if (!e.floating) {
        ctx->childBuffer[ctx->childBufferCount++] = record.element;
    }
}

// Adds a text as a finished child of the innermost open element, with no close to follow. A
// negative length means a terminated string, and null counts as empty whatever the length.
void layout_text(const char* text, int32_t length, const PortUiTextSettings& settings) {
    PortLayoutContext* ctx = current_context;
    if (ctx == nullptr || !ctx->building || ctx->dropped > 0 || !room_for_element(ctx)) {
        return;
    }
    const int32_t index = ctx->elementCount;
    Element&      e     = add_element(ctx);
    e.decl              = PortUiElement{};
    e.configured        = true;
    e.text              = ctx->textCount++;
    TextRecord& t       = ctx->texts[e.text];
    t                   = TextRecord{};
    t.chars             = text != nullptr ? text : "";
    t.length            = text == nullptr ? 0 : length < 0 ? int32_t(std::strlen(text)) : length;
    t.settings          = settings;
    clean_colour(&t.settings.colour);
    if (t.settings.wrapMode > kUiWrapNever) {
        t.settings.wrapMode = kUiWrapWords;
    }
    // Needed at once, since the parent fits its width to this one when it closes.
    measure_text(ctx, t, &e.w, &e.minW);
    ctx->childBuffer[ctx->childBufferCount++] = index;
}

// The passes depend on one another: widths decide the wrapping, wrapping decides the texts'
// heights, and those decide the boxes' heights and positions. The commands returned lie in the
// context's memory and hold until the next layout is emitted.
PortLayoutCommands layout_end() {
    PortLayoutContext* ctx = current_context;
    if (ctx == nullptr || !ctx->building) {
        return {};
    }
    // Elements left open close here, so that what they hold is still laid out.
    while (ctx->dropped > 0) {
        layout_close();
    }
    while (ctx->openCount > 1) {
        layout_close();
    }
    Element& root   = ctx->elements[0];
    root.firstChild = ctx->childrenCount;
    root.childCount = ctx->childBufferCount;
    std::memcpy(ctx->children + ctx->childrenCount, ctx->childBuffer,
                sizeof(int32_t) * size_t(root.childCount));
    ctx->childrenCount += root.childCount;
    ctx->building = false;

    for (int32_t r = 0; r < ctx->rootCount; ++r) {
        Element&              e = ctx->elements[ctx->roots[r].element];
        const PortUiFloating& f = e.decl.floating;
        // Targets are looked up here and not at configure, so a float can name an element declared
        // after it.
        e.target                = f.attachTo == kUiAttachParent ? e.opener : 0;
        if (f.attachTo == kUiAttachById) {
            bool        fresh = false;
            const Slot* slot =
                f.parentId != 0 ? find_slot(ctx->current, ctx->currentStamp, f.parentId, &fresh) : nullptr;
            // A float that names its own id is treated as if the id were not found.
            if (slot != nullptr && !fresh && slot->index != ctx->roots[r].element) {
                e.target = slot->index;
            } else {
                say(ctx, &ctx->saidParent,
                    "a floating element names a parent id (%u) that no element has: it "
                    "floats over the whole area",
                    unsigned(f.parentId));
            }
        }
    }
    size_axis(ctx, true);
    for (int32_t i = 0; i < ctx->elementCount; ++i) {
        Element& e = ctx->elements[i];
        if (e.text >= 0) {
            TextRecord& t = ctx->texts[e.text];
            // The width granted by the parent, which can be less than the natural one.
            wrap_text(ctx, t, e.w);
            // Lines cannot be squeezed, so the least height is the full height.
            e.h = e.minH = float(t.lineCount) * t.lineHeight;
        }
    }
    // Children come after their parents, so going backwards fits every parent to finished children.
    for (int32_t i = ctx->elementCount - 1; i >= 0; --i) {
        // The root is skipped because size_axis gives it the area's height.
        if (i > 0) {
            fit_to_children(ctx, ctx->elements[i], false);
        }
    }
    size_axis(ctx, false);
    place_all(ctx);
    emit_all(ctx);
    return {ctx->commands, ctx->commandCount};
}

// The name is borrowed, not copied. A report of a duplicate id prints it, so it has to live at
// least until the element is configured.
PortUiId layout_hash_id(const char* name, int32_t length, uint32_t index) {
    PortUiId id;
    if (name == nullptr) {
        name   = "";
        length = 0;
    } else if (length < 0) {
        length = int32_t(std::strlen(name));
    }
    // FNV-1a over the name, then a one-at-a-time mix of the index: the same every frame and every run.
    uint32_t base = 2166136261u;
    for (int32_t i = 0; i < length; ++i) {
        base = (base ^ uint8_t(name[i])) * 16777619u;
    }
    // 0 means no id everywhere here, so a hash of 0 becomes 1. baseId mixes in 0 and id mixes in
    // index + 1, which keeps the id for index 0 apart from baseId.
    id.baseId      = mix_index(base, 0) == 0 ? 1 : mix_index(base, 0);
    id.id          = mix_index(base, index + 1) == 0 ? 1 : mix_index(base, index + 1);
    id.offset      = index;
    id.name.chars  = name;
    id.name.length = length;
    return id;
}

// Answers from the list made by the last layout_set_pointer, so an element covered by a capturing
// float is not reported.
bool layout_pointer_over(uint32_t id) {
    PortLayoutContext* ctx = current_context;
    if (ctx == nullptr || id == 0) {
        return false;
    }
    for (int32_t i = 0; i < ctx->hoverCount; ++i) {
        if (ctx->hovers[i].id == id) {
            return true;
        }
    }
    return false;
}

PortLayoutElementData layout_element_data(uint32_t id) {
    PortLayoutContext* ctx = current_context;
    // Before any layout has finished, the zeroed slots would carry the current stamp and a lookup
    // would probe the whole table for nothing.
    if (ctx == nullptr || id == 0 || ctx->doneStamp == 0) {
        return {};
    }
    bool            fresh = false;
    const DoneSlot* slot  = find_slot(ctx->done, ctx->doneStamp, id, &fresh);
    // fresh means the search ended at an unclaimed slot: the last finished layout had no element
    // with this id.
    if (slot == nullptr || fresh) {
        return {};
    }
    return {ctx->hits[slot->hit].box, true};
}
