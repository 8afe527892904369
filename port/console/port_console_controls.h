// The classic console's controls and pictures for a HUD design that draws the console itself. The classic
// console code keeps running under the design: it draws the minimap, the data panel, the portrait and the
// command card into its dialogs' own 8-bit bitmaps and its buttons still carry the game's commands. This
// file finds a control's box and pixels in those bitmaps, gives the labels of the menu buttons and turns the
// classic pictures (command icons, wireframes) into images the HUD can draw.
//
// Images made here are 32-bit values row by row: a palette number 0 to 255, or -1 for see-through, unless
// said to be RGBA. Main thread only; nothing here is game state.
#pragma once

#include <cstdint>
#include <vector>

struct CUnit;
struct DialogControl;

// The kinds of console_control_box, with the index each takes.
enum ConsoleControlKind : int {
    kConsoleMinimap   = 0,  // the minimap panel's picture
    kConsoleData      = 1,  // the whole data panel
    kConsolePortrait  = 2,  // the portrait panel's video control
    kConsoleCard      = 3,  // index 0 to 8: the command card's button index + 1
    kConsoleResource  = 4,  // index 0 to 7: the resources panel's index-th icon by its left x
    kConsoleMenuPanel = 5,  // index 0: the menu button; 1, 2, 3: terrain, diplomacy, messaging
};

// A control's box relative to its dialog, ends inclusive.
struct ConsoleControlBox {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// A window into a dialog's own 8-bit bitmap.
struct ConsolePixelView {
    const uint8_t* pixels = nullptr;  // the first pixel
    int32_t        pitch  = 0;
    int32_t        width  = 0;
    int32_t        height = 0;
};

// console_control_box: false unless a game runs, a HUD design draws the console, and the dialog and the
// control are open and visible.
bool console_control_box(int kind, int index, DialogControl** dialog, ConsoleControlBox* box);
// console_control_pixels: the control's box clipped to its dialog's bitmap; false when nothing is left or
// the dialog has no bitmap.
bool console_control_pixels(int kind, int index, ConsolePixelView* view);
// clip_control_box: the clipping rule of console_control_pixels over a bitmap of width x height.
bool clip_control_box(const ConsoleControlBox& box, const uint8_t* bitmap, int32_t width, int32_t height,
                      ConsolePixelView* view);

// console_button_label: the classic text of label 0 (menu), 1 (terrain), 2 (diplomacy) or 3 (messaging),
// without its code byte and control bytes, at most size - 1 bytes and ended with 0; the bytes copied.
int32_t console_button_label(int label, char* buffer, int32_t size);
// control_label_text: that rule over one control's text and flags.
int32_t control_label_text(const char* text, uint32_t flags, char* buffer, int32_t size);

// mark_unit_picture_pixels: a width x height mask over the data panel (1 where the panel's pixel is a unit
// picture's, else 0): the decoration's frame, the icons with their button frames, the plain frames of the
// group boxes and the cargo cells, and the wireframe with its rim. Only what the panel shows as drawn is
// marked: a pixel counts when the panel's pixel equals the picture's there. A group box's frame of a hero,
// a hallucination or a marked unit is left out, as are the group and cargo wireframes (their colours tell
// the units' damage). False without the data panel or the command icons, or when nothing was marked.
bool mark_unit_picture_pixels(uint8_t* mask, int32_t width, int32_t height);
// mark_picture_pixels: the rule of one picture: a decoded picture (-1 see-through) of pw x ph placed at
// (px, py) of the panel marks the mask's pixels where it is opaque, the point lies inside the mask and the
// panel, and the panel's pixel equals the picture's; whether any was marked.
bool mark_picture_pixels(uint8_t* mask, int32_t width, int32_t height, const ConsolePixelView& panel,
                         const std::vector<int32_t>& picture, int32_t pw, int32_t ph, int32_t px, int32_t py);

// wireframe_rim_outside: the data panel's wireframe as its control draws it (control-sized, -1 where it has
// no pixel) reduced to its rim pixels that the panel shows as number 0, which the HUD's picture would make
// see-through; out the control's left and top and the image's size. The control always draws the whole
// wireframe. False without a shown wireframe or when no pixel was kept.
bool wireframe_rim_outside(std::vector<int32_t>* image, int32_t* x, int32_t* y, int32_t* width,
                           int32_t* height);
// rim_outside: its rule over a drawing of n x m (-1 no pixel) standing at (x, y) of the panel: a pixel is on
// the rim when a point one or two steps left, right, up or down is outside the drawing or has no pixel; a
// rim pixel whose panel pixel is 0 is kept in the image, every other place -1. Whether any was kept.
bool rim_outside(const std::vector<int32_t>& drawing, int32_t n, int32_t m, const ConsolePixelView& panel,
                 int32_t x, int32_t y, std::vector<int32_t>* image);

// command_icon_picture: frame f of the command icon picture decoded; false when the picture is missing, f
// is negative or the frame is empty. button_frame_picture: the same of the button frames picture, whose
// frames 13, 19, 25 and 31 the console gives the group boxes of plain units, heroes, marked units and
// hallucinations (unit_box_frame).
bool command_icon_picture(int frame, std::vector<int32_t>* image, int32_t* width, int32_t* height);
bool button_frame_picture(int frame, std::vector<int32_t>* image, int32_t* width, int32_t* height);

// half_size_wireframe_frame: for a row the group wireframe picture lacks, the big wireframe's frame halved
// (each pixel the first opaque one of its 2 x 2 block: top-left, top-right, bottom-left, bottom-right) and
// encoded as a classic run-length frame; cached by row until the big picture changes. False for rows the
// group picture has, or without the pictures.
struct HalfSizeFrame {
    int32_t              width  = 0;
    int32_t              height = 0;
    std::vector<uint8_t> data;  // a 16-bit offset per row, then the rows' runs
};
bool half_size_wireframe_frame(int row, HalfSizeFrame* frame);
// halve_wireframe / encode_run_frame / decode_run_frame: its steps, over a decoded frame (-1 see-through).
std::vector<int32_t> halve_wireframe(const std::vector<int32_t>& pixels, int32_t width, int32_t height);
std::vector<uint8_t> encode_run_frame(const std::vector<int32_t>& pixels, int32_t width, int32_t height);
bool                 decode_run_frame(const std::vector<uint8_t>& data, int32_t width, int32_t height,
                                      std::vector<int32_t>* pixels);

// group_wireframe_image: a unit's small (group) wireframe in its current colours: the group picture's
// frame of its row, or the half-size copy of the big one for a row the group picture lacks.
bool group_wireframe_image(const CUnit* unit, std::vector<int32_t>* image, int32_t* width, int32_t* height);

// draw_unit_wireframe_rgba: the unit type's big wireframe frame into a size x size RGBA image of `pitch`
// bytes a row, each opaque pixel a grey of 255 - 40 x (palette number mod 4); false when the picture or
// the frame is missing or empty.
bool draw_unit_wireframe_rgba(int unit_type, uint8_t* rgba, int32_t pitch, int32_t size);

// copy_text_cut: at most size - 1 bytes of text without cutting a UTF-8 character, ended with 0; a size of
// 0 or less writes nothing.
void copy_text_cut(char* buffer, int32_t size, const char* text);

// nearest_palette_number: the palette number 1 to 255 whose colour in `rgb` (768 bytes) is nearest to the
// colour (red in the low byte, blue in the high one) by the sum of squared differences, skipping the
// numbers the game reserves: 0 and the tileset's cycling colours, which would flicker; the lowest number
// on ties.
uint8_t nearest_palette_number(const uint8_t* rgb, uint32_t colour);
// palette_number_of_rgb: the same over the current palette for a colour written 0xRRGGBB.
uint8_t palette_number_of_rgb(uint32_t rgb);
