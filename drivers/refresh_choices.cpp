/*
 * Builds the ten starting choices with labels and values paired by index, grows both lists
 * together, and tests typed rates.
 */
#include "drivers/refresh_choices.h"

#include <cstdint>

#include "platform/int_text.h"

RefreshChoices::RefreshChoices()
    : labels({"Default", "Optimal", "60 Hz", "70 Hz", "72 Hz", "75 Hz", "85 Hz", "100 Hz", "120 Hz",
              "160 Hz"}),
      values({"0", "-1", "60", "70", "72", "75", "85", "100", "120", "160"}) {}

void RefreshChoices::add(const QString& value) {
    values.add(value);
    labels.add(value + QStringLiteral(" Hz *"));
}

bool RefreshChoices::isCustomRate(const QString& typed) {
    std::int32_t rate = 0;
    // The value must be at least 1, so "0" and "-1" are refused.
    return readInt32(typed, Int32Syntax::customRate(), rate) && rate >= 1;
}
