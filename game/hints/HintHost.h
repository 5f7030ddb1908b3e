#pragma once
// What the hint manager drives outside itself while a level runs: the play scene's hint
// displays and the player's drawn shapes. The play scene's manager is the host; the hint
// manager holds it by handle, so a host that died with its scene reads as absent.
#include <memory>
#include <string>
#include <vector>

namespace pel {
class GameObject;
class Template;
}  // namespace pel

// What happens to every shape the player has drawn.
enum class HintLines { Hide, Show, Destroy };

class HintHost {
 public:
  virtual ~HintHost() = default;
  // The level being played, 0-based.
  virtual int HintLevelIndex() const = 0;
  // The key the level's hints are kept under: its index, or its own name for a level the
  // player made.
  virtual std::string HintStageKey() const { return std::to_string(HintLevelIndex()); }
  // The hint templates of a level that carries its own (a level the player made has no entry
  // in the stage hint table), in showing order; null for the table's.
  virtual const std::vector<std::shared_ptr<const pel::Template>>* HintStageTemplates() const { return nullptr; }
  // The level has been won.
  virtual bool HintLevelFinished() const = 0;
  virtual void HintBarGroup(bool isShow) = 0;
  virtual void HintItemIsShow(bool isShow) = 0;
  virtual void SetHintCountDown(int value) = 0;
  virtual void SetLineState(HintLines lines) = 0;
  // A hint was chosen while no rewarded video was ready: the player is told so (one loads).
  virtual void HintNoVideo() {}
  // Sorting orders of the sprite renderers (faces) and mesh renderers (bodies) of an object and
  // its active descendants.
  virtual void ChangeFaceOrderLayer(pel::GameObject* object, int layer) = 0;
  virtual void ChangeLineOrderLayer(pel::GameObject* object, int layer) = 0;
};
