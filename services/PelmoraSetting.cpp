/*
 * Lists the authored tuning fields by name, so that the settings loader can fill them when the
 * instance is first made.
 */
#include "services/PelmoraSetting.h"

namespace Pelmora {

// StageHint and mainBlock are left out on purpose, as they are set at run time. A field missing
// from this list keeps its default from the header.
void PelmoraSetting::Reflect(pel::Fields<PelmoraSetting>& f) {
  f.Add("_curFVCheckPointTime", &PelmoraSetting::_curFVCheckPointTime)
      .Add("_curDistanceLastRVTime", &PelmoraSetting::_curDistanceLastRVTime)
      .Add("_curDistanceLastFVTime", &PelmoraSetting::_curDistanceLastFVTime)
      .Add("releaseBuild", &PelmoraSetting::releaseBuild)
      .Add("dottedLineMat", &PelmoraSetting::dottedLineMat)
      .Add("_curHint1RVTime", &PelmoraSetting::_curHint1RVTime)
      .Add("_curChangeBannerTime", &PelmoraSetting::_curChangeBannerTime)
      .Add("_curBlockVanishTime", &PelmoraSetting::_curBlockVanishTime)
      .Add("_curCreateBlockTime", &PelmoraSetting::_curCreateBlockTime)
      .Add("_curCreateBlockHight", &PelmoraSetting::_curCreateBlockHight)
      .Add("_curBlockVanishObject", &PelmoraSetting::_curBlockVanishObject)
      .Add("_hintBoxColliderSize", &PelmoraSetting::_hintBoxColliderSize)
      .Add("_adVideoCDTime", &PelmoraSetting::_adVideoCDTime);
}

}  // namespace Pelmora
