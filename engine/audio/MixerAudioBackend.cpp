#include "engine/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include "engine/audio/AudioClip.h"
#include "engine/core/Debug.h"

namespace pel {

namespace {
constexpr int kFrequency = 44100;
constexpr int kChannelsOut = 2;
constexpr int kBufferFrames = 1024;
constexpr int kFirstChannels = 16;

int MixVolume(float volume) {
  float v = std::clamp(volume, 0.f, 1.f);
  return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}
#if defined(__linux__)
// ALSA's own messages become information entries of our log: the file and --verbose keep them,
// the console shows only our one warning when no device opens.
void AlsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
  va_end(args);
  std::string entry = std::string("[Audio] ALSA ") + (file ? file : "?") + ":" + std::to_string(line) + " (" +
                      (function ? function : "?") + ") " + text;
  if (err) entry += std::string(": ") + std::strerror(err < 0 ? -err : err);
  Debug::Log(entry);
}
#endif

// SDL loads the ALSA library itself and leaves its error handler at the default, which prints
// every failed step of opening a device straight to stderr: eight lines on a machine without a
// sound card, before our own warning. The handler is set on the same library instance SDL will
// load, which stays loaded for the process.
void RouteAlsaMessagesToTheLog() {
#if defined(__linux__)
  static const bool routed = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    return set && set(&AlsaMessage) == 0;
  }();
  (void)routed;
#endif
}
}  // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string* whyNot) {
  auto fail = [&](std::string why) {
    if (whyNot) *whyNot = std::move(why);
    return std::unique_ptr<MixerAudioBackend>();
  };
  RouteAlsaMessagesToTheLog();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(std::string("SDL audio: ") + SDL_GetError());
  // OGG support is loaded on demand by the mixer; asking for it here makes a missing decoder
  // show at start-up instead of at the first sound.
  int flags = Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannelsOut, kBufferFrames) != 0) {
    std::string why = std::string("mixer: ") + Mix_GetError();
    if (flags) Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fail(why);
  }
  if (!(flags & MIX_INIT_OGG)) Debug::LogWarning(std::string("[Audio] no OGG decoder in the mixer: ") + Mix_GetError());

  std::unique_ptr<MixerAudioBackend> b(new MixerAudioBackend());
  Uint16 format = 0;
  int freq = 0, channels = 0;
  Mix_QuerySpec(&freq, &format, &channels);
  b->frequency_ = freq;
  b->deviceChannels_ = channels;
  b->frameBytes_ = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * std::max(1, channels));
  int allocated = Mix_AllocateChannels(kFirstChannels);
  b->used_.assign(static_cast<std::size_t>(allocated), false);
  b->views_.assign(b->used_.size(), nullptr);
  return b;
}

MixerAudioBackend::~MixerAudioBackend() {
  Mix_HaltChannel(-1);
  for (Mix_Chunk*& v : views_)
    if (v) Mix_FreeChunk(std::exchange(v, nullptr));
  for (auto& [id, d] : decoded_)
    if (d.chunk) Mix_FreeChunk(d.chunk);
  decoded_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudioBackend::ChunkFor(const std::shared_ptr<AudioClip>& clip) {
  auto it = decoded_.find(clip->id());
  if (it != decoded_.end()) return it->second.chunk;
  // Drop the decoded copies of clips nobody holds any more before adding one.
  for (auto d = decoded_.begin(); d != decoded_.end();) {
    if (d->second.clip.expired()) {
      if (d->second.chunk) Mix_FreeChunk(d->second.chunk);
      d = decoded_.erase(d);
    } else {
      ++d;
    }
  }
  const auto& bytes = clip->data();
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) Debug::LogError("[Audio] " + clip->path() + ": cannot decode for the mixer: " + Mix_GetError());
  decoded_[clip->id()] = Decoded{clip, chunk};
  return chunk;
}

void MixerAudioBackend::Prepare(const std::shared_ptr<AudioClip>& clip) {
  if (clip) ChunkFor(clip);
}

int MixerAudioBackend::TakeChannel() {
  for (std::size_t i = 0; i < used_.size(); ++i)
    if (!used_[i]) return static_cast<int>(i);
  int have = static_cast<int>(used_.size());
  if (have >= kMaxVoices) {
    if (!warnedFull_)
      Debug::LogWarning("[Audio] more than " + std::to_string(kMaxVoices) + " sounds at once: the rest play silent");
    warnedFull_ = true;
    return -1;
  }
  int want = std::min(kMaxVoices, std::max(kFirstChannels, have * 2));
  int got = Mix_AllocateChannels(want);
  if (got <= have) return -1;
  used_.resize(static_cast<std::size_t>(got), false);
  views_.resize(used_.size(), nullptr);
  return have;
}

int MixerAudioBackend::Start(const std::shared_ptr<AudioClip>& clip, double offset, bool loop, float volume) {
  if (!clip) return -1;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return -1;
  int ch = TakeChannel();
  if (ch < 0) return -1;

  Mix_Chunk* play = chunk;
  int loops = loop ? -1 : 0;
  if (offset > 0) {
    // A chunk cannot be started part way: play a view of its tail once instead.
    long long frame = static_cast<long long>(offset * frequency_);
    Uint32 skip = static_cast<Uint32>(std::min<long long>(frame * frameBytes_, chunk->alen));
    skip -= skip % static_cast<Uint32>(frameBytes_);
    if (skip >= chunk->alen) return -1;
    play = Mix_QuickLoad_RAW(chunk->abuf + skip, chunk->alen - skip);
    if (!play) return -1;
    views_[ch] = play;
    loops = 0;
  }
  Mix_Volume(ch, MixVolume(volume));
  if (Mix_PlayChannel(ch, play, loops) < 0) {
    Debug::LogError("[Audio] " + clip->path() + ": cannot start: " + Mix_GetError());
    if (views_[ch]) Mix_FreeChunk(std::exchange(views_[ch], nullptr));
    return -1;
  }
  used_[ch] = true;
  ++count_;
  return ch;
}

void MixerAudioBackend::SetVolume(int voice, float volume) {
  if (voice >= 0 && voice < mixerChannels() && used_[voice]) Mix_Volume(voice, MixVolume(volume));
}

void MixerAudioBackend::Pause(int voice) {
  if (voice < 0 || voice >= mixerChannels() || !used_[voice]) return;
  Mix_Pause(voice);
  // The mixer marks a pause with SDL_GetTicks(), so a pause in the first millisecond after SDL
  // started reads as no pause at all. Wait out that millisecond and pause again.
  if (!Mix_Paused(voice) && Mix_Playing(voice)) {
    SDL_Delay(1);
    Mix_Pause(voice);
  }
}

void MixerAudioBackend::Resume(int voice) {
  if (voice >= 0 && voice < mixerChannels() && used_[voice]) Mix_Resume(voice);
}

void MixerAudioBackend::Release(int voice) {
  if (voice < 0 || voice >= mixerChannels() || !used_[voice]) return;
  Mix_HaltChannel(voice);
  if (views_[voice]) Mix_FreeChunk(std::exchange(views_[voice], nullptr));
  used_[voice] = false;
  --count_;
}

}  // namespace pel
