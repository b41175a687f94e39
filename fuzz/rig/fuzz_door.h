#pragma once
// What the fuzz targets share: a rig door on the sample BBS with a caller on the line, the
// caller's bytes from a fuzz input, and the door's run. A target runs the door with the rig's
// RunUntilHalt, so a halt of the door is one of its normal ends.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/line_stack.h"
#include "rig/test_door.h"

namespace veluna {

inline std::string_view InputBytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A rig door on the sample BBS (DOS paths, drive C) as written, whose caller is on the line at
// 38400 bps. Every door of the process works on the same place, restored for each. The sysop
// hangs up (Alt-H) after three minutes of the clock, so a door that only waits for the local
// keyboard ends too.
std::unique_ptr<TestDoor> MakeFuzzDoor();

// The files of the sample a target's door may write, as host paths of the layout given.
using SampleFiles = std::vector<std::filesystem::path> (*)(const SampleBbsLayout& layout);

// The same door for a target whose door writes nothing but the files named: only those are
// restored for each input, which takes a fraction of the time of the whole sample.
std::unique_ptr<TestDoor> MakeFuzzDoor(SampleFiles written);

// A layer of the caller's line (MakeTelnetLayer, MakeUtf8Layer).
using LineLayerMaker = std::unique_ptr<Line> (*)(std::unique_ptr<Line>);

// Puts the layer over the door's line, as VELUNA_LINE stacks it over a transport: the door then
// talks through it, and t.line stays the loopback line at the bottom, the caller's end.
void StackLineLayer(TestDoor& t, LineLayerMaker make_layer);

// Writes the bytes as the file, replacing what was there.
void WriteFuzzFile(const std::filesystem::path& path, std::string_view bytes);

// The sample caller: gives a reason, lets the page run out, makes the emergency page with the
// password and leaves from the menu. The carrier drops some time after, so a door that still
// waits for a key then ends too.
void ScriptSampleCaller(TestDoor& t);

// A caller who presses Enter every two seconds for a minute, then hangs up: each wait for Enter
// ends, and so does a door that waits for anything else.
void ScriptEnterKeys(TestDoor& t);

// The caller's bytes from a fuzz input: a byte FFh followed by n lets n tenths of a second pass
// before the next byte (n = FFh stands for the byte FFh itself). The pauses end after two
// minutes of the clock, and the carrier drops a while after the last byte.
void ScriptCallerBytes(TestDoor& t, std::string_view input);

// The door's main line after the host is made: start, dialogue and finish. The door's own signal
// handlers stay out, so the fuzzer's sanitizers see every fault.
void RunDoor(TestDoor& t);

}  // namespace veluna
