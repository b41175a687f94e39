// VELUNA_LINE to the caller's line: the transport it names at the bottom, then the telnet layer,
// then the UTF-8 layer, in that order whatever order the options come in.
#include <charconv>
#include <vector>

#include "platform/line.h"
#include "platform/line_stack.h"
#include "platform/signals.h"

namespace veluna {

namespace {

// Splits a line setting at its commas, builds a transport from the first part and wraps it in the
// layers the later parts name. MakeLine drives it: ParseOptions fills a LineSetting, MakeTransport
// picks a maker by prefix, and the layers go on last. A setting refused here leaves its reason in
// error and gives null before any layer exists.
struct LineSetting {
  std::string transport;
  bool telnet = false, utf8 = false;
};

bool ParseOptions(const std::string& text, LineSetting& setting, std::string& error) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t comma = text.find(',', start);
    // Without a further comma the count is npos less start, which substr cuts to the rest of the
    // text. An empty text still gives one empty part, so parts[0] exists; "stdio," gives a second,
    // empty part, refused as an unknown option.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  setting.transport = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "utf8") {
      setting.utf8 = true;
    } else if (parts[i] == "telnet") {
      setting.telnet = true;
    } else {
      error = "unknown line option \"" + parts[i] + "\"";
      return false;
    }
  }
  return true;
}

bool HasPrefix(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

std::unique_ptr<Line> MakeDescriptorTransport(const std::string& base, std::string& error) {
  std::string_view number(base);
  number.remove_prefix(3);
  int fd = -1;
  auto [end, result] = std::from_chars(number.data(), number.data() + number.size(), fd);
  // The whole rest must be a number: "fd:7" gives 7, while "fd:7x" stops short of the end and is
  // refused.
  if (number.empty() || result != std::errc() || end != number.data() + number.size() || fd < 0) {
    error = "bad descriptor in line \"" + base + "\"";
    return nullptr;
  }
  return MakeDescriptorLine(fd, fd);
}

std::unique_ptr<Line> MakeListenTransport(const std::string& base, std::string& error) {
  std::string address = base.substr(7);
  // The last colon splits, since an IPv6 host has colons of its own: "[::1]:2323" gives port 2323
  // and host "[::1]", whose brackets come off below.
  size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon + 1 == address.size()) {
    error = "listen line needs HOST:PORT";
    return nullptr;
  }
  std::string host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return MakeListenLine(host, address.substr(colon + 1), error);
}

std::unique_ptr<Line> MakeTransport(const std::string& base, std::string& error) {
  if (base == "stdio") return MakeDescriptorLine(0, 1);
  if (HasPrefix(base, "fd:")) return MakeDescriptorTransport(base, error);
  if (HasPrefix(base, "listen:")) return MakeListenTransport(base, error);
  if (HasPrefix(base, "tty:") && base.size() > 4) return MakeSerialLine(base.substr(4));
  error = "unknown line \"" + base + "\"";
  return nullptr;
}

}  // namespace

std::unique_ptr<Line> MakeLine(const std::string& text, std::string& error) {
  LineSetting setting;
  if (!ParseOptions(text, setting, error)) return nullptr;
  std::unique_ptr<Line> line = MakeTransport(setting.transport, error);
  if (!line) return nullptr;
  IgnoreBrokenPipes();
  // Telnet sits next to the transport, so its commands are gone before UTF-8 is decoded, and 0xFF
  // is doubled after the text is encoded.
  if (setting.telnet) line = MakeTelnetLayer(std::move(line));
  if (setting.utf8) line = MakeUtf8Layer(std::move(line));
  return line;
}

}  // namespace veluna
