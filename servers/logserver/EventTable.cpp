/*
 * Turns the JSON event table into lookups that tell which record member carries an event's field
 * and where its levels count from. Parse throws on the first fault, so a caller gets a complete
 * table or none. Slot and LevelBase both go through Find and give an empty answer for unknown
 * names.
 */
#include "servers/logserver/EventTable.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "servers/logserver/EventTableJson.h"

namespace pel::logserver {

EventTable EventTable::Parse(std::string_view json) {
  // With exceptions off, a syntax error gives a discarded value, which is not an object, so the
  // next check reports both cases as std::invalid_argument.
  const auto doc = nlohmann::json::parse(json, nullptr, false);
  if (!doc.is_object()) throw std::invalid_argument("event table: not a JSON object");
  const auto slots = doc.find("slots");
  const auto events = doc.find("events");
  if (slots == doc.end() || !slots->is_number_integer() || slots->get<int>() < 1)
    throw std::invalid_argument("event table: \"slots\" is not a positive integer");
  if (events == doc.end() || !events->is_array()) throw std::invalid_argument("event table: no \"events\" array");
  EventTable table;
  table.slots = slots->get<int>();
  for (const auto& e : *events) {
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("fields") ||
        !e["fields"].is_array())
      throw std::invalid_argument("event table: an event without a name or fields");
    EventSpec spec;
    spec.name = e["name"].get<std::string>();
    for (const auto& f : e["fields"]) {
      if (!f.is_object() || !f.contains("key") || !f["key"].is_string() || !f.contains("unit") ||
          !f["unit"].is_string())
        throw std::invalid_argument("event table: a field of \"" + spec.name + "\" without a key or unit");
      EventField field;
      field.key = f["key"].get<std::string>();
      field.unit = f["unit"].get<std::string>();
      if (const auto base = f.find("levelBase"); base != f.end()) {
        if (!base->is_number_integer() || (base->get<int>() != 0 && base->get<int>() != 1))
          throw std::invalid_argument("event table: levelBase of " + spec.name + "." + field.key + " is not 0 or 1");
        field.levelBase = base->get<int>();
      }
      spec.fields.push_back(std::move(field));
    }
    table.events.push_back(std::move(spec));
  }
  return table;
}

const EventTable& EventTable::Game() {
  // Built on the first call, once even when threads race for it; if Parse throws, the next call
  // tries again.
  static const EventTable table = Parse(kEventTableJson);
  return table;
}

const EventSpec* EventTable::Find(std::string_view event) const {
  for (const auto& e : events)
    if (e.name == event) return &e;
  return nullptr;
}

std::string EventTable::Slot(std::string_view event, std::string_view key) const {
  const EventSpec* e = Find(event);
  if (!e) return {};
  // The place counts from 0 and the member from 1: with 3 slots, index 1 gives "arg2" and index 3
  // ends the loop, giving "".
  for (std::size_t i = 0; i < e->fields.size() && static_cast<int>(i) < slots; ++i)
    if (e->fields[i].key == key) return "arg" + std::to_string(i + 1);
  return {};
}

// Does not look at slots, so a field past them still has its base here while Slot gives "" for it.
std::optional<int> EventTable::LevelBase(std::string_view event, std::string_view key) const {
  if (const EventSpec* e = Find(event))
    for (const auto& f : e->fields)
      if (f.key == key) return f.levelBase;
  return std::nullopt;
}

}  // namespace pel::logserver
