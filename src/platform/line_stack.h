#pragma once
// The pieces MakeLine stacks into the caller's line: a transport at the bottom, which reaches the
// host, and layers above it, each of which changes the bytes on their way and passes the rest of
// the line's operations down.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace veluna {

// Transports. A descriptor line uses the descriptors it is given and closes none of them.
std::unique_ptr<Line> MakeDescriptorLine(int in_fd, int out_fd);
// Listens on HOST:PORT at once, so a caller may connect before the door waits for one and a port
// in use is an error of the setting. Null with an error text when it cannot listen.
std::unique_ptr<Line> MakeListenLine(const std::string& host, const std::string& port, std::string& error);
std::unique_ptr<Line> MakeSerialLine(const std::string& device);

// A layer over another line. It keeps what it made of the input below until it is read; the
// layer's own work is to turn the bytes sent into what goes below, and raw input into its own.
class LineLayer : public Line {
 public:
  explicit LineLayer(std::unique_ptr<Line> below) : below_(std::move(below)) {}
  bool Open() override { return below_->Open(); }
  bool IsOpen() const override { return below_->IsOpen(); }
  std::string AwaitedAt() const override { return below_->AwaitedAt(); }
  void SetLine(uint32_t speed, uint8_t params) override { below_->SetLine(speed, params); }
  void SetSpeed(uint32_t speed) override { below_->SetSpeed(speed); }
  void Send(uint8_t byte) override { Encode(std::string_view(reinterpret_cast<const char*>(&byte), 1)); }
  void Send(std::string_view bytes) override { Encode(bytes); }
  void Flush() override { below_->Flush(); }
  bool DataReady() override;
  uint8_t Receive() override;
  size_t ReceiveSome(uint8_t* out, size_t max) override;
  void SetBinary(bool on) override;
  bool CallerSendsBinary() const override { return below_->CallerSendsBinary(); }
  void SendBreak() override { below_->SendBreak(); }
  bool Carrier() override;
  void SetDtr(bool raised) override { below_->SetDtr(raised); }
  void PurgeInput() override;
  void PurgeOutput() override { below_->PurgeOutput(); }
  void SetWriteBound(int ms) override { below_->SetWriteBound(ms); }
  void Suspend() override { below_->Suspend(); }
  void Resume() override { below_->Resume(); }
  int Descriptor() const override { return below_->Descriptor(); }
  int ChildDescriptor() const override { return below_->ChildDescriptor(); }

 protected:
  // A whole text at a time: what is sent in one piece goes below in one piece.
  virtual void Encode(std::string_view bytes) = 0;
  virtual void Decode(const uint8_t* raw, size_t size, std::string& out) = 0;
  Line& Below() { return *below_; }

 private:
  void DropInput();
  std::unique_ptr<Line> below_;
  std::string input_;
  size_t read_pos_ = 0;
};

// ",telnet": the telnet protocol on the line (negotiation answered, commands stripped from the
// input, 0xFF doubled on output).
std::unique_ptr<Line> MakeTelnetLayer(std::unique_ptr<Line> below);
// ",utf8": the caller's terminal speaks UTF-8, the door code page 437.
std::unique_ptr<Line> MakeUtf8Layer(std::unique_ptr<Line> below);

}  // namespace veluna
