#pragma once
// Every component type of the game, for benchmarks that build the game's scenes: those of the
// modules each benchmark program links (bench/CMakeLists.txt).
#include "engine/core/ComponentRegistry.h"

inline void RegisterBenchTypes() { pel::RegisterProgramTypes(pel::ComponentRegistry::Get()); }
