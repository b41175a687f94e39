// The two texts every message carries: the network address and the message-id serial.
#include <gtest/gtest.h>

#include "message/message_base.h"
#include "rig/test_door.h"
#include "support/date_time.h"

namespace veluna {
namespace {

TEST(NetAddressTextTest, PointOnlyWhenNotZero) {
  struct Case { NetAddress address; const char* text; };
  const Case cases[] = {
      {{1, 2, 3, 0}, "1:2/3"},
      {{1, 2, 3, 4}, "1:2/3.4"},
      {{0, 0, 0, 0}, "0:0/0"},
      {{65535, 65535, 65535, 65535}, "65535:65535/65535.65535"},  // unsigned, no sign
  };
  for (const Case& c : cases) EXPECT_EQ(NetAddressText(c.address), c.text);
}

LocalTime LocalOf(const DateTimeRec& t) {
  return LocalTime{t.year, t.month, t.day, t.hour, t.minute, t.second, 0, 0};
}

// The serial counts seconds from 0x30000000, in exactly eight lower-case digits, also past 2038.
TEST(MsgIdSerialTest, SecondsSinceTheSerialEpoch) {
  struct Case { LocalTime at; const char* serial; };
  const Case cases[] = {
      {LocalOf(UnixToDateTime(0x30000000)), "00000000"},
      {LocalOf(UnixToDateTime(0x30000001)), "00000001"},
      {LocalOf(UnixToDateTime(0x2FFFFFFF)), "ffffffff"},
      {LocalOf(UnixToDateTime(0x3000ABCD)), "0000abcd"},
      {LocalTime{2040, 1, 1, 0, 0, 0, 0, 0}, "53aa7e80"},  // 2208988800 - 0x30000000
  };
  for (const Case& c : cases) {
    auto t = MakeTestDoor({.start = c.at});
    EXPECT_EQ(MsgIdSerial(t->door), c.serial);
  }
}

}  // namespace
}  // namespace veluna
