#pragma once
// The game's analytics events and their fields, as the game's client sends them: the table in
// sdk/analytics/AnalyticsEvents.json, built into the server. A field's place in its event says
// which record member carries it (field i: "arg<i+1>", up to the table's slots); the report reads
// the levels and seconds of the stage events through it. Immutable once made; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel::logserver {

struct EventField {
  std::string key;               // the game's name for it ("stageid")
  std::string unit;              // "level", "seconds", "name"
  std::optional<int> levelBase;  // a level field: 1 for the level number seen, 0 for the index
};

struct EventSpec {
  std::string name;
  std::vector<EventField> fields;  // in the order the client sends them
};

class EventTable {
 public:
  // The table built into this program.
  static const EventTable& Game();
  // A table from its JSON text; std::invalid_argument naming the fault when it is not one.
  static EventTable Parse(std::string_view json);

  const EventSpec* Find(std::string_view event) const;
  // The record member that carries field key of event ("arg2"), or "" when the event has no
  // such field or it lies past the slots (the client drops it).
  std::string Slot(std::string_view event, std::string_view key) const;
  // Where a level field of event counts from (see EventField); nullopt for no such level field.
  std::optional<int> LevelBase(std::string_view event, std::string_view key) const;

  int slots = 0;
  std::vector<EventSpec> events;
};

}  // namespace pel::logserver
