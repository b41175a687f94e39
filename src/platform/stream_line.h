#pragma once
// The caller's line on host descriptors: standard input/output, an inherited socket, pipe or
// terminal, and the base of the listening and serial transports. Output is buffered and leaves in
// large writes, each of which waits at most the write bound for a caller who takes nothing.
#include <termios.h>

#include <optional>
#include <string>

#include "platform/line.h"

namespace veluna {

class StreamLine : public Line {
 public:
  // Descriptors of -1 come later, from a subclass's Open.
  StreamLine(int in_fd, int out_fd, bool owned);
  ~StreamLine() override;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  bool Open() override;
  bool IsOpen() const override { return open_; }
  std::string OpenFailure() const override { return open_failure_; }
  // Speed and framing belong to serial lines; a socket, pipe or inherited terminal keeps its own.
  void SetLine(uint32_t, uint8_t) override {}
  void Send(uint8_t byte) override;
  void Send(std::string_view bytes) override;
  void Flush() override;
  bool DataReady() override;
  uint8_t Receive() override;
  size_t ReceiveSome(uint8_t* out, size_t max) override;
  bool Carrier() override;
  void SetDtr(bool raised) override;
  void PurgeInput() override;
  void PurgeOutput() override;
  void SetWriteBound(int ms) override { write_bound_ms_ = ms; }
  void Suspend() override;
  void Resume() override;
  int Descriptor() const override { return open_ ? in_fd_ : -1; }

 protected:
  // Takes the descriptors as the line: false when they are not open.
  bool Adopt(int in_fd, int out_fd);
  // Open gave false for this reason.
  void OpenFailed(std::string why) { open_failure_ = std::move(why); }
  // The door's own settings of a terminal line, made from the ones it had: raw mode.
  virtual void TerminalSettings(termios& t) const;
  // The settings put back when the door lets go of a terminal line are the ones it had, but
  // closing it no longer hangs up.
  void KeepCallOnClose();
  // Runs after the settings are on the terminal (a serial line sets a speed termios cannot name).
  virtual void SettingsApplied() {}
  // Puts the door's settings on the descriptors (again).
  void ApplySettings();
  // The caller is gone: unread input is dropped and nothing more is written.
  void Ended();
  int InFd() const { return in_fd_; }
  bool IsTerminal() const { return saved_.has_value(); }

 private:
  bool Write(std::string_view bytes);
  void Fill();
  bool PeerGone();
  bool DcdLost();
  void LetGo();
  void RestoreSettings();

  int in_fd_, out_fd_;
  bool owned_;
  bool open_ = false, hung_up_ = false, is_socket_ = false;
  int write_bound_ms_;
  std::optional<termios> saved_;
  int saved_out_flags_ = -1;
  std::string pending_, received_, open_failure_;
  size_t read_pos_ = 0;
};

}  // namespace veluna
