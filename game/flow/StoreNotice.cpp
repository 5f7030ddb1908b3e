/*
 * Polls the preferences store once per update and turns a notice taken from it into a phrase on
 * the panel.
 */
#include "game/flow/StoreNotice.h"

#include "engine/core/Runtime.h"
#include "engine/platform/PrefsStore.h"
#include "engine/ui/Localization.h"

void StoreNotice::Reflect(pel::Fields<StoreNotice>& f) { ReflectNotice(f); }

void StoreNotice::Create() { CreateOnce<StoreNotice>(kTemplate, "store problems are only logged"); }

void StoreNotice::Update() {
  HideWhenDue();
  auto* store = pel::Runtime::Current().FindService<pel::PrefsStore>();
  if (!store) return;
  auto notice = store->TakeNotice();
  if (!notice) return;
  const bool readOnly = notice->kind == pel::PrefsStore::Notice::Kind::ReadOnly;
  // Only the read-only phrase is given the folder, and the token is set before Show selects that
  // phrase.
  if (readOnly) pel::Localization::Get().SetToken(kFolderToken, notice->detail);
  Show(readOnly ? kReadOnlyPhrase : kSaveFailedPhrase);
}
