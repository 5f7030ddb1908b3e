/*
 * Turns a resource path, or bytes already in memory, into a clip that holds the encoded data plus
 * its format and length. Load and LoadAsset ask the AudioSystem's cache first, then read the file
 * and hand it to FromBytes, which probes the header. Only clips that loaded are cached, so a path
 * that failed is searched for again on the next call. The two loaders differ only in how they
 * report a failure.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Debug.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Runtime.h"

namespace pel {

namespace {

// Starts at 1, so 0 stays the id of a clip that has not been filled in.
std::atomic<std::uint64_t> g_nextClipId{1};

// The size is tested first, so short data compares as false instead of being read past its end:
// "WAVE" at 8 needs at least 12 bytes.
bool StartsWith(const std::vector<std::uint8_t>& b, std::size_t at, const char* magic) {
  std::size_t n = std::strlen(magic);
  return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
}

bool ReadFile(const std::string& file, std::vector<std::uint8_t>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Finds path.ogg or path.wav over the roots and makes the clip; null with the reason otherwise.
std::shared_ptr<AudioClip> LoadFromResources(const std::string& path, std::string& why) {
  if (path.empty()) {
    why = "empty clip path";
    return nullptr;
  }
  Resources& res = Runtime::Current().resources();
  std::optional<std::string> file = res.Locate(path, ".ogg");
  // The .wav is looked for only when no .ogg was found, so the .ogg wins where both exist.
  if (!file) file = res.Locate(path, ".wav");
  if (!file) {
    why = "no " + path + ".ogg or " + path + ".wav under the resource roots";
    return nullptr;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(*file, bytes)) {
    why = "cannot read " + *file;
    return nullptr;
  }
  std::string decodeWhy;
  auto clip = AudioClip::FromBytes(path, std::move(bytes), &decodeWhy);
  if (!clip) why = *file + ": " + decodeWhy;
  return clip;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string path, std::vector<std::uint8_t> bytes,
                                                std::string* whyNot) {
  auto fail = [&](std::string why) {
    if (whyNot) *whyNot = std::move(why);
    return std::shared_ptr<AudioClip>();
  };
  // Plain new, because std::make_shared cannot reach the private constructor.
  std::shared_ptr<AudioClip> clip(new AudioClip());
  if (StartsWith(bytes, 0, "OggS")) {
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
    if (!v) return fail("not a readable Ogg Vorbis stream (stb_vorbis error " + std::to_string(error) + ")");
    stb_vorbis_info info = stb_vorbis_get_info(v);
    // Counted per channel, so one second at 44100 Hz is 44100 for mono and stereo alike.
    unsigned int frames = stb_vorbis_stream_length_in_samples(v);
    stb_vorbis_close(v);
    if (info.sample_rate == 0 || info.channels <= 0) return fail("Ogg Vorbis stream without a sample rate");
    clip->format_ = Format::Ogg;
    clip->frequency_ = static_cast<int>(info.sample_rate);
    clip->channels_ = info.channels;
    clip->samples_ = frames;
  } else if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WAVE")) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The argument 1 makes SDL close rw itself, on failure too, so no path here has to free it.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length))
      return fail(std::string("not a readable WAV file: ") + SDL_GetError());
    SDL_FreeWAV(buffer);
    // A frame is one sample for every channel: 16-bit stereo takes 16 / 8 * 2 = 4 bytes, so 176400
    // bytes of sound are 44100 frames.
    int frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (spec.freq <= 0 || frameBytes <= 0) return fail("WAV file without a sample format");
    clip->format_ = Format::Wav;
    clip->frequency_ = spec.freq;
    clip->channels_ = spec.channels;
    clip->samples_ = length / static_cast<Uint32>(frameBytes);
  } else {
    return fail("neither WAV nor Ogg Vorbis data");
  }
  clip->lengthSeconds_ = static_cast<double>(clip->samples_) / clip->frequency_;
  clip->path_ = std::move(path);
  // Moved only at the end, since both probes above read straight from this buffer.
  clip->data_ = std::move(bytes);
  clip->id_ = g_nextClipId.fetch_add(1);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadAsset(const std::string& path, LoadContext& ctx) {
  AudioSystem& audio = Runtime::Current().Service<AudioSystem>();
  if (auto cached = audio.CachedClip(path)) return cached;
  std::string why;
  auto clip = LoadFromResources(path, why);
  if (!clip) {
    ctx.Error("audio clip \"" + path + "\": " + why);
    return nullptr;
  }
  audio.CacheClip(clip);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  AudioSystem& audio = Runtime::Current().Service<AudioSystem>();
  if (auto cached = audio.CachedClip(path)) return cached;
  std::string why;
  auto clip = LoadFromResources(path, why);
  if (!clip) {
    Debug::LogError("[Audio] " + path + ": " + why);
    return nullptr;
  }
  audio.CacheClip(clip);
  return clip;
}

std::string AudioClip::name() const {
  auto slash = path_.find_last_of('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

}  // namespace pel
