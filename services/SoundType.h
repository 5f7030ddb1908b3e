#pragma once
// The game's sounds; the sound table of GameConfig holds one row per member, in this order.
enum class SoundType : int {
  BGM_Music = 0,
  SOUND_Create = 1,
  SOUND_Death = 2,
  SOUND_PassStage = 3,
};
