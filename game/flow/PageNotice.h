#pragma once
// Tells the player on screen when a page the game opens (privacy, terms, rating, the real-name
// registration) could not be opened, as on a desktop without any browser: the message names the
// address, so it can be typed into a browser elsewhere. Lives on the "PageNotice" overlay
// (Prefabs/PageNotice), which Globals creates and keeps across scene loads; takes the failures
// of pel::OpenUrl once a frame. Main thread only.
#include "game/flow/ScreenNotice.h"

class PageNotice : public ScreenNotice {
 public:
  static constexpr const char* kTemplate = "Prefabs/PageNotice";
  static constexpr const char* kPhrase = "PageNotOpened";
  static constexpr const char* kUrlToken = "PAGEURL";

  PageNotice() { showSeconds = 15; }

  static void Reflect(pel::Fields<PageNotice>& f);

  // Makes the overlay once per run; later calls do nothing.
  static void Create();

  void Update() override;
};
