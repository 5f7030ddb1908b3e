/*
 * Builds the full-screen ad once as a hidden object tree and reuses it for each show. Open stores
 * the Spec, resets the per-show state and stops the game; Update then drives the clock, fires the
 * start and end callbacks and reveals the close button, while Refresh copies the state into the
 * texts and the bar. Close undoes what Open did to the game and reports the outcome. The flag up_
 * ties them together: Open refuses while it is set, and Update and Close do nothing while it is
 * clear.
 */
#include "kits/ads/AdOverlay.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuilder.h"

namespace adnet {
namespace {

// Game canvases need a lower order than this for the ad to stay above them.
constexpr int kSortingOrder = 1000;

using pel::ui::Element;
using pel::ui::Fill;
using pel::ui::Label;

}  // namespace

AdOverlay* AdOverlay::Create() {
  pel::GameObject* root = pel::GameObject::Create("AdOverlay");
  pel::DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<pel::Canvas>();
  canvas->sortingOrder = kSortingOrder;
  // A banner strip sets the screen insets; the ad must cover the whole screen regardless.
  canvas->ignoreScreenInsets = true;
  // The creative is laid out for a portrait screen: it fits whole on any window.
  canvas->screenMatchMode = pel::ScreenMatchMode::Expand;
  auto* self = root->AddComponent<AdOverlay>();

  // The backdrop takes every press that misses the close button: the creative's click-through.
  pel::GameObject* backdrop = Element(root, "Backdrop", {0, 0}, {1, 1});
  Fill(backdrop, pel::Color(0.10f, 0.12f, 0.20f, 1), 0, true);
  backdrop->AddComponent<pel::Button>()->onClick.AddListener([self] {
    if (self->up_ && self->spec_.onClick) self->spec_.onClick();
  });

  // A house creative in the game's look: a bright card with the game's blocks and name.
  pel::GameObject* card = Element(root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 760}, {0, 40});
  Fill(card, pel::Color(0.99f, 0.96f, 0.90f, 1), 36);
  pel::GameObject* sky = Element(card, "Sky", {0, 0.42f}, {1, 1}, {-40, -40});
  Fill(sky, pel::Color(0.55f, 0.80f, 0.98f, 1), 26);
  const pel::Color blocks[] = {{0.98f, 0.42f, 0.40f, 1},
                               {1.0f, 0.78f, 0.30f, 1},
                               {0.36f, 0.80f, 0.56f, 1},
                               {0.55f, 0.50f, 0.95f, 1}};
  // Resting on the ground strip (the sky is 400 units high, its ground the lowest 18 %).
  const float sizes[] = {100, 80, 120, 70};
  // Each y is the top of the ground plus half the block's size: 18 % of 400 is 72, so the ground
  // ends at -200 + 72 = -128, and the block of 100 is centred at -78. Change a size and its y
  // together.
  const pel::Vec2 at[] = {{-160, -128 + 50}, {-55, -128 + 40}, {60, -128 + 60}, {170, -128 + 35}};
  for (int i = 0; i < 4; ++i) {
    pel::GameObject* b = Element(sky, "Block", {0.5f, 0.5f}, {0.5f, 0.5f}, {sizes[i], sizes[i]}, at[i]);
    Fill(b, blocks[i], sizes[i] * 0.22f);
    pel::GameObject* eyes = Element(b, "Eyes", {0.2f, 0.45f}, {0.8f, 0.75f});
    Label(eyes, "\xe2\x80\xa2 \xe2\x80\xa2", 40, pel::Color(0.15f, 0.15f, 0.2f, 1), true);
  }
  pel::GameObject* ground = Element(sky, "Ground", {0, 0}, {1, 0.18f});
  Fill(ground, pel::Color(0.40f, 0.70f, 0.38f, 1), 20);
  Label(Element(card, "Title", {0.05f, 0.27f}, {0.95f, 0.40f}), "PELMORA", 72, pel::Color(0.20f, 0.22f, 0.35f, 1),
        true);
  Label(Element(card, "Tagline", {0.05f, 0.18f}, {0.95f, 0.27f}), "Draw it. Drop it. Solve it.", 34,
        pel::Color(0.35f, 0.38f, 0.50f, 1));
  pel::GameObject* cta = Element(card, "Install", {0.2f, 0.04f}, {0.8f, 0.15f});
  Fill(cta, pel::Color(0.36f, 0.80f, 0.56f, 1), 30);
  Label(Element(cta, "Label", {0, 0}, {1, 1}), "PLAY FREE", 36, pel::Color(1, 1, 1, 1), true);

  pel::GameObject* track = Element(root, "Progress", {0.1f, 0}, {0.9f, 0}, {0, 12}, {0, 150});
  Fill(track, pel::Color(1, 1, 1, 0.18f), 6);
  pel::GameObject* bar = Element(track, "Fill", {0, 0}, {1, 1});
  self->progress_ = Fill(bar, pel::Color(1.0f, 0.78f, 0.30f, 1), 6);
  self->progress_->fillAmount = 0;

  pel::GameObject* note = Element(root, "Note", {0.05f, 0}, {0.95f, 0}, {0, 70}, {0, 210});
  self->note_ = Label(note, "", 32, pel::Color(1, 1, 1, 0.92f));

  pel::GameObject* mark = Element(root, "AdMark", {0, 1}, {0, 1}, {70, 36}, {60, -50});
  Fill(mark, pel::Color(1, 1, 1, 0.25f), 8);
  Label(Element(mark, "Label", {0, 0}, {1, 1}), "AD", 22, pel::Color(1, 1, 1, 1), true);

  pel::GameObject* countdown = Element(root, "Countdown", {0.5f, 1}, {0.5f, 1}, {90, 90}, {0, -70});
  Fill(countdown, pel::Color(0, 0, 0, 0.45f), 45);
  self->countdown_ = Label(Element(countdown, "Seconds", {0, 0}, {1, 1}), "", 44, pel::Color(1, 1, 1, 1), true);

  // The names "AdOverlay" and "Close" form the path in kCloseButtonPath, so rename them only along
  // with it.
  pel::GameObject* close = Element(root, "Close", {1, 1}, {1, 1}, {84, 84}, {-70, -70});
  Fill(close, pel::Color(0, 0, 0, 0.55f), 42, true);
  Label(Element(close, "X", {0, 0}, {1, 1}), "\xc3\x97", 56, pel::Color(1, 1, 1, 1), true);
  close->AddComponent<pel::Button>()->onClick.AddListener([self] { self->Close(); });
  close->SetActive(false);
  self->close_ = close;

  root->SetActive(false);
  return self;
}

void AdOverlay::Open(Spec spec) {
  if (up_) {
    pel::Debug::LogWarning("[AdNetwork] a full-screen ad is up already; the new one is dropped");
    return;
  }
  // The same object serves each show, so everything left from the last ad is reset here.
  spec_ = std::move(spec);
  up_ = true;
  started_ = false;
  ended_ = false;
  elapsed_ = 0;
  gameObject()->SetActive(true);
  if (close_) close_->SetActive(false);
  Refresh();
  pel::Runtime& rt = pel::Runtime::Current();
  // Read before the scale is set to 0. The early return above matters here too: a second Open
  // would save the ad's own 0, and the game would stay frozen after the close.
  savedTimeScale_ = rt.timeScale();
  rt.SetTimeScale(0);
  rt.SendApplicationFocus(false);
}

void AdOverlay::Update() {
  if (!up_) return;
  // The first frame only reports the start and adds no time, so the delta of the frame before the
  // ad was up does not shorten it.
  if (!started_) {
    started_ = true;
    if (spec_.onStart) spec_.onStart();
  } else {
    // Unscaled time is needed because Open set the time scale to 0.
    elapsed_ += pel::Time::unscaledDeltaTime();
  }
  // The small tolerance keeps rounding in the summed deltas from costing an extra frame. ended_ is
  // set first and makes onEnd fire once per show.
  if (!ended_ && elapsed_ + 1e-4f >= spec_.seconds) {
    ended_ = true;
    if (spec_.onEnd) spec_.onEnd();
  }
  // The ended_ test covers a closeAfter longer than the ad: with seconds 5 and closeAfter 8 the
  // button appears at 5, so the player is not held longer.
  if (close_ && !close_->activeSelf() && (ended_ || elapsed_ + 1e-4f >= spec_.closeAfter)) close_->SetActive(true);
  Refresh();
}

void AdOverlay::Refresh() {
  // elapsed_ keeps growing while the finished ad waits to be closed, hence the floor at 0.
  const float left = std::max(0.0f, spec_.seconds - elapsed_);
  // Rounds up, so a 5 second ad starts at "5" and 4.2 left still reads "5"; the subtraction makes
  // 4.00005 read "4".
  if (countdown_) countdown_->SetText(ended_ ? "0" : std::to_string(static_cast<int>(std::ceil(left - 1e-4f))));
  if (progress_) progress_->SetFillAmount(spec_.seconds > 0 ? elapsed_ / spec_.seconds : 1);
  if (note_) {
    if (spec_.rewarded)
      note_->SetText(ended_ ? "Reward earned! Close to collect it." : "Watch to the end to earn your reward");
    else note_->SetText("Advertisement");
  }
}

void AdOverlay::Close() {
  if (!up_) return;
  // Cleared first, so another press or a nested call returns at the check above.
  up_ = false;
  closedFrame_ = pel::Time::frameCount();
  gameObject()->SetActive(false);
  pel::Runtime& rt = pel::Runtime::Current();
  // Puts back the scale saved by Open, overwriting any set while the ad was up, and does so before
  // focus handlers run.
  rt.SetTimeScale(savedTimeScale_);
  rt.SendApplicationFocus(true);
  // The close report goes last: a listener may show the next ad from it.
  auto onClose = std::move(spec_.onClose);
  if (onClose) onClose(ended_);
}

}  // namespace adnet
