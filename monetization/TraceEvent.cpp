/*
 * Maps each analytics event to the text that Vendor::TraceEvent both records in the run's trace
 * and sends to the SDK, so editing a string here renames the event in both places.
 */
#include "monetization/TraceEvent.h"

const char* ToString(TraceEvent value) {
  switch (value) {
    case TraceEvent::None: return "None";
    case TraceEvent::start_stage: return "start_stage";
    case TraceEvent::end_stage: return "end_stage";
    case TraceEvent::generalhint_click: return "generalhint_click";
    case TraceEvent::hint1_click: return "hint1_click";
    case TraceEvent::hint2_click: return "hint2_click";
    case TraceEvent::button_click: return "button_click";
    case TraceEvent::adshow: return "adshow";
    case TraceEvent::adplay: return "adplay";
    case TraceEvent::user_level_start: return "user_level_start";
    case TraceEvent::user_level_end: return "user_level_end";
  }
  return "None";
}
