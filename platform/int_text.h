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
    // A sign before such digits negates the pattern ("-$FFFFFFFF" is 1);
    // otherwise it applies to the value as read, which must fit the signed
    // range ("-$FFFFFFFF" is no number, "+$55" is 85).
    bool signNegatesPattern = true;

    // Integers of the options file; stored files may rely on the pattern.
    static constexpr Int32Syntax optionsFile() {
        return {
            .bareX = false, .tabIsBlank = true, .hexBitPattern = true, .signNegatesPattern = true};
    }
    // A refresh rate the user adds.
    static constexpr Int32Syntax customRate() {
        return {
            .bareX = true, .tabIsBlank = false, .hexBitPattern = true, .signNegatesPattern = false};
    }
    // Whole numbers of the monitor page.
    static constexpr Int32Syntax monitorNumber() {
        return {.bareX = true,
                .tabIsBlank = false,
                .hexBitPattern = false,
                .signNegatesPattern = false};
    }
};

// False when the text is not such a number or does not fit 32 bits.
bool readInt32(QStringView text, Int32Syntax syntax, std::int32_t& value);
