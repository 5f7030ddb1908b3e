#pragma once
// A sound asset: the encoded bytes of a WAV or OGG resource, with its format and length read at
// load time, without an audio device. A clip is immutable and shared; a runtime keeps one clip
// per resource path, so every source that names "Sounds/Create" plays the same object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pel {

class LoadContext;

class AudioClip {
 public:
  enum class Format { Wav, Ogg };

  // "Sounds/Create" is Sounds/Create.ogg, else Sounds/Create.wav, over the resource roots.
  // A missing or unreadable file is reported through ctx, naming the path, and gives null.
  // Needs a live Runtime (its resource roots and clip cache).
  static std::shared_ptr<AudioClip> LoadAsset(const std::string& path, LoadContext& ctx);
  // The same for code: a failure is logged as "[Audio] <path>: <reason>" and gives null.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  // Reads encoded WAV or OGG bytes (told apart by their header); not cached. On failure gives
  // null and, when whyNot is given, the reason.
  static std::shared_ptr<AudioClip> FromBytes(std::string path, std::vector<std::uint8_t> bytes,
                                              std::string* whyNot = nullptr);

  // The resource path it was loaded by, without extension ("Sounds/Create").
  const std::string& path() const { return path_; }
  // The last segment of the path ("Create").
  std::string name() const;
  // Playing time of the whole clip in seconds.
  float length() const { return static_cast<float>(lengthSeconds_); }
  double lengthSeconds() const { return lengthSeconds_; }
  // Sample frames per channel, sample rate and channel count of the file.
  long long samples() const { return samples_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  Format format() const { return format_; }
  // The encoded file, for back ends that decode it themselves.
  const std::vector<std::uint8_t>& data() const { return data_; }
  // Unique for the life of the process; back ends key their decoded copies by it.
  std::uint64_t id() const { return id_; }

 private:
  AudioClip() = default;
  std::string path_;
  std::vector<std::uint8_t> data_;
  Format format_ = Format::Wav;
  long long samples_ = 0;
  int frequency_ = 0;
  int channels_ = 0;
  double lengthSeconds_ = 0;
  std::uint64_t id_ = 0;
};

}  // namespace pel
