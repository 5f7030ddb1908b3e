/*
 * Turns each impact into a log line and a trace record, and adds it to a counter held as a service
 * of the current Runtime.
 */
#include "engine/platform/Haptics.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"

namespace pel {
namespace {
struct HapticCounts : RuntimeService {
  int light = 0;
  int medium = 0;
  // Returns a reference so that Impact can increment the same counter that Count reads.
  int& Of(HapticImpact i) { return i == HapticImpact::Light ? light : medium; }
};
}  // namespace

const char* HapticImpactName(HapticImpact impact) { return impact == HapticImpact::Light ? "light" : "medium"; }

void Haptics::Impact(HapticImpact impact) {
  const char* name = HapticImpactName(impact);
  if (auto* rt = Runtime::CurrentOrNull()) ++rt->Service<HapticCounts>().Of(impact);
  Debug::Log(std::string("[Haptic] ") + name);
  TraceRecord rec;
  rec.kind = "haptic";
  rec.fields.emplace_back("impact", std::string(name));
  Trace::Record(std::move(rec));
}

int Haptics::Count(HapticImpact impact) {
  auto* rt = Runtime::CurrentOrNull();
  // Looks the service up without creating it; before the first impact there is none, and the
  // answer is 0.
  auto* counts = rt ? rt->FindService<HapticCounts>() : nullptr;
  return counts ? counts->Of(impact) : 0;
}

}  // namespace pel
