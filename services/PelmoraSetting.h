#pragma once
// The game's tuning asset, resource "PelmoraSetting": ad spacing and cool-downs, hint and block
// timings, and two shared art references. Read once, on first access of instance(); when the
// resource is missing every number reads 0, every flag false and every reference empty.
// Main thread only.
#include <memory>

#include "engine/core/Fields.h"
#include "engine/core/Template.h"
#include "engine/render/Material.h"
#include "services/SingletonSO.h"

class StageHint;
class MainBlock;

namespace Pelmora {

class PelmoraSetting : public SingletonSO<PelmoraSetting> {
 public:
  // Not authored: the bootstrap stores the loaded hint tables here.
  std::shared_ptr<::StageHint> StageHint;
  std::shared_ptr<::MainBlock> mainBlock;

  int GetCurFVCheckPointTime() const { return _curFVCheckPointTime; }
  int GetCurDistanceLastRVTime() const { return _curDistanceLastRVTime; }
  int GetCurDistanceLastFVTime() const { return _curDistanceLastFVTime; }
  bool IsDebugMode() const { return !releaseBuild; }
  // For this run only (the command line's --debug); the resource is left as it is.
  void SetReleaseBuild(bool release) { releaseBuild = release; }
  // Shared by every hint's dotted line; null when not authored.
  const std::shared_ptr<pel::Material>& GetDottedLineMat() const { return dottedLineMat; }
  float GetCurHint1RVTime() const { return _curHint1RVTime; }
  float GetCurChangeBannerTime() const { return _curChangeBannerTime; }
  float GetBlockVanishTime() const { return _curBlockVanishTime; }
  float GetCreateBlockTime() const { return _curCreateBlockTime; }
  float GetCreateBlockHight() const { return _curCreateBlockHight; }
  // The vanish effect's template. Templates are inert prototypes, so its particle emitter is
  // reached on a copy: Instantiate it and take the ParticleSystem of the copy.
  const pel::Prefab& GetBlockVanishObject() const { return _curBlockVanishObject; }
  float GetHintBoxColliderSize() const { return _hintBoxColliderSize; }
  int GetAdVideoCDTime() const { return _adVideoCDTime; }

  static void Reflect(pel::Fields<PelmoraSetting>& f);

 private:
  int _curFVCheckPointTime = 0;    // s between checkpoint interstitials on odd passes
  int _curDistanceLastRVTime = 0;  // s from a rewarded video to the next checkpoint interstitial
  int _curDistanceLastFVTime = 0;  // s before an interstitial on the Home button
  bool releaseBuild = false;
  std::shared_ptr<pel::Material> dottedLineMat;
  float _curHint1RVTime = 0;          // s hint 1 stays on screen (and the length of its fill bar)
  float _curChangeBannerTime = 0;     // s after the ads manager starts until its banner timer fires
  float _curBlockVanishTime = 0;      // s a falling block lives
  float _curCreateBlockTime = 0;      // s between two spawned blocks
  float _curCreateBlockHight = 0;     // local height of new blocks, world units
  pel::Prefab _curBlockVanishObject;  // vanish effect template
  float _hintBoxColliderSize = 0;     // world units a hint's collider outline is pushed off
  int _adVideoCDTime = 0;             // s between two ad videos
};

}  // namespace Pelmora
