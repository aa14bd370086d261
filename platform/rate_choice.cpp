/*
 * Reads a rate: -1 picks the optimal rate; zero, other negatives or no number give the driver
 * default.
 */
#include "platform/display_backend.h"

RateChoice RateChoice::fromText(const QString& text) {
    const std::optional<double> value = readRangeNumber(text);
    if (!value || *value == 0 || (*value < 0 && *value != -1)) return driverDefault();
    if (*value == -1) return optimal();
    return exactly(*value);
}
