#include "game/flow/PageNotice.h"

#include <string>
#include <vector>

#include "engine/platform/Url.h"
#include "engine/ui/Localization.h"

void PageNotice::Reflect(pel::Fields<PageNotice>& f) {
  ReflectNotice(f);
  // Bound to a tap on the notice.
  f.Method("Hide", &PageNotice::Hide);
}

void PageNotice::Create() { CreateOnce<PageNotice>(kTemplate, "pages that cannot be opened are only logged"); }

void PageNotice::Update() {
  HideWhenDue();
  const std::vector<std::string> failed = pel::TakeUrlFailures();
  if (failed.empty()) return;
  // Several at once (a double tap on a link): the last address is the one the player wants.
  pel::Localization::Get().SetToken(kUrlToken, failed.back());
  Show(kPhrase);
}
