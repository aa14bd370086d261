/*
 * Parses a refresh rate by the custom-rate number syntax into a signed 32-bit value.
 */
#include "drivers/rate_number.h"

#include "platform/int_text.h"

bool readRateNumber(const QString& text, std::int32_t& value) {
    return readInt32(text, Int32Syntax::customRate(), value);
}
