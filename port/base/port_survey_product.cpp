/*
 * Holds one product code for the whole process, empty until first set; readers get a reference, so
 * they see a later change without asking again.
 */
#include "port/base/port_survey_product.h"

#include <cstddef>

namespace {

constexpr size_t kProductCodeRoom = 255;

std::string& product_code() {
    static std::string code;
    return code;
}

}  // namespace

bool set_survey_product_code(const char* code) {
    std::string text = code != nullptr ? code : "";
    if (text.size() > kProductCodeRoom) {
        text.resize(kProductCodeRoom);
    }
    product_code() = text;
    return true;
}

const std::string& survey_product_code() {
    return product_code();
}
