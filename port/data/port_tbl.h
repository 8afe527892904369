// Classic string tables (.tbl) as bytes, and the unescaping of the edition's XML and JSON texts into the
// engine's strings. Pure functions over bytes: the converters of port_stringtable use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// read_tbl_strings
// The strings of a 16-bit table in number order (embedded 0 bytes kept); empty when the header does not fit.
std::vector<std::string> read_tbl_strings(const uint8_t* bytes, size_t size);

// write_tbl_strings
// A table of the strings: the 16-bit form when it fits in 65,535 bytes, else the 32-bit form (FF FF, count).
std::vector<uint8_t> write_tbl_strings(const std::vector<std::string>& strings);

// unescape_json_text / unescape_xml_text
// The edition's escaped texts as the engine's single-byte (or, for JSON without the flag, UTF-8) strings.
std::string unescape_json_text(std::string_view text, bool single_byte);
std::string unescape_xml_text(const char* bytes, size_t length);
