// The telnet protocol on the caller's line, on libtelnet: it tracks the options (answering every
// request, at any time, from the table of what the door supports), strips commands and
// sub-negotiations from the input however the reads split them, and doubles 0xFF on output.
// What libtelnet leaves to its user is done here: the end-of-line forms a caller's client sends
// for Enter (CR NUL, CR LF) become the CR the door reads, except where they are a transfer's data.
#include <cstddef>
// libtelnet.h needs size_t declared before it.
#include <libtelnet.h>

#include <string>

#include "platform/line_stack.h"

namespace veluna {

namespace {

// The door echoes, goes without go-ahead and carries 8-bit data both ways; nothing else.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

class TelnetLayer : public LineLayer {
 public:
  explicit TelnetLayer(std::unique_ptr<Line> below)
      : LineLayer(std::move(below)), telnet_(telnet_init(kOptions, OnEvent, 0, this)) {}
  ~TelnetLayer() override { telnet_free(telnet_); }
  TelnetLayer(const TelnetLayer&) = delete;
  TelnetLayer& operator=(const TelnetLayer&) = delete;

  // The offers go out once the caller is there.
  bool Open() override {
    bool open = LineLayer::Open();
    if (open && !offered_) {
      offered_ = true;
      telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
      telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
      telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
      telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    }
    return open;
  }

 protected:
  void Encode(std::string_view bytes) override { telnet_send(telnet_, bytes.data(), bytes.size()); }

  void Decode(const uint8_t* raw, size_t size, std::string& out) override {
    decoded_ = &out;
    telnet_recv(telnet_, reinterpret_cast<const char*>(raw), size);
    decoded_ = nullptr;
  }

  bool CallerSendsBinary() const override { return caller_binary_; }

 private:
  static void OnEvent(telnet_t*, telnet_event_t* event, void* user) {
    auto& self = *static_cast<TelnetLayer*>(user);
    switch (event->type) {
      case TELNET_EV_DATA:
        for (size_t i = 0; i < event->data.size; ++i) self.TakeData(static_cast<uint8_t>(event->data.buffer[i]));
        break;
      case TELNET_EV_SEND:
        self.Below().Send(std::string_view(event->data.buffer, event->data.size));
        break;
      case TELNET_EV_WILL:
      case TELNET_EV_WONT:
        if (event->neg.telopt == TELNET_TELOPT_BINARY) self.caller_binary_ = event->type == TELNET_EV_WILL;
        break;
      default:
        break;  // other commands and sub-negotiations carry nothing for the door
    }
  }

  // A client that does not send binary writes CR as CR NUL, and Enter as CR LF or CR NUL. During
  // a transfer only the first is undone: there CR LF is the file's own.
  void TakeData(uint8_t byte) {
    bool after_cr = after_cr_;
    after_cr_ = byte == '\r';
    if (after_cr) {
      if (byte == 0 && (!Binary() || !caller_binary_)) return;
      if (byte == '\n' && !Binary()) return;
    }
    *decoded_ += static_cast<char>(byte);
  }

  telnet_t* telnet_;
  std::string* decoded_ = nullptr;
  bool offered_ = false, caller_binary_ = false, after_cr_ = false;
};

}  // namespace

std::unique_ptr<Line> MakeTelnetLayer(std::unique_ptr<Line> below) {
  return std::make_unique<TelnetLayer>(std::move(below));
}

}  // namespace veluna
