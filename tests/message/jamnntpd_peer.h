#pragma once
// jamnntpd, an NNTP server over JAM bases written by others, as the independent reader of the
// JAM bases the door writes: its i386 build (unpacked by `make deps` into .peers/), one group
// over one base, every article fetched over a socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "message/writer_processes.h"

namespace veluna {

struct NntpArticle {
  std::map<std::string, std::string> headers;
  std::vector<std::string> body;  // lines without their ends
};

class JamNntpd {
 public:
  static std::filesystem::path Binary() {
    return std::filesystem::path(VELUNA_SOURCE_DIR) / ".peers/jamnntpd/usr/sbin/jamnntpd";
  }
  // Empty when the peer can run here; else why not.
  static std::string Unavailable() {
    if (!std::filesystem::exists(Binary()))
      return "jamnntpd's i386 build is not unpacked in .peers/ (make deps does that where i386 packages can be had)";
    if (!std::filesystem::exists("/lib/ld-linux.so.2")) return "the i386 C library (libc6:i386) is not installed";
    return "";
  }

  // Serves the JAM base (path without extension) as group CHATTER; work_dir takes its files.
  JamNntpd(const std::filesystem::path& base, const std::filesystem::path& work_dir) {
    namespace fs = std::filesystem;
    fs::create_directories(work_dir / "links");
    // It opens lower-case names only.
    for (const char* ext : {"JHR", "JDT", "JDX", "JLR"}) {
      std::string lower = ext;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      fs::create_symlink(fs::path(base).concat("." + std::string(ext)), work_dir / "links" / ("base." + lower));
    }
    std::ofstream(work_dir / "groups") << "$CHATTER A 1:1/1 " << (work_dir / "links" / "base").string() << "\n";
    std::ofstream(work_dir / "allow") << "127.0.0.1 * *\n";
    std::ofstream(work_dir / "users");
    std::ofstream(work_dir / "xlat") << "read LATIN-1 iso-8859-1\ndefaultread LATIN-1\n"
                                        "post iso-8859-1 LATIN-1\ndefaultpost iso-8859-1\n";
    port_ = FreePort();
    auto file = [&](const char* name) { return (work_dir / name).string(); };
    children_.Start({Binary().string(), "-p", std::to_string(port_), "-g", file("groups"), "-a", file("allow"), "-u",
                     file("users"), "-x", file("xlat"), "-l", file("log"), "-noecholog"});
  }

  // Every article of the group, in order; nothing when the server could not be reached.
  std::optional<std::vector<NntpArticle>> Articles() {
    int fd = Connect();
    if (fd < 0) return std::nullopt;
    std::vector<NntpArticle> articles;
    std::string reply;
    bool ok = ReadLine(fd, reply) && reply.rfind("200", 0) == 0 && Command(fd, "GROUP CHATTER", reply) &&
              reply.rfind("211", 0) == 0;
    unsigned count = 0, first = 0, last = 0;
    if (ok) std::sscanf(reply.c_str(), "211 %u %u %u", &count, &first, &last);
    for (unsigned n = first; ok && count > 0 && n <= last; ++n) {
      NntpArticle article;
      ok = Command(fd, "ARTICLE " + std::to_string(n), reply) && reply.rfind("220", 0) == 0 && ReadArticle(fd, article);
      articles.push_back(article);
    }
    std::string bye;
    Command(fd, "QUIT", bye);
    ::close(fd);
    if (!ok) return std::nullopt;
    return articles;
  }

 private:
  static int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
  }

  // The server takes a moment to listen: retried for up to ten seconds.
  int Connect() const {
    for (int attempt = 0; attempt < 500; ++attempt) {
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(port_));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  bool ReadLine(int fd, std::string& line) {
    line.clear();
    for (;;) {
      size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
      }
      char chunk[4096];
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  bool Command(int fd, const std::string& command, std::string& reply) {
    std::string line = command + "\r\n";
    return ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ReadLine(fd, reply);
  }

  bool ReadArticle(int fd, NntpArticle& article) {
    std::string line;
    bool in_body = false;
    while (ReadLine(fd, line)) {
      if (line == ".") return true;
      if (!in_body && line.empty()) {
        in_body = true;
      } else if (!in_body) {
        size_t colon = line.find(": ");
        if (colon != std::string::npos) article.headers[line.substr(0, colon)] = line.substr(colon + 2);
      } else {
        article.body.push_back(line.rfind("..", 0) == 0 ? line.substr(1) : line);
      }
    }
    return false;
  }

  ChildProcesses children_;
  int port_ = 0;
  std::string buffer_;
};

}  // namespace veluna
