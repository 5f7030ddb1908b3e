#pragma once
// Moved to the engine: include "engine/core/RuntimeStatic.h".
#include "engine/core/RuntimeStatic.h"
