#pragma once
// Whole numbers typed as text: blanks, an optional sign, then decimal digits
// or hexadecimal digits after "$" or "0x"/"0X", filling the rest of the text.
// The places that read such numbers differ in a few details, named here.
#include <QStringView>
#include <cstdint>

struct Int32Syntax {
    // "x" or "X" alone also starts hexadecimal digits.
    bool bareX = false;
    // Tabs count as blanks before the number, not only spaces.
    bool tabIsBlank = false;
    // Hexadecimal digits may use all 32 bits and read as that bit pattern
    // ("$FFFFFFFF" is -1); otherwise they must fit the signed range too.
    bool hexBitPattern = true;
};

// False when the text is not such a number or does not fit 32 bits.
bool readInt32(QStringView text, Int32Syntax syntax, std::int32_t& value);
