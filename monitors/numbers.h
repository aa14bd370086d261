#pragma once
// Number reading and writing of the monitor page.
#include <QString>

#include "platform/refresh_estimate.h"
