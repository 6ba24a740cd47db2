// The time zone lives in src/core; files that still include it from here get it from there.
#pragma once

#include "core/TimeZone.h"
