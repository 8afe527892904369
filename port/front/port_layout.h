// The front end's layout engine: an immediate-mode tree of boxes, declared anew every frame, laid out
// flexbox-fashion and handed back as render commands in drawing order.
//
// Each frame the screens open elements, configure them with a PortUiElement, add text elements and close
// them again. When the pass ends every axis is sized top-down: an element fits its content (children,
// padding and gaps, within its min and max), grows into its parent's free space (shared out so that the
// growing children end as equal as their limits let them), takes a fraction of its parent, or keeps a fixed
// size; children too large for their parent shrink, the largest first, down to what their own content needs.
// Texts are wrapped by words, at new lines or never, measured only through the registered measurer, and
// every line becomes a text command one line high. Floating elements leave their parent's flow and are
// placed at one of nine attach points of their parent, of an element named by id or of the whole area; the
// root tree draws first, then the floats by z-index (a stable order). An element that clips encloses its
// children's commands in a scissor start and end.
//
// All memory is one arena that the caller allocates once (layout_memory_size); nothing is allocated per
// frame. The element count and the nesting depth have caps; what lies past them is dropped, with one line a
// frame through the error handler, never written outside the arena. Hover and element boxes answer from the
// last finished layout, so an element reacts from the frame after the one it first appears in.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// --- declarations ------------------------------------------------------------------------------------------
// A colour of the layout, each channel 0..255.
struct PortUiColour {
    float r = 0, g = 0, b = 0, a = 0;
};

// A name the id was made from; kept for messages (a duplicate id names itself).
struct PortUiString {
    int32_t     length       = 0;
    const char* chars        = nullptr;
    bool        wholeProgram = false;  // the characters live for the program's life
};
// An element id: the hash of name and index, the index, the hash of the name alone, the name. All zero for
// an anonymous element.
struct PortUiId {
    uint32_t     id     = 0;
    uint32_t     offset = 0;
    uint32_t     baseId = 0;
    PortUiString name;
};

inline constexpr uint8_t kUiSizeFit      = 0;
inline constexpr uint8_t kUiSizeGrow     = 1;
inline constexpr uint8_t kUiSizeFraction = 2;
inline constexpr uint8_t kUiSizeFixed    = 3;
// One axis of an element's size: for a fraction, min is the share of the parent (0..1); a max of 0 is no
// limit.
struct PortUiSizing {
    float   min  = 0;
    float   max  = 0;
    uint8_t kind = kUiSizeFit;
};

inline constexpr uint8_t kUiAlignStart  = 0;  // left, top
inline constexpr uint8_t kUiAlignEnd    = 1;  // right, bottom
inline constexpr uint8_t kUiAlignCentre = 2;
inline constexpr uint8_t kUiLeftToRight = 0;
inline constexpr uint8_t kUiTopToBottom = 1;

struct PortUiPadding {
    uint16_t left = 0, right = 0, top = 0, bottom = 0;
};
struct PortUiLayout {
    PortUiSizing  width;
    PortUiSizing  height;
    PortUiPadding padding;
    uint16_t      childGap  = 0;
    uint8_t       alignX    = kUiAlignStart;
    uint8_t       alignY    = kUiAlignStart;
    uint8_t       direction = kUiLeftToRight;
};
struct PortUiCorners {
    float topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
};

// Attach points: 0 left-top, 1 left-centre, 2 left-bottom, 3 centre-top, 4 centre-centre, 5 centre-bottom,
// 6 right-top, 7 right-centre, 8 right-bottom.
inline constexpr uint8_t kUiAttachNone         = 0;
inline constexpr uint8_t kUiAttachParent       = 1;
inline constexpr uint8_t kUiAttachById         = 2;
inline constexpr uint8_t kUiAttachRoot         = 3;
inline constexpr uint8_t kUiPointerCapture     = 0;
inline constexpr uint8_t kUiPointerPassThrough = 1;
inline constexpr uint8_t kUiClipToNone         = 0;
inline constexpr uint8_t kUiClipToParent       = 1;  // cut by the clip its parent is drawn in
struct PortUiFloating {
    float    offsetX        = 0;
    float    offsetY        = 0;
    float    expandWidth    = 0;  // the box grows by this on the left and on the right
    float    expandHeight   = 0;
    uint32_t parentId       = 0;  // for kUiAttachById
    int16_t  zIndex         = 0;
    uint8_t  elementAttach  = 0;
    uint8_t  parentAttach   = 0;
    uint8_t  pointerCapture = kUiPointerCapture;
    uint8_t  attachTo       = kUiAttachNone;
    uint8_t  clipTo         = kUiClipToNone;
};
// A clipping (scrolling) element: children shifted by the offset and cut at the element's box.
struct PortUiClip {
    bool  horizontal   = false;
    bool  vertical     = false;
    float childOffsetX = 0;
    float childOffsetY = 0;
};
struct PortUiBorderWidths {
    uint16_t left = 0, right = 0, top = 0, bottom = 0, betweenChildren = 0;
};
struct PortUiBorder {
    PortUiColour       colour;
    PortUiBorderWidths width;
};

// The declaration of one element. Colours are 0..255 here.
struct PortUiElement {
    PortUiId       id;
    PortUiLayout   layout;
    PortUiColour   backgroundColour;
    PortUiCorners  cornerRadius;
    float          aspectRatio = 0;
    const void*    picture     = nullptr;
    PortUiFloating floating;
    void*          customData = nullptr;
    PortUiClip     clip;
    PortUiBorder   border;
    void*          userData = nullptr;
};

inline constexpr uint8_t kUiWrapWords    = 0;
inline constexpr uint8_t kUiWrapNewLines = 1;
inline constexpr uint8_t kUiWrapNever    = 2;
inline constexpr uint8_t kUiTextLeft     = 0;
inline constexpr uint8_t kUiTextCentre   = 1;
inline constexpr uint8_t kUiTextRight    = 2;
// How a text element is measured and drawn; the engine copies it.
struct PortUiTextSettings {
    uint32_t     userData = 0;
    PortUiColour colour;
    uint16_t     fontId        = 0;
    uint16_t     fontSize      = 0;
    uint16_t     letterSpacing = 0;
    uint16_t     lineHeight    = 0;  // 0: the measurer's
    uint8_t      wrapMode      = kUiWrapWords;
    uint8_t      textAlignment = kUiTextLeft;
};

// --- results -----------------------------------------------------------------------------------------------
struct PortLayoutBox {
    float x = 0, y = 0, w = 0, h = 0;
};

inline constexpr uint8_t kLayoutNone         = 0;
inline constexpr uint8_t kLayoutRectangle    = 1;
inline constexpr uint8_t kLayoutBorder       = 2;
inline constexpr uint8_t kLayoutText         = 3;
inline constexpr uint8_t kLayoutPicture      = 4;
inline constexpr uint8_t kLayoutScissorStart = 5;
inline constexpr uint8_t kLayoutScissorEnd   = 6;
inline constexpr uint8_t kLayoutCustom       = 7;
// One render command. colour is the background (rectangles, custom, pictures), the border's or the text's,
// 0..255; text is a slice of the text the screen gave, which must live until the frame is drawn.
struct PortLayoutCommand {
    PortLayoutBox      box;
    uint8_t            kind   = kLayoutNone;
    int16_t            zIndex = 0;
    uint32_t           id     = 0;
    PortUiColour       colour;
    PortUiCorners      radius;
    PortUiBorderWidths borderWidth;
    const char*        text       = nullptr;
    int32_t            textLength = 0;
    PortUiTextSettings textSettings;
    void*              customData = nullptr;
    const void*        picture    = nullptr;
    void*              userData   = nullptr;
};
struct PortLayoutCommands {
    const PortLayoutCommand* items = nullptr;
    int32_t                  count = 0;
};

// --- the engine --------------------------------------------------------------------------------------------
// Caps a frame cannot pass. 16,384 elements is many times the busiest screen; 256 levels is far past any
// real nesting and bounds the open stack.
inline constexpr int32_t kLayoutMostElements = 16384;
inline constexpr int32_t kLayoutMostDepth    = 256;
// Wrapped lines a frame; a text whose lines pass it loses the rest, with one line through the handler.
inline constexpr int32_t kLayoutMostLines = 32768;

struct PortLayoutContext;
struct PortLayoutMeasured {
    float width  = 0;
    float height = 0;
};
using PortLayoutErrorHandler = void (*)(const char* text, int32_t length, void* user);
using PortLayoutMeasurer     = PortLayoutMeasured (*)(const char* text, int32_t length,
                                                  const PortUiTextSettings& settings, void* user);

// layout_memory_size: the bytes the arena needs.
size_t layout_memory_size();
// layout_create: a context in the caller's arena (aligned to 16 bytes), laying out an area of width x
// height; null when the arena is too small. It is not made current.
PortLayoutContext* layout_create(void* memory, size_t bytes, float width, float height,
                                 PortLayoutErrorHandler handler, void* user);
void               layout_make_current(PortLayoutContext* context);
PortLayoutContext* layout_current();
// The calls below work on the current context and do nothing without one.
void layout_set_size(float width, float height);
void layout_set_measurer(PortLayoutMeasurer measurer, void* user);
// layout_set_pointer: the pointer's place and button; the elements under it in the last finished layout
// become the hovered ones. A floating element that captures the pointer hides what lies below it.
void layout_set_pointer(float x, float y, bool down);
// layout_update_scroll: the wheel moves the innermost hovered clipping element's remembered offset, kept
// within its content (layout_scroll_offset reads it; screens that scroll themselves pass 0, 0).
void layout_update_scroll(float wheel_x, float wheel_y);
bool layout_scroll_offset(uint32_t id, float* x, float* y);

void               layout_begin();
PortLayoutCommands layout_end();
void               layout_open();
void               layout_configure(const PortUiElement& declaration);
void               layout_close();
// layout_text: a text element (opened and closed) inside the open element.
void layout_text(const char* text, int32_t length, const PortUiTextSettings& settings);

// layout_hash_id: the id of a name (length -1: up to the NUL; null: the empty name) and an index, the same
// in every frame and never 0.
PortUiId layout_hash_id(const char* name, int32_t length, uint32_t index);
bool     layout_pointer_over(uint32_t id);
struct PortLayoutElementData {
    PortLayoutBox box;
    bool          found = false;
};
PortLayoutElementData layout_element_data(uint32_t id);
