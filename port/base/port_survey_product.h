// The product whose survey files are written next ("MARR", the expansion's "MEXP"): the menus and the shell
// choose it, the start's survey files and the network games' count read it. A record of the modern layer's
// ground, so that the engine's folders set and read it without asking the start above them.
#pragma once

#include <string>

// set_survey_product_code: at most 255 bytes (a longer text is cut; null is none); true.
bool               set_survey_product_code(const char* code);
const std::string& survey_product_code();
