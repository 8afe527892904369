// Our own QR code encoder (ISO/IEC 18004, Model 2) for the short addresses the host console shows as a code
// a phone can read.
//
// It makes a narrow set of choices out of the standard and keeps to them: byte mode only, error correction
// level L only, versions 1 to 5 only. Those versions have one Reed-Solomon block (no interleaving), no
// version information and at most one alignment pattern, which keeps the whole encoder a few small steps.
// Of the eight masks the one with the lowest penalty is used, the lower number on equal penalties, so the
// same text always gives the same grid. A text that version 5 cannot hold is refused whole: a code cut
// short would open a different address than the one written beside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kQrLowestVersion  = 1;
inline constexpr int kQrHighestVersion = 5;
inline constexpr int kQrMaskCount      = 8;
// The longest text version 5 holds in byte mode at level L: (864 data bits − 12 header bits) / 8.
inline constexpr int kQrLongestText = 106;

// By version (index 0 unused): all codewords of the symbol, and those of them that are error correction.
// The data codewords are their difference.
inline constexpr int kQrTotalCodewords[kQrHighestVersion + 1] = {0, 26, 44, 70, 100, 134};
inline constexpr int kQrEcCodewords[kQrHighestVersion + 1]    = {0, 7, 10, 15, 20, 26};

// The working record of one encoding. Rows are indexed by y from the top, columns by x from the left.
struct QrSymbol {
    int                            size = 0;
    std::vector<std::vector<bool>> modules;    // true is dark
    std::vector<std::vector<bool>> function;   // true where a function pattern lies: no data, no mask
    std::vector<bool>              bits;       // the data bit stream while it is built
    std::vector<uint8_t>           codewords;  // the data codewords, then the EC codewords
};

// What qr_encode gives: the rows of the symbol without a quiet zone, or no rows and why.
struct QrEncoded {
    std::vector<std::vector<bool>> rows;
    std::string                    refusal;  // empty when rows were made
};

// qr_version_for_length
// The smallest version whose data bits hold a text of `length` bytes; 0 when none from 1 to 5 does.
int qr_version_for_length(size_t length);

// qr_encode
// The symbol of the text's bytes taken as they are (no character set conversion). Pure: no state survives
// a call.
QrEncoded qr_encode(std::string_view text);

// qr_symbol_unmasked
// Fills `symbol` with the text's version, codewords, function patterns (the format of mask 0) and data
// placed but not yet masked; false, leaving the symbol empty, when the text is longer than version 5 holds.
bool qr_symbol_unmasked(std::string_view text, QrSymbol* symbol);

// qr_choose_mask
// Tries every mask on the unmasked symbol, leaves the one of lowest penalty applied with its format drawn
// and returns its number.
int qr_choose_mask(QrSymbol* symbol);

// qr_append_bits
// Appends the low n bits of the value (n at most 32), most significant first.
void qr_append_bits(QrSymbol* symbol, uint32_t value, int n);

// qr_gf_multiply
// The product in GF(256) reduced by x^8 + x^4 + x^3 + x^2 + 1.
uint8_t qr_gf_multiply(uint8_t a, uint8_t b);

// qr_rs_generator
// The coefficients of the product of (x − 2^i) for i from 0 to degree − 1, the highest term's (always 1)
// left out, highest remaining term first.
std::vector<uint8_t> qr_rs_generator(int degree);

// qr_rs_remainder
// The EC codewords: the data polynomial times x^e divided by the generator of degree e (as given by
// qr_rs_generator), highest term first.
std::vector<uint8_t> qr_rs_remainder(const std::vector<uint8_t>& data, const std::vector<uint8_t>& generator);

// qr_draw_finder
// A finder with its light separator around the centre (x, y); modules outside the grid are left out.
void qr_draw_finder(QrSymbol* symbol, int x, int y);

// qr_format_bits
// The 15 format bits of level L and the mask, BCH code and fixed mask included.
uint32_t qr_format_bits(int mask);

// qr_draw_format
// Both copies of the mask's format information and the dark module, all as function modules.
void qr_draw_format(QrSymbol* symbol, int mask);

// qr_mask_bit
// Whether the mask inverts the module in column x, row y.
bool qr_mask_bit(int mask, int x, int y);

// qr_apply_mask
// Inverts every non-function module the mask selects; applying it twice gives back the symbol.
void qr_apply_mask(QrSymbol* symbol, int mask);

// qr_penalty
// The standard's four penalty scores summed over the whole symbol, function patterns included.
int qr_penalty(const QrSymbol& symbol);
