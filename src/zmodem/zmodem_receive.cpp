// The receiving side of a Zmodem batch: waiting for a file, receiving it, and the batch's end.
#include "zmodem/zmodem_receive.h"

#include <algorithm>

#include "support/helpers.h"
#include "zmodem/transfer_window.h"
#include "zmodem/zmodem_frames.h"
#include "zmodem/zmodem_read.h"
#include "zmodem/zmodem_receiver.h"
#include "zmodem/zmodem_send.h"

namespace veluna {

namespace {

constexpr int kFileWaits = 10;
constexpr int kRetryBudget = 10;
constexpr int kCompletionAttempts = 11;
constexpr int kUnavailablePauseMs = 2000;
constexpr int kSkip = 5;
constexpr int kNextAttempt = -100;
constexpr uint64_t kDiscardMs = 2000;

enum class FileEnd { kReceived, kSkipped, kSkippedBySender, kSenderFinished, kFailed };
enum class BatchEnd { kComplete, kEndedBySender, kFailed };
enum class Step { kRequest, kHeader, kData, kEnd };

// Every byte value passes the line unchanged for as long as the transfer runs.
class BinaryLine {
 public:
  explicit BinaryLine(Line& line) : line_(line) { line_.SetBinary(true); }
  ~BinaryLine() { line_.SetBinary(false); }
  BinaryLine(const BinaryLine&) = delete;
  BinaryLine& operator=(const BinaryLine&) = delete;

 private:
  Line& line_;
};

uint32_t FreeSpace(ZmodemReceiver& z) {
  return static_cast<uint32_t>(std::min<uint64_t>(z.d.host.files->FreeSpace(z.directory), 0xFFFFFFFF));
}

// ZSINIT: the sender's attention string, and whether it escapes every control character.
void TakeSenderSettings(ZmodemReceiver& z) {
  const bool escape_controls = (z.header_flags & zm::kSenderEscCtl) != 0;
  if (ReadData(z) != zm::kGotCrcW) {
    SendHexHeader(z, zm::kZnak);
    return;
  }
  auto begin = z.data.begin(), end = begin + static_cast<ptrdiff_t>(z.data_count);
  z.attention.assign(begin, std::find(begin, end, 0));
  if (escape_controls) SetEscapeControls(z, true);
  SendHexHeader(z, zm::kZack);
}

// A command from the sender is acknowledged as done and never run.
int RefuseCommand(ZmodemReceiver& z) {
  SetTransmitPosition(z, 0);
  for (int i = 0; i < kCompletionAttempts; ++i) {
    SendHexHeader(z, zm::kZcompl);
    if (ReadHeader(z) == zm::kZfin) break;
  }
  return zm::kZcompl;
}

// Answers the sender's headers until it offers a file or ends; kNextAttempt for anything that
// calls for another ZRINIT.
int AnswerUntilFile(ZmodemReceiver& z) {
  for (;;) {
    int h = ReadHeader(z);
    z.progress.ShowFrame(h);
    switch (h) {
      case zm::kZsinit:
        TakeSenderSettings(z);
        break;
      case zm::kZfile:
        if (ReadData(z) == zm::kGotCrcW) return zm::kZfile;
        SendHexHeader(z, zm::kZnak);
        break;
      case zm::kZfin:
      case zm::kZcompl:
        return zm::kZcompl;
      case zm::kZcan:
      case zm::kNoCarrier:
        return h;
      case zm::kZfreecnt:
        SetTransmitPosition(z, FreeSpace(z));
        SendHexHeader(z, zm::kZack);
        break;
      case zm::kZcommand:
        if (ReadData(z) == zm::kGotCrcW) return RefuseCommand(z);
        SendHexHeader(z, zm::kZnak);
        break;
      default:
        return kNextAttempt;
    }
  }
}

// ZFILE with its information in z.data, ZCOMPL when the sender is done, or a failure code.
int AwaitFile(ZmodemReceiver& z) {
  z.errors = 0;
  for (int attempt = 1; attempt <= kFileWaits; ++attempt) {
    z.progress.ShowStatus("Waiting 4 File...#" + TwoDigitText(static_cast<uint16_t>(attempt)));
    SetTransmitFlags(z, zm::kReceiverFlags | (z.escape_controls ? zm::kEscCtl : 0));
    SendHexHeader(z, z.header_to_send);
    z.header_to_send = zm::kZrinit;
    if (int h = AnswerUntilFile(z); h != kNextAttempt) return h;
  }
  z.progress.ShowStatus("Timeout");
  return zm::kError;
}

// One retry used up; false when none was left.
bool Retry(int& budget) { return --budget >= 0; }

Step Fail(FileEnd& end) {
  end = FileEnd::kFailed;
  return Step::kEnd;
}

// Stops the sender's data for a new position request; the rest of it, still on its way, follows.
void InterruptSender(ZmodemReceiver& z) {
  SendAttention(z);
  z.discarding = true;
  z.discarding_since_ms = z.d.host.clock->MonotonicMs();
}

// A header error in the rest of interrupted data is no new error: asked again for each one, the
// sender would restart once more for every one, and the restarts would never die out. Past a
// while the request counts as lost.
bool InInterruptedData(const ZmodemReceiver& z) {
  return z.discarding && z.d.host.clock->MonotonicMs() - z.discarding_since_ms < kDiscardMs;
}

Step AfterHeader(ZmodemReceiver& z, int& budget, FileEnd& end) {
  const int h = ReadHeader(z);
  z.progress.ShowFrame(h);
  if (h == zm::kError && InInterruptedData(z)) return Step::kHeader;
  z.discarding = false;
  const uint32_t received = z.file.received;
  switch (h) {
    case zm::kZdata:
      if (z.header_position == received) {
        z.progress.ShowStatus("Receiving File...");
        return Step::kData;
      }
      z.progress.ShowErrors(++z.errors);
      if (!Retry(budget)) return Fail(end);
      z.progress.ShowStatus("Bad position");
      InterruptSender(z);
      return Step::kRequest;
    case zm::kZnak:
    case zm::kTimeout:
      if (!Retry(budget)) return Fail(end);
      z.progress.ShowPosition(received);
      return Step::kRequest;
    case zm::kZfile:
      ReadData(z);  // the information again: this file goes on
      return Step::kRequest;
    case zm::kZeof:
      if (z.header_position != received) return Step::kHeader;  // old news: wait for what is due
      end = FileEnd::kReceived;
      return Step::kEnd;
    case zm::kError:
      if (!Retry(budget)) return Fail(end);
      z.progress.ShowPosition(received);
      InterruptSender(z);
      return Step::kRequest;
    case zm::kZskip:
      end = FileEnd::kSkippedBySender;
      return Step::kEnd;
    case zm::kZfin:
      end = FileEnd::kSenderFinished;
      return Step::kEnd;
    case zm::kZcan:
    case zm::kNoCarrier:
      return Fail(end);
    default:
      return Retry(budget) ? Step::kRequest : Fail(end);
  }
}

// Every subpacket that arrived whole is written and counted before anything is answered.
Step AfterData(ZmodemReceiver& z, int& budget, FileEnd& end) {
  const int r = ReadData(z);
  z.progress.ShowFrame(r);
  if (zm::IsFrameEnd(r)) {
    budget = kRetryBudget;
    if (!AppendToFile(z, z.data.data(), z.data_count)) {
      z.progress.ShowStatus("Disk write error");
      return Fail(end);
    }
    z.progress.ShowPosition(z.file.received);
    if (r == zm::kGotCrcW || r == zm::kGotCrcQ) {
      SetTransmitPosition(z, z.file.received);
      SendHexHeader(z, zm::kZack);
    }
    return r == zm::kGotCrcW || r == zm::kGotCrcE ? Step::kHeader : Step::kData;
  }
  switch (r) {
    case zm::kZcan:
    case zm::kNoCarrier:
      return Fail(end);
    case zm::kError:
      if (!Retry(budget)) return Fail(end);
      InterruptSender(z);
      return Step::kRequest;
    case zm::kTimeout:
      return Retry(budget) ? Step::kRequest : Fail(end);
    default:
      return Step::kRequest;
  }
}

FileEnd ReceiveFile(ZmodemReceiver& z) {
  z.errors = 0;
  const int opened = OpenFileFromInfo(z);
  if (opened == kSkip) {
    z.header_to_send = zm::kZskip;
    return FileEnd::kSkipped;
  }
  if (opened < 0) return FileEnd::kFailed;
  int budget = kRetryBudget;
  z.progress.ResetRate();
  FileEnd end = FileEnd::kFailed;
  for (Step step = Step::kRequest; step != Step::kEnd;) {
    switch (step) {
      case Step::kRequest:
        SetTransmitPosition(z, z.file.received);
        SendHexHeader(z, zm::kZrpos);
        step = Step::kHeader;
        break;
      case Step::kHeader:
        step = AfterHeader(z, budget, end);
        break;
      default:
        step = AfterData(z, budget, end);
        break;
    }
  }
  return end;
}

// How a file ended, as the frame that ended it; a failure leaves its cause shown.
void ShowFileEnd(ZmodemReceiver& z, FileEnd end) {
  switch (end) {
    case FileEnd::kReceived: z.progress.ShowFrame(zm::kZeof); break;
    case FileEnd::kSkipped:
    case FileEnd::kSkippedBySender: z.progress.ShowFrame(zm::kZskip); break;
    case FileEnd::kSenderFinished: z.progress.ShowFrame(zm::kZfin); break;
    case FileEnd::kFailed: break;
  }
}

// Only ZCAN, ZFIN and the loss of the carrier end a batch early; ZFIN is answered wherever it comes.
BatchEnd ReceiveBatch(ZmodemReceiver& z) {
  for (int a = AwaitFile(z);; a = AwaitFile(z)) {
    z.progress.ShowFrame(a);
    if (a != zm::kZfile) {
      if (a != zm::kZcompl) return BatchEnd::kFailed;
      SayGoodbye(z);
      return BatchEnd::kComplete;
    }
    FileEnd end = ReceiveFile(z);
    ShowFileEnd(z, end);
    if (end == FileEnd::kReceived && !KeepFile(z)) {
      z.progress.ShowStatus("Disk write error");
      end = FileEnd::kFailed;
    }
    DiscardFile(z);  // whatever is still open did not arrive whole
    if (end == FileEnd::kFailed) return BatchEnd::kFailed;
    if (end == FileEnd::kSenderFinished) {
      SayGoodbye(z);
      return BatchEnd::kEndedBySender;
    }
  }
}

}  // namespace

bool ReceiveFiles(Door& d, TransferProgress& progress, const std::string& directory) {
  Line* line = d.host.line.get();
  if (line == nullptr || !line->Open()) {
    progress.ShowLineUnavailable(d.session.com_port, d.session.connect_speed);
    d.host.clock->Pause(kUnavailablePauseMs);
    return false;
  }
  BinaryLine binary(*line);
  ZmodemReceiver z(d, progress, directory);
  BatchEnd end = ReceiveBatch(z);
  if (end == BatchEnd::kFailed) CancelTransfer(z);
  return end == BatchEnd::kComplete;
}

bool ZmodemReceive(Door& d, const std::string& directory) {
  TransferWindow window(d);
  window.Open();
  bool received = ReceiveFiles(d, window, directory);
  window.Close();
  return received;
}

}  // namespace veluna
