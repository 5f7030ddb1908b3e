#pragma once
// Tells the player, once per run and on screen, when the preferences store cannot keep their
// progress: a data folder that cannot be written (this run's progress is not saved, and where),
// or a save that failed (disk full, a read-only file). Lives on the "StoreNotice" overlay
// (Prefabs/StoreNotice), which Globals creates and keeps across scene loads. Main thread only.
#include "game/flow/ScreenNotice.h"

class StoreNotice : public ScreenNotice {
 public:
  static constexpr const char* kTemplate = "Prefabs/StoreNotice";
  static constexpr const char* kReadOnlyPhrase = "StoreReadOnly";
  static constexpr const char* kSaveFailedPhrase = "StoreSaveFailed";
  static constexpr const char* kFolderToken = "STOREFOLDER";

  static void Reflect(pel::Fields<StoreNotice>& f);

  // Makes the overlay once per run; later calls do nothing.
  static void Create();

  void Update() override;
};
