/*
 * Simulates an ad network inside the game: whether an ad loads, shows or plays is decided by
 * random draws against configured rates, and the ads are the game's own overlay and banner strip.
 * The public calls work on one NetworkState per Runtime, which holds the settings, listeners,
 * loaded placements and a queue of delayed callbacks. NetworkHost empties that queue once per
 * frame, so load results and failures reach the listeners after the call that caused them has
 * returned. A placement must be loaded after Init before it can be shown. Showing a rewarded video
 * or interstitial uses the load up, while a banner stays loaded until it is hidden.
 */
#include "kits/ads/AdNetwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "kits/ads/AdOverlay.h"

namespace adnet {
namespace {

// Used both to load the settings and, with ".json" added, to name the source in KeepInRange's
// warnings.
constexpr const char* kSettingsPath = "Kits/AdNetwork";
constexpr float kLocationLatency = 0.2f;

// The settings as they are read from the asset, before they are checked. A new setting needs a
// member with its default, an entry in Reflect, a check in KeepInRange and a place in the list the
// NetworkState constructor copies.
struct SettingsAsset {
  static void Reflect(pel::Fields<SettingsAsset>& f) {
    f.Add("fillRateBanner", &SettingsAsset::fillRateBanner)
        .Add("fillRateInterstitial", &SettingsAsset::fillRateInterstitial)
        .Add("fillRateRewardVideo", &SettingsAsset::fillRateRewardVideo)
        .Add("fillRateNative", &SettingsAsset::fillRateNative)
        .Add("loadLatencyMin", &SettingsAsset::loadLatencyMin)
        .Add("loadLatencyMax", &SettingsAsset::loadLatencyMax)
        .Add("loadFailRate", &SettingsAsset::loadFailRate)
        .Add("playFailRate", &SettingsAsset::playFailRate)
        .Add("showFailRate", &SettingsAsset::showFailRate)
        .Add("interstitialSeconds", &SettingsAsset::interstitialSeconds)
        .Add("interstitialCloseAfter", &SettingsAsset::interstitialCloseAfter)
        .Add("rewardVideoSeconds", &SettingsAsset::rewardVideoSeconds)
        .Add("rewardVideoCloseAfter", &SettingsAsset::rewardVideoCloseAfter)
        .Add("locationCode", &SettingsAsset::locationCode)
        .Add("gdprDataLevel", &SettingsAsset::gdprDataLevel);
  }
  // The initialisers are also the defaults KeepInRange falls back to. With fill rates of 1 and
  // fail rates of 0, every load made after Init succeeds.
  float fillRateBanner = 1, fillRateInterstitial = 1, fillRateRewardVideo = 1, fillRateNative = 1;
  float loadLatencyMin = 0.5f, loadLatencyMax = 1.5f;
  float loadFailRate = 0, playFailRate = 0, showFailRate = 0;
  float interstitialSeconds = 5, interstitialCloseAfter = 3;
  float rewardVideoSeconds = 15, rewardVideoCloseAfter = 5;
  int locationCode = kLocationOutsideEU;
  int gdprDataLevel = 0;
};

enum class Kind { Banner, Interstitial, RewardVideo, Native };

// The names are part of the trace records and of the adType that listeners receive, so changing
// one changes what both report.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Banner: return "banner";
    case Kind::Interstitial: return "interstitial";
    case Kind::RewardVideo: return "rewardvideo";
    case Kind::Native: return "native";
  }
  return "banner";
}

// Writes one "ad" record to the trace. The operations are plain strings chosen by the callers,
// such as "load", "loaded", "loadfail", "show" and "close".
void TraceAd(const std::string& op, Kind kind, const std::string& placement) {
  pel::Trace::Record({"ad", {{"op", op}, {"ad", std::string(KindName(kind))}, {"placement", placement}}});
}

// Builds the JSON text handed to listeners. For a banner placement "p1" it is
// {"network":"house","adType":"banner","placementId":"p1"}.
std::string Info(Kind kind, const std::string& placement) {
  return std::string("{\"network\":\"house\",\"adType\":\"") + KindName(kind) + "\",\"placementId\":\"" + placement +
         "\"}";
}

// Values of the right type but out of their range are said so and go back to the default.
void KeepInRange(SettingsAsset& a) {
  // A fresh instance supplies the defaults, so they are written down only once, in SettingsAsset.
  const SettingsAsset d;
  auto check = [](const char* key, float& v, float def, float lo, float hi) {
    // Written as a test for being inside the range, so that a NaN, which fails every comparison,
    // also goes back to the default.
    if (v >= lo && v <= hi) return;
    pel::Debug::LogWarning(std::string("[AdNetwork] ") + kSettingsPath + ".json: \"" + key + "\" is " +
                           std::to_string(v) + ", outside " + std::to_string(lo) + " to " + std::to_string(hi) +
                           "; the default " + std::to_string(def) + " is kept");
    v = def;
  };
  check("fillRateBanner", a.fillRateBanner, d.fillRateBanner, 0, 1);
  check("fillRateInterstitial", a.fillRateInterstitial, d.fillRateInterstitial, 0, 1);
  check("fillRateRewardVideo", a.fillRateRewardVideo, d.fillRateRewardVideo, 0, 1);
  check("fillRateNative", a.fillRateNative, d.fillRateNative, 0, 1);
  check("loadFailRate", a.loadFailRate, d.loadFailRate, 0, 1);
  check("playFailRate", a.playFailRate, d.playFailRate, 0, 1);
  check("showFailRate", a.showFailRate, d.showFailRate, 0, 1);
  check("loadLatencyMin", a.loadLatencyMin, d.loadLatencyMin, 0, 60);
  // The lower bound is the minimum checked just above, so the two lines must stay in this order.
  // If the minimum is 10 and the maximum 5, the maximum goes back to 1.5, still below the minimum;
  // Latency then uses 10 for both ends.
  check("loadLatencyMax", a.loadLatencyMax, d.loadLatencyMax, a.loadLatencyMin, 60);
  check("interstitialSeconds", a.interstitialSeconds, d.interstitialSeconds, 0.1f, 600);
  // The upper bound is the ad's own length, which therefore has to be checked first. The rewarded
  // video below follows the same order.
  check("interstitialCloseAfter", a.interstitialCloseAfter, d.interstitialCloseAfter, 0, a.interstitialSeconds);
  check("rewardVideoSeconds", a.rewardVideoSeconds, d.rewardVideoSeconds, 0.1f, 600);
  check("rewardVideoCloseAfter", a.rewardVideoCloseAfter, d.rewardVideoCloseAfter, 0, a.rewardVideoSeconds);
  // Only the three named codes are accepted, because GetUserLocation passes this value to its
  // listener unchanged.
  if (a.locationCode != kLocationUnknown && a.locationCode != kLocationInEU && a.locationCode != kLocationOutsideEU) {
    pel::Debug::LogWarning(std::string("[AdNetwork] ") + kSettingsPath + ".json: \"locationCode\" is " +
                           std::to_string(a.locationCode) + ", not 0, 1 or 2; the default is kept");
    a.locationCode = d.locationCode;
  }
  if (a.gdprDataLevel < 0) {
    pel::Debug::LogWarning(std::string("[AdNetwork] ") + kSettingsPath + ".json: \"gdprDataLevel\" is " +
                           std::to_string(a.gdprDataLevel) + ", below 0; the default is kept");
    a.gdprDataLevel = d.gdprDataLevel;
  }
}

// Per-Runtime state of the network: its settings, random source, listeners, which placements
// have an ad ready, and the callbacks waiting for their time.
class NetworkState final : public pel::RuntimeService {
 public:
  // Runs when State() is first asked for in a Runtime. The settings are loaded and corrected here
  // once; later changes go through AdNetwork::Settings(), which returns this object's copy without
  // checking it again.
  NetworkState() {
    pel::Runtime& rt = pel::Runtime::Current();
    // Its own stream: asking for ads must not change what the game draws from its random source.
    rng.seed(rt.options().seed ^ 0x9e3779b97f4a7c15ULL);
    SettingsAsset asset;
    pel::LoadSettingsAsset(kSettingsPath, asset, true);
    KeepInRange(asset);
    // The values are matched by position, not by name. Swapping two neighbours of the same type
    // would compile and silently exchange their meaning.
    settings = {asset.fillRateBanner,        asset.fillRateInterstitial,   asset.fillRateRewardVideo,
                asset.fillRateNative,        asset.loadLatencyMin,         asset.loadLatencyMax,
                asset.loadFailRate,          asset.playFailRate,           asset.showFailRate,
                asset.interstitialSeconds,   asset.interstitialCloseAfter, asset.rewardVideoSeconds,
                asset.rewardVideoCloseAfter, asset.locationCode,           asset.gdprDataLevel};
  }

  // One callback waiting in the queue. The due time is in unscaled seconds, and seq numbers the
  // posts so that callbacks due at the same moment run in the order they were posted.
  struct Pending {
    double due;
    long long seq;
    std::function<void()> fn;
  };

  AdNetworkSettings settings;
  std::mt19937_64 rng;
  // Set by a successful Init and not cleared again. Each Load copies it at the time of the call.
  bool initialised = false;
  bool debugLog = false;
  // One listener per kind of ad; setting another replaces it, and while it is null the results are
  // simply not reported. The callbacks look it up when they run, so a listener set after Load
  // still hears the outcome.
  std::shared_ptr<RewardVideoListener> rewardListener;
  std::shared_ptr<InterstitialListener> interstitialListener;
  std::shared_ptr<BannerListener> bannerListener;
  std::shared_ptr<NativeListener> nativeListener;
  // Keyed by placement id. An absent entry means the same as false: nothing is loaded.
  std::map<std::string, bool> rewardReady, interstitialReady, nativeReady;
  // Being in this map is what makes a banner count as loaded. Load adds the entry, Show only reads
  // it, and Hide erases it.
  std::map<std::string, int> bannerHeight;  // loaded banners: their height in pixels
  std::vector<Pending> pending;
  long long seq = 0;
  pel::Handle<AdOverlay> overlay;
  // Empty until the first successful Show builds the strip. The same object then serves every
  // banner placement, with bannerPlacement naming the current one.
  pel::Handle<pel::GameObject> banner;
  std::string bannerPlacement;
  bool bannerTop = false;
  int bannerShownHeight = 0;

  // Draws from the half-open range 0 to 1, so a test "Roll() < rate" cannot pass at rate 0 and
  // cannot fail at rate 1.
  double Roll() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
  // Picks a delay evenly between the two limits: with the defaults 0.5 and 1.5, a roll of 0.25
  // gives 0.75 seconds. The limits are clamped again here because they can be changed through
  // Settings() after KeepInRange has run, and a maximum below the minimum must not turn the span
  // negative.
  double Latency() {
    const double lo = std::max(0.0f, settings.loadLatencyMin);
    const double hi = std::max<double>(lo, settings.loadLatencyMax);
    return lo + (hi - lo) * Roll();
  }
  void Post(double delay, std::function<void()> fn);
  void Pump();
};

void PlaceBanner();

// Callbacks call this again when they run instead of keeping a reference from the time they were
// posted.
NetworkState& State() { return pel::Runtime::Current().Service<NetworkState>(); }

// Runs the network's callbacks in the frame loop, from a persistent object of its own.
class NetworkHost final : public pel::Component {
 public:
  void Update() override {
    State().Pump();
    // The strip follows screen size changes.
    if (State().banner && State().banner->activeSelf()) PlaceBanner();
  }
};

// While a full-screen ad is up, the game beneath gets no pointer or key input: the UI phase has
// routed the pointer to the overlay by then, and everything after it sees nothing.
class InputGuard final : public pel::FrameSystem {
 public:
  int Order() const override { return 100; }
  void UiEvents() override {
    // Looks the state up without creating it, so a Runtime that has no ad state does not load the
    // settings just for this check.
    NetworkState* s = pel::Runtime::Current().FindService<NetworkState>();
    if (!s) return;
    AdOverlay* o = s->overlay.get();
    // The frame in which the overlay closes is swallowed as well; otherwise the same press that
    // closed the ad would also act on the game beneath it.
    if ((o && o->isUp()) || (o && o->closedInFrame() == pel::Time::frameCount())) pel::Input::Swallow();
  }
};

// Creates the object that runs the queue, the input guard and the overlay. It can be called any
// number of times: once the overlay exists it returns early. Both Post and the full-screen Show
// calls rely on it.
void EnsureHost() {
  NetworkState& s = State();
  pel::Runtime& rt = pel::Runtime::Current();
  rt.Service<InputGuard>();
  if (s.overlay) return;
  pel::GameObject* host = pel::GameObject::Create("AdNetwork");
  pel::DontDestroyOnLoad(host);
  host->AddComponent<NetworkHost>();
  s.overlay = AdOverlay::Create();
}

// Ensures the host first, because without its Update nothing would take the callback out of the
// queue. A negative delay counts as zero.
void NetworkState::Post(double delay, std::function<void()> fn) {
  EnsureHost();
  pending.push_back({pel::Time::unscaledTime() + std::max(0.0, delay), ++seq, std::move(fn)});
}

void NetworkState::Pump() {
  const double now = pel::Time::unscaledTime();
  for (;;) {
    // The queue is unsorted, so the earliest entry is searched for on each pass. This also picks
    // up entries that a callback added during the loop, including one posted without delay if the
    // clock still reads the same.
    auto it = std::min_element(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    // The small tolerance keeps a callback from slipping to the next frame when rounding puts its
    // due time a hair after now.
    if (it == pending.end() || it->due > now + 1e-9) break;
    // The function is moved out and its entry erased before the call. The callback may Post again,
    // which can reallocate the vector and leave the iterator dangling.
    std::function<void()> fn = std::move(it->fn);
    pending.erase(it);
    fn();
  }
}

// The outcome of one load, drawn when it completes: 0 filled, else the failure code.
int LoadOutcome(NetworkState& s, float fillRate) {
  // The network failure is drawn first, and the fill rate only applies to what is left. With a
  // fail rate of 0.2 and a fill rate of 0.9, 20% of loads end in a network error, 8% in no fill
  // and 72% succeed.
  if (s.Roll() < s.settings.loadFailRate) return kErrorNetwork;
  if (s.Roll() >= fillRate) return kErrorNoFill;
  return 0;
}

std::string FailMessage(int code) {
  switch (code) {
    case kErrorNotInitialised: return "the network is not initialised";
    case kErrorNoFill: return "no fill";
    case kErrorNetwork: return "network error";
    case kErrorNotReady: return "no ad is ready for this placement";
    case kErrorPlayback: return "the video could not be played";
    case kErrorShow: return "the ad could not be shown";
  }
  return "error";
}

// ---- the banner strip ----

pel::GameObject* BannerObject() {
  // Built on first use and then reused. It is returned inactive the first time; Show sets the
  // placement and height before laying it out.
  NetworkState& s = State();
  if (s.banner) return s.banner.get();
  pel::GameObject* root = pel::GameObject::Create("AdBanner");
  pel::DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<pel::Canvas>();
  canvas->sortingOrder = 900;
  // PlaceBanner reserves the strip's height as a screen inset. This canvas opts out of the insets,
  // so the strip is not moved by the space it reserves itself.
  canvas->ignoreScreenInsets = true;
  pel::GameObject* strip = pel::GameObject::Create("Strip", &root->transform());
  strip->AddComponent<pel::RectTransform>();
  auto* bg = strip->AddComponent<pel::Image>();
  bg->color = pel::Color(0.16f, 0.20f, 0.32f, 1);
  // The handler captures nothing and reads the placement at the moment of the tap, because the one
  // strip is reused for different placements.
  strip->AddComponent<pel::Button>()->onClick.AddListener([] {
    NetworkState& st = State();
    if (st.bannerListener) st.bannerListener->OnClicked(st.bannerPlacement, Info(Kind::Banner, st.bannerPlacement));
  });
  // Adds a child of the strip whose anchors are fractions of the strip's size. With a zero
  // sizeDelta the child fills exactly that area and scales with the strip.
  auto add = [&](const char* name, pel::Vec2 aMin, pel::Vec2 aMax) {
    pel::GameObject* o = pel::GameObject::Create(name, &strip->transform());
    auto* rt = o->AddComponent<pel::RectTransform>();
    rt->anchorMin = aMin;
    rt->anchorMax = aMax;
    rt->sizeDelta = {0, 0};
    return std::make_pair(o, rt);
  };
  // A house banner: the game's blocks on the left, its name and a line of copy.
  const pel::Color blocks[] = {{0.98f, 0.42f, 0.40f, 1}, {1.0f, 0.78f, 0.30f, 1}, {0.36f, 0.80f, 0.56f, 1}};
  // Each block is 0.06 wide and starts 0.07 after the one before: 0.03 to 0.09, 0.10 to 0.16 and
  // 0.17 to 0.23. That leaves them clear of the title, which starts at 0.26.
  for (int i = 0; i < 3; ++i) {
    auto [o, rt] = add("Block", {0.03f + 0.07f * i, 0.25f}, {0.09f + 0.07f * i, 0.75f});
    auto* img = o->AddComponent<pel::Image>();
    img->color = blocks[i];
    img->cornerRadius = 8;
    // The block must not catch the pointer itself; the tap is meant for the button on the strip.
    img->raycastTarget = false;
  }
  {
    auto [o, rt] = add("Title", {0.26f, 0.45f}, {0.80f, 0.92f});
    auto* t = o->AddComponent<pel::Text>();
    t->text = "PELMORA";
    t->bold = true;
    t->bestFit = true;
    t->fontSize = 40;
    t->alignment = pel::TextAlignment::MiddleLeft;
    t->color = pel::Color(1, 1, 1, 1);
  }
  {
    auto [o, rt] = add("Copy", {0.26f, 0.08f}, {0.80f, 0.48f});
    auto* t = o->AddComponent<pel::Text>();
    t->text = "Draw it. Drop it. Solve it.";
    t->bestFit = true;
    t->fontSize = 26;
    t->alignment = pel::TextAlignment::MiddleLeft;
    t->color = pel::Color(0.85f, 0.88f, 0.96f, 1);
  }
  {
    auto [o, rt] = add("Badge", {0.82f, 0.22f}, {0.97f, 0.78f});
    auto* img = o->AddComponent<pel::Image>();
    img->color = pel::Color(0.36f, 0.80f, 0.56f, 1);
    img->cornerRadius = 14;
    img->raycastTarget = false;
    pel::GameObject* label = pel::GameObject::Create("Label", &o->transform());
    auto* t = label->AddComponent<pel::Text>();
    t->text = "PLAY";
    t->bold = true;
    t->bestFit = true;
    t->fontSize = 26;
    t->color = pel::Color(1, 1, 1, 1);
  }
  {
    auto [o, rt] = add("AdMark", {0.0f, 0.70f}, {0.06f, 1.0f});
    auto* t = o->AddComponent<pel::Text>();
    t->text = "AD";
    t->fontSize = 14;
    t->bestFit = true;
    t->color = pel::Color(1, 1, 1, 0.7f);
  }
  root->SetActive(false);
  s.banner = root;
  return root;
}

// Lays the strip out at its edge, full width, its height in pixels turned into canvas units.
void PlaceBanner() {
  NetworkState& s = State();
  pel::GameObject* root = s.banner.get();
  if (!root) return;
  auto* canvas = root->GetComponent<pel::Canvas>();
  // The strip is found as the first child, so nothing may be put before it under the banner's
  // root.
  pel::GameObject* strip = root->transform().childCount() > 0 ? root->transform().GetChild(0)->gameObject() : nullptr;
  if (!canvas || !strip) return;
  auto* rt = strip->GetComponent<pel::RectTransform>();
  const float scale = canvas->scaleFactor();
  rt->anchorMin = {0, s.bannerTop ? 1.0f : 0.0f};
  rt->anchorMax = {1, s.bannerTop ? 1.0f : 0.0f};
  // The pivot sits on the same edge as the anchors, so the strip grows down from the top or up
  // from the bottom and stays on screen.
  rt->pivot = {0.5f, s.bannerTop ? 1.0f : 0.0f};
  rt->anchoredPosition = {0, 0};
  // A strip of 100 pixels on a canvas with a scale factor of 2 becomes 50 units high.
  rt->sizeDelta = {0, static_cast<float>(s.bannerShownHeight) / scale};
  // Insets are given in pixels, top first, and the edge without the banner is set to 0. Moving the
  // strip from one edge to the other therefore frees the old one.
  pel::Screen::SetInsets(s.bannerTop ? s.bannerShownHeight : 0, s.bannerTop ? 0 : s.bannerShownHeight);
}

}  // namespace

// ---------------------------------------------------------------- configuration and start-up

AdNetworkSettings& AdNetwork::Settings() { return State().settings; }

// The data is not kept and has no effect on ads. With the debug log on, only the number of entries
// is written.
void AdNetwork::SetCustomData(const Extras& data) {
  if (State().debugLog) pel::Debug::Log("[AdNetwork] custom data: " + std::to_string(data.size()) + " entries");
}

void AdNetwork::SetPlacementCustomData(const Extras& data, const std::string& placementId) {
  if (State().debugLog)
    pel::Debug::Log("[AdNetwork] custom data for " + placementId + ": " + std::to_string(data.size()) + " entries");
}

void AdNetwork::SetChannel(const std::string& channel) {
  if (State().debugLog) pel::Debug::Log("[AdNetwork] channel " + channel);
}

void AdNetwork::SetSubChannel(const std::string& subChannel) {
  if (State().debugLog) pel::Debug::Log("[AdNetwork] sub-channel " + subChannel);
}

void AdNetwork::SetDebugLog(bool on) { State().debugLog = on; }

// Answers after a fixed delay with the configured code, and needs no Init. The code is read now,
// so a later settings change does not alter this answer; the callback shares ownership of the
// listener until then.
void AdNetwork::GetUserLocation(std::shared_ptr<LocationListener> listener) {
  if (!listener) return;
  NetworkState& s = State();
  const int code = s.settings.locationCode;
  s.Post(kLocationLatency, [listener, code] { listener->DidGetUserLocation(code); });
}

int AdNetwork::GetGDPRDataLevel() { return State().settings.gdprDataLevel; }

void AdNetwork::Init(const std::string& appId, const std::string& appKey) {
  NetworkState& s = State();
  EnsureHost();
  // The two strings are checked only for being empty. A refused call leaves an earlier successful
  // Init in force.
  if (appId.empty() || appKey.empty()) {
    pel::Debug::LogError("[AdNetwork] Init without an app id or key: ads cannot load");
    return;
  }
  s.initialised = true;
  if (s.debugLog) pel::Debug::Log("[AdNetwork] initialised for app " + appId);
}

// A square screen counts as portrait.
const char* AdNetwork::CurrentOrientation() {
  return pel::Screen::width() > pel::Screen::height() ? kOrientationLandscape : kOrientationPortrait;
}

// Looks the state up without creating it, so asking does not start the network. FullScreenSeconds
// and BannerHeightPixels do the same and answer 0 when there is nothing to report.
bool AdNetwork::IsShowingFullScreen() {
  NetworkState* s = pel::Runtime::Current().FindService<NetworkState>();
  AdOverlay* o = s ? s->overlay.get() : nullptr;
  return o && o->isUp();
}

float AdNetwork::FullScreenSeconds() {
  NetworkState* s = pel::Runtime::Current().FindService<NetworkState>();
  AdOverlay* o = s ? s->overlay.get() : nullptr;
  return o && o->isUp() ? o->elapsed() : 0.0f;
}

int AdNetwork::BannerHeightPixels() {
  NetworkState* s = pel::Runtime::Current().FindService<NetworkState>();
  return s && s->banner && s->banner->activeSelf() ? s->bannerShownHeight : 0;
}

// ---------------------------------------------------------------- rewarded video

void AdNetwork::RewardVideo::SetListener(std::shared_ptr<RewardVideoListener> listener) {
  State().rewardListener = std::move(listener);
}

void AdNetwork::RewardVideo::Load(const std::string& placementId, const Extras& /*extras*/) {
  NetworkState& s = State();
  TraceAd("load", Kind::RewardVideo, placementId);
  // Captured at the time of the call: a Load made before Init fails with kErrorNotInitialised even
  // if Init follows while the load is still waiting.
  const bool ready = s.initialised;
  s.Post(s.Latency(), [placementId, ready] {
    NetworkState& st = State();
    const int code = ready ? LoadOutcome(st, st.settings.fillRateRewardVideo) : kErrorNotInitialised;
    // Set before the listener is told, so that OnLoaded can call Show straight away.
    if (code == 0) st.rewardReady[placementId] = true;
    TraceAd(code == 0 ? "loaded" : "loadfail", Kind::RewardVideo, placementId);
    if (!st.rewardListener) return;
    if (code == 0) st.rewardListener->OnLoaded(placementId);
    else st.rewardListener->OnLoadFail(placementId, code, FailMessage(code));
  });
}

bool AdNetwork::RewardVideo::IsReady(const std::string& placementId) {
  NetworkState& s = State();
  auto it = s.rewardReady.find(placementId);
  // While a full-screen ad is up no placement counts as ready, although its flag stays set and it
  // becomes ready again once the ad closes.
  return it != s.rewardReady.end() && it->second && !IsShowingFullScreen();
}

void AdNetwork::RewardVideo::Show(const std::string& placementId) {
  NetworkState& s = State();
  TraceAd("show", Kind::RewardVideo, placementId);
  // Has to be asked before the next line clears the flag. A Show made while another ad is up fails
  // as not ready and still uses up this placement's load.
  const bool ready = IsReady(placementId);
  s.rewardReady[placementId] = false;  // shown or not, this ad is used up
  int code = ready ? 0 : kErrorNotReady;
  // Each draw is made only if nothing has failed so far. A show failure therefore hides a playback
  // failure, and a placement that is not ready takes nothing from the random stream.
  if (code == 0 && s.Roll() < s.settings.showFailRate) code = kErrorShow;
  if (code == 0 && s.Roll() < s.settings.playFailRate) code = kErrorPlayback;
  if (code != 0) {
    // Reported through the queue, so the listener is not called from inside Show.
    s.Post(0, [placementId, code] {
      TraceAd("playfail", Kind::RewardVideo, placementId);
      if (auto l = State().rewardListener) l->OnPlayFail(placementId, code, FailMessage(code));
    });
    return;
  }
  AdOverlay::Spec spec;
  spec.rewarded = true;
  spec.seconds = s.settings.rewardVideoSeconds;
  spec.closeAfter = s.settings.rewardVideoCloseAfter;
  spec.onStart = [placementId] {
    if (auto l = State().rewardListener) l->OnPlayStart(placementId, Info(Kind::RewardVideo, placementId));
  };
  spec.onEnd = [placementId] {
    TraceAd("reward", Kind::RewardVideo, placementId);
    // The local copy keeps the listener alive through both calls and sends both to the same one,
    // even if OnPlayEnd sets another.
    auto l = State().rewardListener;
    if (l) l->OnPlayEnd(placementId, Info(Kind::RewardVideo, placementId));
    // The reward is given when the overlay reports the end of the video, not when it closes.
    // OnClosed only passes on the overlay's own rewarded flag.
    if (l) l->OnReward(placementId, Info(Kind::RewardVideo, placementId));
  };
  spec.onClick = [placementId] {
    if (auto l = State().rewardListener) l->OnClicked(placementId, Info(Kind::RewardVideo, placementId));
  };
  spec.onClose = [placementId](bool rewarded) {
    TraceAd("close", Kind::RewardVideo, placementId);
    if (auto l = State().rewardListener) l->OnClosed(placementId, rewarded, Info(Kind::RewardVideo, placementId));
  };
  // Open is called through the overlay handle, so the overlay has to exist by this point.
  EnsureHost();
  s.overlay->Open(std::move(spec));
}

// ---------------------------------------------------------------- interstitial

void AdNetwork::Interstitial::SetListener(std::shared_ptr<InterstitialListener> listener) {
  State().interstitialListener = std::move(listener);
}

void AdNetwork::Interstitial::Load(const std::string& placementId, const Extras& /*extras*/) {
  NetworkState& s = State();
  TraceAd("load", Kind::Interstitial, placementId);
  const bool ready = s.initialised;
  s.Post(s.Latency(), [placementId, ready] {
    NetworkState& st = State();
    const int code = ready ? LoadOutcome(st, st.settings.fillRateInterstitial) : kErrorNotInitialised;
    if (code == 0) st.interstitialReady[placementId] = true;
    TraceAd(code == 0 ? "loaded" : "loadfail", Kind::Interstitial, placementId);
    if (!st.interstitialListener) return;
    if (code == 0) st.interstitialListener->OnLoaded(placementId);
    else st.interstitialListener->OnLoadFail(placementId, code, FailMessage(code));
  });
}

bool AdNetwork::Interstitial::IsReady(const std::string& placementId) {
  NetworkState& s = State();
  auto it = s.interstitialReady.find(placementId);
  return it != s.interstitialReady.end() && it->second && !IsShowingFullScreen();
}

void AdNetwork::Interstitial::Show(const std::string& placementId) {
  NetworkState& s = State();
  TraceAd("show", Kind::Interstitial, placementId);
  const bool ready = IsReady(placementId);
  s.interstitialReady[placementId] = false;
  // A placement that is not ready and a failed show draw end in the same OnShowFail, which carries
  // no code. A playback failure is drawn separately below and goes to OnVideoFail.
  if (!ready || s.Roll() < s.settings.showFailRate) {
    s.Post(0, [placementId] {
      TraceAd("showfail", Kind::Interstitial, placementId);
      if (auto l = State().interstitialListener) l->OnShowFail(placementId);
    });
    return;
  }
  if (s.Roll() < s.settings.playFailRate) {
    s.Post(0, [placementId] {
      TraceAd("playfail", Kind::Interstitial, placementId);
      if (auto l = State().interstitialListener)
        l->OnVideoFail(placementId, kErrorPlayback, FailMessage(kErrorPlayback));
    });
    return;
  }
  AdOverlay::Spec spec;
  spec.rewarded = false;
  spec.seconds = s.settings.interstitialSeconds;
  spec.closeAfter = s.settings.interstitialCloseAfter;
  spec.onStart = [placementId] {
    auto l = State().interstitialListener;
    // One start of the overlay is reported as two events, the ad being shown and then its video
    // starting.
    if (l) l->OnShow(placementId, Info(Kind::Interstitial, placementId));
    if (l) l->OnVideoStart(placementId, Info(Kind::Interstitial, placementId));
  };
  spec.onEnd = [placementId] {
    if (auto l = State().interstitialListener) l->OnVideoEnd(placementId, Info(Kind::Interstitial, placementId));
  };
  spec.onClick = [placementId] {
    if (auto l = State().interstitialListener) l->OnClicked(placementId, Info(Kind::Interstitial, placementId));
  };
  spec.onClose = [placementId](bool) {
    TraceAd("close", Kind::Interstitial, placementId);
    if (auto l = State().interstitialListener) l->OnClosed(placementId, Info(Kind::Interstitial, placementId));
  };
  EnsureHost();
  s.overlay->Open(std::move(spec));
}

// ---------------------------------------------------------------- banner

void AdNetwork::Banner::SetListener(std::shared_ptr<BannerListener> listener) {
  State().bannerListener = std::move(listener);
}

void AdNetwork::Banner::Load(const std::string& placementId, const ValueExtras& extras) {
  NetworkState& s = State();
  TraceAd("load", Kind::Banner, placementId);
  // The height stays at 50 pixels unless the extras hold a SizeRecord under the size key; a value
  // of another type there is ignored.
  int height = 50;
  if (auto it = extras.find(kBannerSizeKey); it != extras.end())
    if (const auto* size = std::get_if<SizeRecord>(&it->second)) height = size->height;
  const bool ready = s.initialised;
  s.Post(s.Latency(), [placementId, ready, height] {
    NetworkState& st = State();
    const int code = ready ? LoadOutcome(st, st.settings.fillRateBanner) : kErrorNotInitialised;
    // The requested height is stored with the placement, and Show takes it from there.
    if (code == 0) st.bannerHeight[placementId] = height;
    TraceAd(code == 0 ? "loaded" : "loadfail", Kind::Banner, placementId);
    if (!st.bannerListener) return;
    if (code == 0) st.bannerListener->OnLoaded(placementId);
    else st.bannerListener->OnLoadFail(placementId, code, FailMessage(code));
  });
}

void AdNetwork::Banner::Show(const std::string& placementId, const std::string& position) {
  NetworkState& s = State();
  auto it = s.bannerHeight.find(placementId);
  if (it == s.bannerHeight.end()) {
    pel::Debug::LogWarning("[AdNetwork] banner " + placementId + " shown before it loaded: nothing to show");
    return;
  }
  TraceAd("show", Kind::Banner, placementId);
  pel::GameObject* root = BannerObject();
  // Compared before the state below is overwritten; afterwards it would be true every time.
  // Showing the same banner again, for example at the other edge, moves it without counting a
  // second impression.
  const bool wasShown = root->activeSelf() && s.bannerPlacement == placementId;
  s.bannerPlacement = placementId;
  // Any position other than kPositionTop places the strip at the bottom.
  s.bannerTop = position == kPositionTop;
  s.bannerShownHeight = it->second;
  root->SetActive(true);
  PlaceBanner();
  if (!wasShown)
    s.Post(0, [placementId] {
      if (auto l = State().bannerListener) l->OnImpression(placementId, Info(Kind::Banner, placementId));
    });
}

void AdNetwork::Banner::Hide(const std::string& placementId) {
  NetworkState& s = State();
  // The load is dropped even if another placement is on screen, so this one must be loaded again
  // before its next Show. The visible strip is taken down only if it belongs to this placement.
  s.bannerHeight.erase(placementId);
  if (!s.banner || s.bannerPlacement != placementId) return;
  TraceAd("hide", Kind::Banner, placementId);
  s.banner->SetActive(false);
  s.bannerShownHeight = 0;
  // Gives the reserved space back to the game. The host lays out only an active banner, so it does
  // not set the insets again.
  pel::Screen::SetInsets(0, 0);
}

// ---------------------------------------------------------------- native

void AdNetwork::Native::SetListener(std::shared_ptr<NativeListener> listener) {
  State().nativeListener = std::move(listener);
}

// Follows the same path as the other loads: Init is checked at the call, the outcome is drawn when
// the delay is over, and the flag is set before the listener hears of it.
void AdNetwork::Native::Load(const std::string& placementId, const ValueExtras& /*extras*/) {
  NetworkState& s = State();
  TraceAd("load", Kind::Native, placementId);
  const bool ready = s.initialised;
  s.Post(s.Latency(), [placementId, ready] {
    NetworkState& st = State();
    const int code = ready ? LoadOutcome(st, st.settings.fillRateNative) : kErrorNotInitialised;
    if (code == 0) st.nativeReady[placementId] = true;
    if (!st.nativeListener) return;
    if (code == 0) st.nativeListener->OnLoaded(placementId);
    else st.nativeListener->OnLoadFail(placementId, code, FailMessage(code));
  });
}

}  // namespace adnet
