// The sound card plays the speaker's tones as a square wave, through ALSA.
//
// The stream follows the clock: a change of tone goes into it at the clock time it is made, a
// short lead ahead of what the card plays, so each tone and silence lasts as long as the clock
// says and the door never waits for the card (every write is non-blocking). While the door waits
// out a tone, a feeder thread keeps the lead filled; it touches nothing but this speaker. After a
// second of silence the stream stops, so a door waiting at its menu wakes nothing.
//
// The sound library is loaded when this speaker is opened, not when the door starts: most doors
// never play on the sound card, and loading it made every start more than half a millisecond
// slower. Without the library this speaker does not open, and `auto` goes on to the next.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "platform/square_wave.h"

namespace veluna {

namespace {

constexpr int kRate = 48000;
constexpr unsigned kBufferUs = 100000;  // what the card holds: more than the lead, little more
constexpr uint64_t kLeadMs = 60;
constexpr auto kFeedEvery = std::chrono::milliseconds(15);
constexpr uint64_t kStopAfterSilenceMs = 1000;
constexpr int kAmplitude = 8000;
constexpr size_t kBlockFrames = 1024;
constexpr int kRecoveriesPerWrite = 2;

constexpr const char* kAlsaLibrary = "libasound.so.2";

// ALSA tells its errors on standard error, which may be the caller's line; the door names the
// failure in its own words.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// The calls this speaker makes into the sound library, found in it once it is loaded.
class AlsaLibrary {
 public:
  // Null, with the reason, when the library or one of its calls is not there.
  static std::unique_ptr<AlsaLibrary> Load(std::string& why) {
    // Once loaded it stays: it keeps its configuration in its own globals for the next open.
    void* handle = dlopen(kAlsaLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
      const char* error = dlerror();
      why = error != nullptr ? error : kAlsaLibrary;
      return nullptr;
    }
    std::unique_ptr<AlsaLibrary> lib(new AlsaLibrary(handle));
    if (!lib->FindAll()) {
      why = std::string(kAlsaLibrary) + " lacks " + lib->missing_;
      return nullptr;
    }
    return lib;
  }

  ~AlsaLibrary() { dlclose(handle_); }
  AlsaLibrary(const AlsaLibrary&) = delete;
  AlsaLibrary& operator=(const AlsaLibrary&) = delete;

  decltype(&snd_lib_error_set_handler) lib_error_set_handler = nullptr;
  decltype(&snd_strerror) strerror = nullptr;
  decltype(&snd_pcm_open) pcm_open = nullptr;
  decltype(&snd_pcm_set_params) pcm_set_params = nullptr;
  decltype(&snd_pcm_sw_params_sizeof) pcm_sw_params_sizeof = nullptr;
  decltype(&snd_pcm_sw_params_current) pcm_sw_params_current = nullptr;
  decltype(&snd_pcm_sw_params_set_start_threshold) pcm_sw_params_set_start_threshold = nullptr;
  decltype(&snd_pcm_sw_params) pcm_sw_params = nullptr;
  decltype(&snd_pcm_prepare) pcm_prepare = nullptr;
  decltype(&snd_pcm_avail_update) pcm_avail_update = nullptr;
  decltype(&snd_pcm_writei) pcm_writei = nullptr;
  decltype(&snd_pcm_recover) pcm_recover = nullptr;
  decltype(&snd_pcm_drop) pcm_drop = nullptr;
  decltype(&snd_pcm_close) pcm_close = nullptr;

 private:
  explicit AlsaLibrary(void* handle) : handle_(handle) {}

  bool FindAll() {
    return Find("snd_lib_error_set_handler", lib_error_set_handler) && Find("snd_strerror", strerror) &&
           Find("snd_pcm_open", pcm_open) && Find("snd_pcm_set_params", pcm_set_params) &&
           Find("snd_pcm_sw_params_sizeof", pcm_sw_params_sizeof) &&
           Find("snd_pcm_sw_params_current", pcm_sw_params_current) &&
           Find("snd_pcm_sw_params_set_start_threshold", pcm_sw_params_set_start_threshold) &&
           Find("snd_pcm_sw_params", pcm_sw_params) && Find("snd_pcm_prepare", pcm_prepare) &&
           Find("snd_pcm_avail_update", pcm_avail_update) && Find("snd_pcm_writei", pcm_writei) &&
           Find("snd_pcm_recover", pcm_recover) && Find("snd_pcm_drop", pcm_drop) &&
           Find("snd_pcm_close", pcm_close);
  }

  template <typename Function>
  bool Find(const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle_, name));
    if (function == nullptr) missing_ = name;
    return function != nullptr;
  }

  void* handle_;
  std::string missing_;
};

class AlsaSpeaker : public Speaker {
 public:
  AlsaSpeaker(std::unique_ptr<AlsaLibrary> lib, snd_pcm_t* pcm, const Clock& clock)
      : lib_(std::move(lib)), pcm_(pcm), clock_(clock), wave_(kRate) {
    feeder_ = StartFeeder();
  }

  ~AlsaSpeaker() override {
    {
      std::lock_guard lock(mutex_);
      if (running_) Pump();
      ending_ = true;
    }
    wake_.notify_one();
    feeder_.join();
    lib_->pcm_drop(pcm_);
    lib_->pcm_close(pcm_);
  }

  void Tone(unsigned frequency_hz) override { Change(frequency_hz); }
  void Off() override { Change(0); }

 private:
  void Change(unsigned frequency_hz) {
    std::lock_guard lock(mutex_);
    if (running_) Pump();  // the sound so far, up to this moment
    if (frequency_hz != 0 && !running_) Start();
    if (running_ && frequency_hz == 0 && wave_.Frequency() != 0) silent_since_ms_ = clock_.MonotonicMs();
    wave_.Set(frequency_hz);
    wake_.notify_one();
  }

  // A new stream begins with the lead in silence.
  void Start() {
    lib_->pcm_prepare(pcm_);
    start_ms_ = silent_since_ms_ = clock_.MonotonicMs();
    written_ = 0;
    wave_.Set(0);
    running_ = true;
    Pump();
  }

  // Writes the sound up to the lead ahead of the clock. A long silence ends the stream at a point
  // that depends only on when the silence began.
  void Pump() {
    uint64_t until = clock_.MonotonicMs() + kLeadMs;
    uint64_t stop_at = silent_since_ms_ + kLeadMs + kStopAfterSilenceMs;
    bool stop = wave_.Frequency() == 0 && until >= stop_at;
    Write(wave_.SamplesIn((stop ? stop_at : until) - start_ms_));
    if (!stop) return;
    lib_->pcm_drop(pcm_);
    running_ = false;
  }

  // As much as the card takes now; the rest on the next turn.
  void Write(uint64_t target) {
    int16_t block[kBlockFrames];
    int recoveries = 0;
    while (written_ < target) {
      snd_pcm_sframes_t room = lib_->pcm_avail_update(pcm_);
      if (room == 0) return;
      if (room < 0) {
        if (++recoveries > kRecoveriesPerWrite || !Recover(room)) return;
        continue;
      }
      size_t count = static_cast<size_t>(
          std::min<uint64_t>({target - written_, static_cast<uint64_t>(room), kBlockFrames}));
      for (size_t i = 0; i < count; ++i) block[i] = static_cast<int16_t>(kAmplitude * wave_.NextLevel());
      snd_pcm_sframes_t done = lib_->pcm_writei(pcm_, block, count);
      if (done < 0) {
        if (++recoveries > kRecoveriesPerWrite || !Recover(done)) return;
        continue;
      }
      written_ += static_cast<uint64_t>(done);
    }
  }

  // After an underrun (the feeder came late) the stream goes on from the present: what was due
  // meanwhile is not played late.
  bool Recover(snd_pcm_sframes_t error) {
    if (lib_->pcm_recover(pcm_, static_cast<int>(error), 1) < 0) return false;
    written_ = std::max(written_, wave_.SamplesIn(clock_.MonotonicMs() - start_ms_));
    return true;
  }

  // Signals are for the door's own thread, whose waits they cut short; faults stay with the
  // thread that makes them.
  std::thread StartFeeder() {
    sigset_t blocked, before;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_SETMASK, &blocked, &before);
    std::thread feeder([this] { Feed(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return feeder;
  }

  void Feed() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
      if (running_) {
        Pump();
        wake_.wait_for(lock, kFeedEvery);
      } else {
        wake_.wait(lock);
      }
    }
  }

  std::unique_ptr<AlsaLibrary> lib_;
  snd_pcm_t* pcm_;
  const Clock& clock_;
  SquareWave wave_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool running_ = false, ending_ = false;
  uint64_t start_ms_ = 0, silent_since_ms_ = 0, written_ = 0;
  std::thread feeder_;
};

// Playing starts with the first sample written, not once the card's buffer is full.
int StartAtOnce(const AlsaLibrary& lib, snd_pcm_t* pcm) {
  std::vector<char> storage(lib.pcm_sw_params_sizeof());
  auto* params = reinterpret_cast<snd_pcm_sw_params_t*>(storage.data());
  int rc = lib.pcm_sw_params_current(pcm, params);
  if (rc >= 0) rc = lib.pcm_sw_params_set_start_threshold(pcm, params, 1);
  if (rc >= 0) rc = lib.pcm_sw_params(pcm, params);
  return rc;
}

}  // namespace

std::unique_ptr<Speaker> OpenAlsaSpeaker(const std::string& device, const Clock& clock, std::string& why) {
  std::unique_ptr<AlsaLibrary> lib = AlsaLibrary::Load(why);
  if (!lib) return nullptr;
  lib->lib_error_set_handler(Quiet);
  snd_pcm_t* pcm = nullptr;
  int rc = lib->pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (rc >= 0) {
    rc = lib->pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, kBufferUs);
  }
  if (rc >= 0) rc = StartAtOnce(*lib, pcm);
  if (rc < 0) {
    why = device + ": " + lib->strerror(rc);
    if (pcm != nullptr) lib->pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaSpeaker>(std::move(lib), pcm, clock);
}

}  // namespace veluna
