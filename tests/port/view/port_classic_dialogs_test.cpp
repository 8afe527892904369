/*
 * Opens two dialogs on the test stage and checks the JSON list made of them, first straight from
 * classic_dialogs_json and then through the live command. The list runs from the newest dialog to
 * the oldest, and its texts are cut short rather than escaped. It has to fit the caller's buffer,
 * ending at a whole entry when room runs out.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/dialogs/dlg.h"
#include "port/base/port_json.h"
#include "port/svc/svc_control.h"
#include "port/view/port_game_view.h"
#include "tests/engine/dialogs/dialog_harness.h"

namespace {

using namespace dialog_test;

class ClassicDialogList : public DialogStage {
protected:
    // The dialog is one 200 by 100 root control that carries the text itself. The order of calls
    // to this helper decides the order of the list.
    DialogControl* open_with_text(int16_t left, int16_t top, const std::string& text) {
        BuiltinControl top_control = root(left, top, 200, 100);
        top_control.has_text       = true;
        top_control.text           = text;
        DialogControl* dialog      = load_row({top_control});
        dialog_open(dialog, nullptr);
        return dialog;
    }
};

TEST_F(ClassicDialogList, ListsTheOpenDialogsNewestFirstWithPlainTexts) {
    DialogControl* older = open_with_text(10, 20, "Say \"hello\" now");
    DialogControl* newer = open_with_text(30, 40, std::string(40, 'w') + "\\tail");
    char           buffer[1024];
    const size_t   length = classic_dialogs_json(buffer, sizeof buffer);
    // The returned length leaves out the terminating null.
    EXPECT_EQ(length, std::string(buffer).size());
    PortJson    list;
    std::string error;
    // The function writes bare entries with commas between them, so the brackets are added here.
    ASSERT_TRUE(json_parse("[" + std::string(buffer) + "]", list, &error)) << error << ": " << buffer;
    ASSERT_EQ(json_count(list), 2u);
    const PortJson& first = json_element(list, 0);
    EXPECT_EQ(json_string_or(json_member(first, "text"), "?"), std::string(31, 'w')) << "at most 31 bytes";
    EXPECT_EQ(json_string_or(json_member(first, "name"), "?"), "") << "not one of the console's";
    EXPECT_EQ(json_number_or(json_element(json_member(first, "rect"), 0), -1), newer->rect.left);
    EXPECT_EQ(json_number_or(json_element(json_member(first, "rect"), 3), -1), newer->rect.bottom);
    EXPECT_EQ(json_string_or(json_member(json_element(list, 1), "text"), "?"), "Say ")
        << "stops before the quote";
    EXPECT_EQ(json_number_or(json_element(json_member(json_element(list, 1), "rect"), 1), -1),
              older->rect.top);

    // A buffer too small for the second entry ends the list before it.
    const size_t one = std::string(buffer).find("},{") + 1;
    // The first entry takes one bytes and its null one more, so this is the smallest buffer that
    // holds it. With 10 bytes not even that entry fits, and the result is an empty string.
    EXPECT_EQ(classic_dialogs_json(buffer, one + 1), one);
    EXPECT_EQ(classic_dialogs_json(buffer, 10), 0u);
    EXPECT_STREQ(buffer, "");

    register_view_commands();
    std::string reply;
    ASSERT_TRUE(run_control_command("dialogs", PortJson{}, reply));
    EXPECT_EQ(reply.rfind("\"dialogs\":[{\"name\":\"\",\"text\":\"wwww", 0), 0u) << reply;
}

}  // namespace
