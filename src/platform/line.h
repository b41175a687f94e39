#pragma once
// The caller's line, standing in for the FOSSIL driver. Output is buffered and flushed before
// every wait (the clock's Idle flushes it) and when the buffer is full.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace veluna {

class Clock;

class Line {
 public:
  virtual ~Line() = default;
  virtual bool Open() = 0;  // idempotent; false when the line cannot be opened (yet)
  virtual bool IsOpen() const = 0;
  // Where the line waits for its caller to connect while Open still gives false for that reason
  // ("127.0.0.1:2323"); empty for a line that does not wait or has its caller.
  virtual std::string AwaitedAt() const { return ""; }
  virtual void SetLine(uint32_t speed, uint8_t params) = 0;  // FOSSIL parameter byte
  // The speed a serial device runs at, any it takes (the BBS's locked speed, also above the
  // FOSSIL's codes); lines without a speed ignore it.
  virtual void SetSpeed(uint32_t) {}
  virtual void Send(uint8_t byte) = 0;
  virtual void Send(std::string_view bytes);
  virtual void Flush() = 0;
  virtual bool DataReady() = 0;
  virtual uint8_t Receive() = 0;  // only after DataReady; 0 when nothing is there
  // Takes up to max bytes that have arrived, without waiting; 0 means nothing is there, so a
  // 0 byte is never mistaken for an empty line.
  virtual size_t ReceiveSome(uint8_t* out, size_t max);
  // Binary mode, held for the length of a file transfer: every byte value passes unchanged
  // through the character-set layer (a telnet layer still doubles and undoubles 0xFF).
  virtual void SetBinary(bool on) { binary_ = on; }
  bool Binary() const { return binary_; }
  // False while the caller's side does not send every byte value as data (a telnet caller who
  // has not agreed to send binary): a file transfer then has the sender escape control bytes.
  virtual bool CallerSendsBinary() const { return true; }
  // A break signal on a serial line (a file transfer's attention string asks for one); other
  // lines have none.
  virtual void SendBreak() {}
  // False once the caller has gone; what the caller sent and the door has not read yet is
  // dropped then, so a flood before a hang-up costs nothing.
  virtual bool Carrier() = 0;
  virtual void SetDtr(bool raised) = 0;  // lowering DTR hangs up
  virtual void PurgeInput() = 0;
  virtual void PurgeOutput() = 0;
  // How long a write may wait for a caller who takes nothing before the carrier counts as lost.
  virtual void SetWriteBound(int /*ms*/) {}
  // Around a child program: Suspend flushes and puts back the settings the line had before the
  // door took it, Resume applies the door's own again.
  virtual void Suspend() { Flush(); }
  virtual void Resume() {}
  virtual int Descriptor() const { return -1; }  // input descriptor for poll(); -1: none
  // Descriptor a child program inherits as the caller's line (-1: none).
  virtual int ChildDescriptor() const { return Descriptor(); }

 protected:
  bool binary_ = false;
};

// Makes the line named by a VELUNA_LINE value: a transport (stdio, fd:N, tty:DEVICE,
// listen:HOST:PORT), then the telnet layer (",telnet"), then the UTF-8 layer (",utf8").
// Returns null with an error text for a value it does not know.
std::unique_ptr<Line> MakeLine(const std::string& setting, std::string& error);

// Tests: an in-process line. Caller bytes come from a script at virtual times of the clock;
// every byte sent is captured; carrier can be dropped at a virtual time.
class LoopbackLine : public Line {
 public:
  explicit LoopbackLine(const Clock& clock) : clock_(clock) {}
  void Script(std::string_view bytes, uint64_t at_ms = 0);
  void DropCarrierAt(uint64_t at_ms) { carrier_drop_ms_ = at_ms; }
  void SetOpenable(bool openable) { openable_ = openable; }
  // As a telnet caller who has not agreed to send binary.
  void SetCallerSendsBinary(bool sends) { caller_sends_binary_ = sends; }
  bool CallerSendsBinary() const override { return caller_sends_binary_; }
  // Open gives false until the clock reaches at_ms, the line waiting for its caller at `where`.
  void AwaitCallerUntil(uint64_t at_ms, std::string where);
  const std::string& Sent() const { return sent_; }  // everything flushed so far
  void ClearSent() { sent_.clear(); }
  uint32_t Speed() const { return speed_; }
  uint8_t Params() const { return params_; }
  int SetLineCalls() const { return set_line_calls_; }
  bool DtrRaised() const { return dtr_; }
  int Purges() const { return purges_; }
  size_t Unread() const { return input_.size(); }  // script bytes the door has not read yet

  bool Open() override;
  bool IsOpen() const override { return open_; }
  std::string AwaitedAt() const override;
  void SetLine(uint32_t speed, uint8_t params) override;
  void Send(uint8_t byte) override;
  void Send(std::string_view bytes) override;
  void Flush() override;
  bool DataReady() override;
  uint8_t Receive() override;
  bool Carrier() override;
  void SetDtr(bool raised) override;
  void PurgeInput() override;
  void PurgeOutput() override;

 private:
  struct Timed { uint64_t at_ms; uint8_t byte; };
  const Clock& clock_;
  std::deque<Timed> input_;
  std::string pending_, sent_;
  uint64_t carrier_drop_ms_ = UINT64_MAX;
  uint64_t caller_at_ms_ = 0;
  std::string awaited_at_;
  bool caller_sends_binary_ = true;
  bool openable_ = true, open_ = false, dtr_ = true, hung_up_ = false;
  uint32_t speed_ = 0;
  uint8_t params_ = 0;
  int set_line_calls_ = 0, purges_ = 0;
};

}  // namespace veluna
