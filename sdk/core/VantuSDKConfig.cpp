/*
 * Loads the configuration resource on demand, hands out the Android channel record, and converts
 * the configuration to and from JSON. An import runs in two stages: the text is parsed and checked
 * into a separate object, and only a complete result is then copied into the instance that
 * Instance hands out. The export writes more members than an import takes back, so the two are not
 * mirror images. One table of text members serves both directions for the channel records.
 */
#include "sdk/core/VantuSDKConfig.h"

#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"
#include "engine/core/Resources.h"

namespace {
using nlohmann::json;
using nlohmann::ordered_json;

// Pairs a JSON key with the field that holds it, through a pointer to member. Parse and
// ExportToJson both walk the table, so a row added there is imported and exported alike.
struct TextMember {
  const char* name;
  std::string VantuChannelSetting::*member;
};
// The text members of a channel record, in declaration order.
constexpr TextMember kChannelTexts[] = {
    {"ChannelId", &VantuChannelSetting::ChannelId},
    {"AppId", &VantuChannelSetting::AppId},
    {"AppKey", &VantuChannelSetting::AppKey},
    {"BannerUnitId", &VantuChannelSetting::BannerUnitId},
    {"InterstitialUnitId", &VantuChannelSetting::InterstitialUnitId},
    {"RewardVideoUnitId", &VantuChannelSetting::RewardVideoUnitId},
    {"NativeUnitId", &VantuChannelSetting::NativeUnitId},
    {"AttributionAppKey", &VantuChannelSetting::AttributionAppKey},
    {"CloudAppKey", &VantuChannelSetting::CloudAppKey},
};

// The closing words hold because ImportFromJson calls this only before its first assignment; a
// call placed after that point would log something untrue.
void LogImportError(const std::string& why) {
  pel::Debug::LogError("[VantuSDKConfig] ImportFromJson: " + why + "; the configuration is unchanged");
}

// Reads an optional text member; false (with why set) when present but not a text.
bool ReadText(const json& obj, const char* key, const std::string& where, std::string& out, std::string& why) {
  auto it = obj.find(key);
  // An absent key counts as success and leaves out as it was, so the field keeps its default. A
  // JSON null is present and fails the type test below.
  if (it == obj.end()) return true;
  if (!it->is_string()) {
    why = where + "\"" + key + "\" must be a string, got " + it->type_name();
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// The configuration that jsonString describes, or nothing (with why set). Members that are
// absent read as their defaults, as when the asset is authored.
std::optional<VantuSDKConfig> Parse(const std::string& jsonString, std::string& why) {
  json j;
  if (!pel::ReadJson(jsonString, "the imported text", j, why)) return std::nullopt;
  if (!j.is_object()) {
    why = std::string("expected a JSON object, got ") + j.type_name();
    return std::nullopt;
  }
  VantuSDKConfig cfg;
  if (!ReadText(j, "iOSAppID", "", cfg.iOSAppID, why)) return std::nullopt;
  if (!ReadText(j, "vantuServerProject", "", cfg.vantuServerProject, why)) return std::nullopt;
  if (!ReadText(j, "vantuServerAddress", "", cfg.vantuServerAddress, why)) return std::nullopt;
  if (!ReadText(j, "vantuWebHost", "", cfg.vantuWebHost, why)) return std::nullopt;
  // "DebugMode" is not imported (the import always turns it off), so whatever it holds is ignored.
  auto channels = j.find("ChannelConfigs");
  // An empty array passes: the import then leaves no records and VantuChannelSetting returns null.
  // A missing key fails, so a text without the member cannot wipe the records.
  if (channels == j.end() || !channels->is_array()) {
    why = "\"ChannelConfigs\" must be an array";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < channels->size(); ++i) {
    const json& rec = (*channels)[i];
    const std::string where = "ChannelConfigs[" + std::to_string(i) + "].";
    if (!rec.is_object()) {
      why = "ChannelConfigs[" + std::to_string(i) + "] must be an object, got " + rec.type_name();
      return std::nullopt;
    }
    VantuChannelSetting c;
    if (auto ch = rec.find("Channel"); ch != rec.end()) {
      // The last test catches unsigned values too large for long long: 18446744073709551615 would
      // read as -1 there and pass both range tests. 4294967296 is already stopped by the upper
      // bound.
      const bool fits = ch->is_number_integer() && ch->get<long long>() >= std::numeric_limits<std::int32_t>::min() &&
                        ch->get<long long>() <= std::numeric_limits<std::int32_t>::max() &&
                        !(ch->is_number_unsigned() &&
                          ch->get<unsigned long long>() > std::numeric_limits<std::int32_t>::max());
      if (!fits) {
        why = where + "\"Channel\" must be a 32-bit integer, got " + ch->dump();
        return std::nullopt;
      }
      // The number need not match an enumerator: 7 is stored as it is, and the Android lookup just
      // passes over that record.
      c.Channel = static_cast<AdChannel>(ch->get<std::int32_t>());
    }
    for (const TextMember& t : kChannelTexts)
      if (!ReadText(rec, t.name, where, c.*t.member, why)) return std::nullopt;
    cfg.ChannelConfigs.push_back(std::move(c));
  }
  return cfg;
}
}  // namespace

// Each name here is also a key written by ExportToJson; a field added to one list only is absent
// from the other.
void VantuSDKConfig::Reflect(pel::Fields<VantuSDKConfig>& f) {
  f.Add("iOSAppID", &VantuSDKConfig::iOSAppID)
      .Add("DebugMode", &VantuSDKConfig::DebugMode)
      .Add("vantuServerProject", &VantuSDKConfig::vantuServerProject)
      .Add("vantuServerAddress", &VantuSDKConfig::vantuServerAddress)
      .Add("vantuWebHost", &VantuSDKConfig::vantuWebHost)
      .Add("adWrapper", &VantuSDKConfig::adWrapper)
      .Add("adCustomDataPlacementId", &VantuSDKConfig::adCustomDataPlacementId)
      .Add("vantuBridge", &VantuSDKConfig::vantuBridge)
      .Add("vantuOutboxMaxRecords", &VantuSDKConfig::vantuOutboxMaxRecords)
      .Add("vantuOutboxMaxAttempts", &VantuSDKConfig::vantuOutboxMaxAttempts)
      .Add("vantuFlushMaxRecords", &VantuSDKConfig::vantuFlushMaxRecords)
      .Add("vantuQuitSendSeconds", &VantuSDKConfig::vantuQuitSendSeconds)
      .Add("ChannelConfigs", &VantuSDKConfig::ChannelConfigs);
}

VantuSDKConfig* VantuSDKConfig::Instance() {
  auto& held = *instance;
  if (!held) held = LoadInstance();
  return held.get();
}

std::unique_ptr<VantuSDKConfig> VantuSDKConfig::LoadInstance() {
  auto cfg = std::make_unique<VantuSDKConfig>();
  if (!pel::LoadSettingsAsset(kResourcePath, *cfg)) return nullptr;
  return cfg;
}

const ::VantuChannelSetting* VantuSDKConfig::FindAdConfigByName(AdChannel channel) const {
  for (auto& c : ChannelConfigs)
    if (c.Channel == channel) return &c;
  return nullptr;
}

// The leading :: reaches the struct, because inside this class the plain name means this method.
// The result points into ChannelConfigs, so it lasts only as long as that vector is left
// unchanged.
const ::VantuChannelSetting* VantuSDKConfig::VantuChannelSetting() const {
  const ::VantuChannelSetting* found = FindAdConfigByName(AdChannel::Android);
  if (!found) pel::Debug::LogError("[VantuSDKConfig] no channel record for Android: the SDK has no ids to use");
  return found;
}

std::string VantuSDKConfig::ExportToJson() {
  const VantuSDKConfig* cfg = Instance();
  if (!cfg) {
    pel::Debug::LogError("[VantuSDKConfig] ExportToJson: no configuration is loaded");
    return "";
  }
  // The ordered type keeps keys in the order they are assigned; plain json would sort them by
  // name.
  ordered_json out;
  out["iOSAppID"] = cfg->iOSAppID;
  out["DebugMode"] = cfg->DebugMode;
  out["vantuServerProject"] = cfg->vantuServerProject;
  out["vantuServerAddress"] = cfg->vantuServerAddress;
  out["vantuWebHost"] = cfg->vantuWebHost;
  out["adWrapper"] = cfg->adWrapper;
  out["adCustomDataPlacementId"] = cfg->adCustomDataPlacementId;
  out["vantuBridge"] = cfg->vantuBridge;
  out["vantuOutboxMaxRecords"] = cfg->vantuOutboxMaxRecords;
  out["vantuOutboxMaxAttempts"] = cfg->vantuOutboxMaxAttempts;
  out["vantuFlushMaxRecords"] = cfg->vantuFlushMaxRecords;
  out["vantuQuitSendSeconds"] = cfg->vantuQuitSendSeconds;
  ordered_json channels = ordered_json::array();
  for (const auto& c : cfg->ChannelConfigs) {
    ordered_json rec;
    rec["Channel"] = static_cast<std::int32_t>(c.Channel);
    for (const TextMember& t : kChannelTexts) rec[t.name] = c.*t.member;
    channels.push_back(std::move(rec));
  }
  out["ChannelConfigs"] = std::move(channels);
  return out.dump(4);
}

bool VantuSDKConfig::ImportFromJson(const std::string& jsonString) {
  std::string why;
  std::optional<VantuSDKConfig> parsed = Parse(jsonString, why);
  if (!parsed) {
    LogImportError(why);
    return false;
  }
  VantuSDKConfig* cfg = Instance();
  if (!cfg) {
    LogImportError("no configuration is loaded to import into");
    return false;
  }
  // Assigned field by field into the held object, so pointers from Instance stay valid. The server
  // address and web host were type-checked by Parse but keep their loaded values.
  cfg->iOSAppID = parsed->iOSAppID;
  cfg->DebugMode = false;
  cfg->vantuServerProject = parsed->vantuServerProject;
  // Destroys the old records: a pointer obtained from VantuChannelSetting before the import must
  // not be used after it.
  cfg->ChannelConfigs = std::move(parsed->ChannelConfigs);
  return true;
}
