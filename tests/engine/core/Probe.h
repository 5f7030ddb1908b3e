/*
 * Declares the journal and the probe component that fills it. Each overridden callback adds one
 * "label:Event" entry, so the journal gives the order of events across all probes. The fields
 * cover many kinds of value and are reflected by name.
 */
#pragma once
// Components that write what happens to them into a shared journal, for the lifecycle tests.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Template.h"

namespace pel::test {

std::vector<std::string>& Journal();

class Probe : public Component {
 public:
  // Prefix of every entry; set it before Awake runs, or the first entries carry the default.
  std::string label = "probe";
  int updates = 0;
  int value = 0;
  float speed = 1.5f;
  Vec3 offset;
  Color tint;
  Handle<GameObject> target;
  Handle<Probe> partner;
  std::vector<Handle<GameObject>> targets;
  Prefab spawn;

  // Lists the fields and the method that can be reached by name. The updates counter is left out,
  // being a result that tests read and not a setting.
  static void Reflect(Fields<Probe>& f) {
    f.Add("label", &Probe::label)
        .Add("value", &Probe::value)
        .Add("speed", &Probe::speed)
        .Add("offset", &Probe::offset)
        .Add("tint", &Probe::tint)
        .Add("target", &Probe::target)
        .Add("partner", &Probe::partner)
        .Add("targets", &Probe::targets)
        .Add("spawn", &Probe::spawn)
        .Method("SetValue", &Probe::SetValue);
  }
  void SetValue(int v) { value = v; }

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    ++updates;
    Note("Update");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
  void OnApplicationFocus(bool f) override { Note(f ? "Focus" : "Blur"); }
  void OnApplicationQuit() override { Note("Quit"); }

 private:
  // A probe labelled "a" that gets Start adds "a:Start"; tests compare this exact text.
  void Note(const char* what) { Journal().push_back(label + ":" + what); }
};

}  // namespace pel::test
