#pragma once
// The ad vocabulary lives with the SDK core, whose bridges and analytics client use it too.
#include "sdk/core/AdTypes.h"
