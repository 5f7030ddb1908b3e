#pragma once
// Short way to the current runtime's audio system, for the app and game code:
//   pel::Audio::OpenDevice();   // the window app: sound when a device opens, silent otherwise
//   pel::Audio::UseSilent();    // headless runs (the default)
// Needs a live Runtime.
namespace pel {

class AudioSystem;

class Audio {
 public:
  static AudioSystem& System();
  // See AudioSystem::OpenDevice: false (logged) leaves the game running silent.
  static bool OpenDevice();
  static void UseSilent();
  static bool IsDeviceOpen();
};

}  // namespace pel
