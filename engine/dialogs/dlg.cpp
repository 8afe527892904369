/*
 * Turns a dialog file into a tree of live controls and finds controls in that tree. dialog_load
 * reads the file and hands its block to dialog_load_bytes, which widens it, copies the records
 * into one new block with links turned from offsets into pointers, and frees the widened form
 * before any picture loads. The remaining functions walk the finished chains:
 * dialog_set_control_handlers and dialog_find_control look only at a dialog's direct children,
 * while dialog_for_each_control and dialog_find_first go down into nested dialogs as well.
 */
#include "dialogs/dlg.h"

#include <cctype>
#include <cstring>

#include "dialogs/game_dialog_listeners.h"
#include "port/base/port_alloc.h"
#include "port/formats/port_formats.h"

DialogControl* dialog_found_control = nullptr;

namespace {

// Placed as the program starts, by the dialogs' core: every program that has dialogs hears the game's menus,
// end dialogs, stale screens, drag boxes and long saves.
[[maybe_unused]] const bool kDialogListenersPlaced = (place_dialog_listeners(), true);

// Copies the bytes because a field may lie at an address not aligned for its type, where a read
// through a cast pointer would be undefined.
template <typename T>
T get(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The widened block's links are offsets: a control's is i × its size, an element's lies after the controls.
struct WidenedView {
    const uint8_t* base;
    uint32_t       controls;
    uint32_t       overlays;
    uint64_t       copy_at;
    uint64_t       file_size;

    // Offset 0 means no link, so the root, which lies there, is never a target. With 3 controls, a
    // link of 2 × kDialogControlSize gives 2, while 3 × that size gives -1.
    int control_index(uint64_t link) const {
        if (link == 0 || link % kDialogControlSize != 0 || link / kDialogControlSize >= controls) {
            return -1;
        }
        return static_cast<int>(link / kDialogControlSize);
    }
    int overlay_index(uint64_t link) const {
        const uint64_t first = uint64_t{controls} * kDialogControlSize;
        if (link < first || (link - first) % kDialogOverlaySize != 0 ||
            (link - first) / kDialogOverlaySize >= overlays) {
            return -1;
        }
        return static_cast<int>((link - first) / kDialogOverlaySize);
    }
    // A text link inside the copy as an offset into it, or -1.
    int64_t text_offset(uint64_t link) const {
        if (link < copy_at || link - copy_at >= file_size) {
            return -1;
        }
        return static_cast<int64_t>(link - copy_at);
    }
};

}  // namespace

// The loader's block is taken over by dialog_load_bytes. The size it reports goes unused: the
// lengths are worked out from the widened block.
DialogControl* dialog_load(const char* name, DialogFileLoader loader, DialogPictureLoader pictures,
                           const char* tag, int32_t line) {
    uint32_t size  = 0;
    void*    block = loader(name, nullptr, &size, line);
    if (block == nullptr) {
        return nullptr;
    }
    return dialog_load_bytes(block, pictures, tag);
}

DialogControl* dialog_load_bytes(void* block, DialogPictureLoader pictures, const char* tag) {
    uint32_t controls = 0, overlays = 0;
    auto*    widened = static_cast<uint8_t*>(widen_dialog_bin(block, &controls, &overlays));
    if (widened == nullptr) {
        return nullptr;
    }
    WidenedView view{widened, controls, overlays, 0, 0};
    view.copy_at   = uint64_t{controls} * kDialogControlSize + uint64_t{overlays} * kDialogOverlaySize;
    // The last byte is the closing NUL: a widened block of 1001 bytes whose copy starts at 800
    // holds a file of 200.
    view.file_size = kovel_block_size(widened) - view.copy_at - 1;

    // One block: the records, then the elements, then the file's copy with its closing NUL.
    const uint64_t records  = uint64_t{controls} * sizeof(DialogControl);
    const uint64_t elements = uint64_t{overlays} * sizeof(DialogOverlay);
    auto*          out      = static_cast<uint8_t*>(
        kovel_alloc(static_cast<uint32_t>(records + elements + view.file_size + 1), tag, __LINE__, 0));
    // Gives the fields that the loops below don't set a defined start: null pointers, zeroed list
    // and scroll bar state, console_part none. The text copy is overwritten whole, so it needs no
    // clearing.
    std::memset(out, 0, records + elements);
    auto* control = reinterpret_cast<DialogControl*>(out);
    auto* element = reinterpret_cast<DialogOverlay*>(out + records);
    char* copy    = reinterpret_cast<char*>(out + records + elements);
    std::memcpy(copy, widened + view.copy_at, view.file_size + 1);
    auto text_at = [&](uint64_t link) -> char* {
        const int64_t at = view.text_offset(link);
        return at >= 0 ? copy + at : nullptr;
    };

    for (uint32_t i = 0; i < controls; ++i) {
        const uint8_t* w    = widened + uint64_t{i} * kDialogControlSize;
        DialogControl& c    = control[i];
        const int      next = view.control_index(get<uint64_t>(w + kControlNext));
        // The root's next offset is stored but never followed.
        c.next = i != 0 && next >= 0 ? &control[next] : nullptr;
        std::memcpy(&c.rect, w + kControlRect, 8);
        c.picture.width  = get<uint16_t>(w + kControlSize);
        c.picture.height = get<uint16_t>(w + kControlSize + 2);
        // A file never holds pixels: a picture value, resolved or not, has no meaning in this program.
        c.picture.data = nullptr;
        c.text         = text_at(get<uint64_t>(w + kControlText));
        c.flags        = get<uint32_t>(w + kControlFlags);
        c.reserved     = get<uint16_t>(w + kControlUser);
        c.appear_delay = get<uint16_t>(w + kControlUser + 2);
        c.id           = get<int16_t>(w + kControlId);
        c.type         = get<uint16_t>(w + kControlType);
        c.frame_base   = get<uint16_t>(w + kControlValueWord);
        c.user         = nullptr;
        c.handler      = control_type_proc(c.type);
        c.draw         = control_type_draw(c.type);
        // Every control but the root gets the root as parent, a nested dialog's children included,
        // so dialog_of leads straight to the root.
        c.parent       = i == 0 ? nullptr : &control[0];
        if (c.text != nullptr && (c.flags & kCtrlLetterHotkey) != 0 && c.text[0] != 0) {
            // Changes the dialog's own copy of the text. The cast matters: tolower is undefined
            // for the negative value that a byte above 127 may have as a char.
            c.text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(c.text[0])));
        }
        switch (c.type) {
            case kCtrlDialog: {
                c.dialog.back.width  = get<uint16_t>(w + kControlRect2);
                c.dialog.back.height = get<uint16_t>(w + kControlRect2 + 2);
                const int child      = view.control_index(get<uint64_t>(w + kControlListHead));
                c.dialog.first_child = child >= 0 ? &control[child] : nullptr;
                c.dialog.copied[0]   = get<uint32_t>(w + kControlValue78);
                c.dialog.copied[1]   = static_cast<uint32_t>(get<uint64_t>(w + kControlValue82));
                break;
            }
            case kCtrlOptionButton:
            case kCtrlCheckBox:
                c.value = get<uint32_t>(w + kControlRect2) != 0 ? 1 : 0;
                break;
            case kCtrlAnimatedButton: {
                std::memcpy(&c.anim.hit, w + kControlRect2, 8);
                std::memcpy(&c.anim.text_rect, w + kControlInner, 8);
                // The file gives the text rectangle relative to the button; adding the button's
                // corner puts it in the coordinates of rect. A left of 5 in a button at 100
                // becomes 105. The hit rectangle stays as stored.
                c.anim.text_rect.left   = static_cast<int16_t>(c.anim.text_rect.left + c.rect.left);
                c.anim.text_rect.right  = static_cast<int16_t>(c.anim.text_rect.right + c.rect.left);
                c.anim.text_rect.top    = static_cast<int16_t>(c.anim.text_rect.top + c.rect.top);
                c.anim.text_rect.bottom = static_cast<int16_t>(c.anim.text_rect.bottom + c.rect.top);
                const int first         = view.overlay_index(get<uint64_t>(w + kControlListHead));
                c.anim.first            = first >= 0 ? &element[first] : nullptr;
                break;
            }
            default:
                break;
        }
    }
    for (uint32_t i = 0; i < overlays; ++i) {
        const uint8_t* w =
            widened + uint64_t{controls} * kDialogControlSize + uint64_t{i} * kDialogOverlaySize;
        DialogOverlay& e    = element[i];
        const int      next = view.overlay_index(get<uint64_t>(w + kOverlayNext));
        e.next              = next >= 0 ? &element[next] : nullptr;
        e.flags             = get<uint32_t>(w + kOverlayValue4);
        e.level             = get<uint16_t>(w + kOverlayValue8);
        e.file              = text_at(get<uint64_t>(w + kOverlayText));
        e.video             = nullptr;
        e.x                 = get<int16_t>(w + kOverlayShorts);
        e.y                 = get<int16_t>(w + kOverlayShorts + 2);
        e.picture.width     = get<uint16_t>(w + kOverlayShorts + 4);
        e.picture.height    = get<uint16_t>(w + kOverlayShorts + 6);
        e.picture.data      = nullptr;
    }
    // Both loops read from the widened block, and no pointer kept in the new one leads into it, so
    // it can go only here.
    kovel_free(widened, tag, __LINE__, 0);
    // Set after the loop, which assigns flags from the file, and on the root only, because the
    // block starts there.
    control[0].flags |= kCtrlOwnsBlock;
    // Pictures last: a picture loader that fails ends the program, and nothing above needs them.
    if (pictures != nullptr) {
        for (uint32_t i = 0; i < controls; ++i) {
            DialogControl& c = control[i];
            if (c.type == kCtrlImage && c.text != nullptr && c.text[0] != 0) {
                pictures(c.text, &c.picture, nullptr, tag);
            }
        }
    }
    return &control[0];
}

// Ids count from 1, so id 3 takes table[2], and the table needs count entries. Ids of 0 or below,
// ids past count and null entries keep the handler they have; nested dialogs and their children
// are not touched.
void dialog_set_control_handlers(DialogControl* dialog, const ControlProc* table, int count) {
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        if (c->type != kCtrlDialog && c->id > 0 && c->id <= count && table[c->id - 1] != nullptr) {
            c->handler = table[c->id - 1];
        }
    }
}

// Searches the given dialog or, for another control, its parent dialog. The first direct child
// with the id wins; a control inside a nested dialog is found only when that nested dialog itself
// is passed.
DialogControl* dialog_find_control(DialogControl* control, int id) {
    DialogControl* dialog = control->type == kCtrlDialog ? control : dialog_of(control);
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        if (c->id == id) {
            return c;
        }
    }
    return nullptr;
}

namespace {

// The walk of the loader: a dialog continues into its children, the others with their next sibling, and a
// nested dialog's children come before its own next sibling.
template <typename Visit>
bool walk_controls(DialogControl* control, Visit visit) {
    // The type and next link are read after the visit, so a visitor must not free the control it
    // is given. Siblings after the starting control are visited too, and a null start visits
    // nothing.
    for (DialogControl* c = control; c != nullptr; c = c->next) {
        if (visit(c)) {
            return true;
        }
        if (c->type == kCtrlDialog && walk_controls(c->dialog.first_child, visit)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void dialog_for_each_control(DialogControl* control, void* value, void (*function)(DialogControl*, void*)) {
    walk_controls(control, [&](DialogControl* c) {
        function(c, value);
        return false;
    });
}

// Returns the first nonzero answer of test and leaves that control in dialog_found_control.
// Without a match it returns 0 and the old pointer stays, so check the result before reading it.
int dialog_find_first(DialogControl* control, void* data, int (*test)(DialogControl*, void*)) {
    int result = 0;
    walk_controls(control, [&](DialogControl* c) {
        result = test(c, data);
        if (result != 0) {
            dialog_found_control = c;
            return true;
        }
        return false;
    });
    return result;
}
