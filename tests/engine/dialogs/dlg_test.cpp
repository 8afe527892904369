/*
 * Turns dialog bytes in memory into control trees and checks what the loader leaves in them:
 * links, texts, default routines and the refusal of broken input. Bytes come from rows built in
 * code, from a hand-filled record or from a named malformed fixture, and each goes through the
 * stage's load helpers. No dialog is opened here, so a test that gets a root back ends by freeing
 * that root itself.
 */
#include "engine/dialogs/dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/dialogs/dialog_harness.h"

namespace {

using namespace dialog_test;

using DialogFiles      = DialogStage;
using DialogFilesDeath = DialogStage;

TEST_F(DialogFiles, OneRecordIsADialogWithoutControlsAndDefaultsReplaceStoredRoutines) {
    std::vector<uint8_t> one(86, 0);
    // The two marked bytes lie in separate four-byte fields, 0x2A and 0x2E. With the rest of the
    // record zero, its type is 0, and the handler and draw routine expected below are the ones for
    // a dialog.
    one[0x2A]        = 0x34;  // a classic handler address that must not survive
    one[0x2E]        = 0x78;
    DialogControl* d = load_bytes(one);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->dialog.first_child, nullptr);
    EXPECT_EQ(d->handler, &dialog_proc);
    EXPECT_EQ(d->draw, &dialog_draw);
    EXPECT_NE(d->flags & kCtrlOwnsBlock, 0u) << "the root owns the block";
    kovel_free(d, "test", __LINE__, 0);
}

TEST_F(DialogFiles, HotkeyLettersAreLowerCasedOnlyUnderTheirFlagAndAnimatedTextsMove) {
    const std::string upper = "Open";
    BuiltinControl    anim  = ctl(3, 14, 100, 50, 199, 69, 0x18);
    // These four values are a rectangle relative to the control's own corner. With the control at
    // (100, 50), 0, 0, 99, 19 must load as 100, 50, 199, 69.
    anim.more[0]            = 0;
    anim.more[1]            = 0;
    anim.more[2]            = 99;
    anim.more[3]            = 19;
    // The flags of the first two controls differ only in bit 0x200, so that bit alone decides
    // whether "Open" becomes "open".
    DialogControl* d        = load_row({root(0, 0, 320, 200), ctl(1, 2, 0, 0, 9, 9, 0x218, &upper),
                                        ctl(2, 2, 10, 0, 19, 9, 0x018, &upper), anim});
    DialogControl* hot      = dialog_find_control(d, 1);
    DialogControl* plain    = dialog_find_control(d, 2);
    DialogControl* a        = dialog_find_control(d, 3);
    ASSERT_TRUE(hot && plain && a);
    EXPECT_STREQ(hot->text, "open");
    EXPECT_STREQ(plain->text, "Open");
    EXPECT_EQ(a->anim.text_rect.left, 100);
    EXPECT_EQ(a->anim.text_rect.top, 50);
    EXPECT_EQ(a->anim.text_rect.right, 199);
    EXPECT_EQ(a->anim.text_rect.bottom, 69);
    for (DialogControl* c : {hot, plain, a}) {
        EXPECT_EQ(c->parent, d);
        EXPECT_EQ(c->handler, control_type_proc(c->type));
    }
    kovel_free(d, "test", __LINE__, 0);
}

TEST_F(DialogFiles, NestedDialogsKeepTheirChildrenAndTheSiblingAfterThem) {
    DialogControl* d = load_bytes(fixture::malformed_dialog("nested"));
    ASSERT_NE(d, nullptr);
    DialogControl* nested = dialog_find_control(d, 1);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->type, kCtrlDialog);
    ASSERT_NE(nested->next, nullptr) << "the sibling after a nested dialog is reached";
    EXPECT_EQ(nested->next->id, 2);
    ASSERT_NE(nested->dialog.first_child, nullptr);
    EXPECT_EQ(nested->dialog.first_child->id, 3);
    ASSERT_NE(nested->dialog.first_child->next, nullptr);
    EXPECT_EQ(nested->dialog.first_child->next->id, 4);
    // The callback must be a plain function without captures, so the list travels through the
    // untyped context pointer and is cast back inside.
    std::vector<int> walk;
    dialog_for_each_control(
        d, &walk, [](DialogControl* c, void* v) { static_cast<std::vector<int>*>(v)->push_back(c->id); });
    EXPECT_EQ(walk, (std::vector<int>{0, 1, 3, 4, 2})) << "children of a nested dialog, then its sibling";
    kovel_free(d, "test", __LINE__, 0);
}

TEST_F(DialogFiles, TextsRunningToTheEndOrOutsideTheFileStayInsideTheBlock) {
    DialogControl* ends = load_bytes(fixture::malformed_dialog("no_nul"));
    ASSERT_NE(dialog_find_control(ends, 1), nullptr);
    EXPECT_STREQ(dialog_find_control(ends, 1)->text, "End");
    kovel_free(ends, "test", __LINE__, 0);
    DialogControl* outside = load_bytes(fixture::malformed_dialog("text_outside"));
    EXPECT_EQ(dialog_find_control(outside, 1)->text, nullptr) << "an offset outside the file is no text";
    kovel_free(outside, "test", __LINE__, 0);
}

TEST_F(DialogFilesDeath, UnknownTypesAndLoopsAreRefused) {
    // The load runs in a child process, because refusal ends the process with code 1. The quoted
    // words must appear in what the child writes to stderr.
    EXPECT_EXIT(load_bytes(fixture::malformed_dialog("type15")), ::testing::ExitedWithCode(1),
                "unknown type");
    EXPECT_EXIT(load_bytes(fixture::malformed_dialog("loop")), ::testing::ExitedWithCode(1),
                "outside the file");
}

TEST_F(DialogFiles, ScreenHandlersReplaceOnlyTheirIds) {
    DialogControl* d        = load_row({root(0, 0, 100, 100), ctl(1, 2, 0, 0, 9, 9, 0x18),
                                        ctl(2, 2, 0, 0, 9, 9, 0x18), ctl(5, 2, 0, 0, 9, 9, 0x18)});
    auto           mine     = [](DialogControl*, DialogEvent*) { return 7; };
    // Entry i serves id i + 1: id 1 meets the null entry, id 2 gets the lambda, and id 5 would
    // need entry 4 of a table of two.
    ControlProc    table[2] = {nullptr, mine};
    dialog_set_control_handlers(d, table, 2);
    EXPECT_EQ(dialog_find_control(d, 1)->handler, &button_proc) << "a null entry keeps the default";
    EXPECT_EQ(dialog_find_control(d, 2)->handler, static_cast<ControlProc>(mine));
    EXPECT_EQ(dialog_find_control(d, 5)->handler, &button_proc) << "ids past the table keep theirs";
    kovel_free(d, "test", __LINE__, 0);
}

}  // namespace
