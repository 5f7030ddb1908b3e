/*
 * Console commands for hint work: one pair switches two flags on Globals together, the other pair
 * calls HintManager. The command lambdas capture this, so the options object must outlive the list
 * it returns.
 */
#include "debug/DebugOptions.h"

#include "game/flow/Globals.h"
#include "game/hints/HintManager.h"

void DebugOptions::EnterHintMode() {
  // With no Globals instance the command does nothing.
  if (Globals* g = Globals::Instance()) {
    g->IsInfinityInk = true;
    g->IsCustomsDecision = true;
  }
}

void DebugOptions::EixtHintMode() {
  if (Globals* g = Globals::Instance()) {
    g->IsInfinityInk = false;
    g->IsCustomsDecision = false;
  }
}

void DebugOptions::TestHintMode() { HintManager::instance().CreatHintPrefab(); }

void DebugOptions::TestClearHintMode() { HintManager::instance().ClearHintPrefab(HintCreateType::None); }

std::vector<kits::DebugOptionsContainer::Command> DebugOptions::Commands() {
  return {{LABEL_HINT, "EnterHintMode", [this] { EnterHintMode(); }},
          {LABEL_HINT, "EixtHintMode", [this] { EixtHintMode(); }},
          {LABEL_HINT, "TestHintMode", [this] { TestHintMode(); }},
          {LABEL_HINT, "TestClearHintMode", [this] { TestClearHintMode(); }}};
}
