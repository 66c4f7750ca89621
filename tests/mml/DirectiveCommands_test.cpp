// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "CompileTestSupport.h"

namespace {

using testing_support::ExpectEventCases;
using testing_support::ExpectLogCases;
using testing_support::TEventCase;
using testing_support::TLogCase;

// The transposition stays in force across the %TRACK1 switch, so that c still sounds at 62, while
// the key written with N is not shifted. For the bend cases the value is measured from the centre
// 8192: with the default resolution Y1000 lands 896 above it, and after two %BENDRESO words Y100
// lands at 8292.
TEST(Directives, SettingsForAllTracks) {
  const TEventCase cases[] = {
      {"%TRANSPOSE -12 c", {"0 on 48 127", "48 off 48"}},
      {"%TRANSPOSE 5 N60,4", {"0 on 60 127", "48 off 60"}},
      {"%TRANSPOSE 2 %TRACK1 c", {"0 on 62 127", "48 off 62"}},
      {"%BENDRESO Y100", {}},  // 8292 rounds down to the centre already written
      {"%BENDRESO Y1000", {"0 bend 9088"}},
      {"%BENDRESO %BENDRESO Y100", {"0 bend 8292"}},
  };
  // Each case pairs a source with the event lines expected from it, each line starting with its
  // tick; here one quarter note spans 48 ticks.
  ExpectEventCases(cases);
}

// Each text directive writes a meta event at the track's current tick, so the marker written after
// c lands at 48. An unclosed quote still takes the text up to the end of the source. An empty
// quoted text writes nothing. Without quotes, abc is read as the notes a, b and c (keys 69, 71 and
// 60).
TEST(Directives, TextEvents) {
  const TEventCase cases[] = {
      {"%TEXT \"abc\"", {"0 meta 1 abc"}},
      {"%COPYRIGHT \"(c) 2026\"", {"0 meta 2 (c) 2026"}},
      {"c %MARKER \"A\"", {"0 on 60 127", "48 off 60", "48 meta 6 A"}},
      {"%CUEPOINT \"go\" %TEXT \"unclosed", {"0 meta 7 go", "0 meta 1 unclosed"}},
      {"%TEXT \"\"", {}},
      {"%TEXT abc", {"0 on 69 127", "48 off 69", "48 on 71 127", "96 off 71", "96 on 60 127", "144 off 60"}},
      {"%TEXT \"\x83\x7d\x83\x43\"", {"0 meta 1 \x83\x7d\x83\x43"}},  // double-byte text stays whole
  };
  ExpectEventCases(cases);
}

// %META joins numbers and quoted text into one payload: 127 is the type, then $41, "BC" and 68
// give the bytes of ABCD. For %SYSEX the first byte is kept and the count of the bytes after it
// follows, so $F0,$7E,$7F,$F7 becomes F0 03 then three bytes. %MIDI takes its channel from the
// track: $D5 under @CH3 is written as D2.
TEST(Directives, EventsWithoutOtherWords) {
  const TEventCase cases[] = {
      {"%TEMPO 4276803", {"0 meta 81 ABC"}},  // 0x414243 microseconds
      {"%META 3,\"Piano\"", {"0 meta 3 Piano"}},
      {"%META 127, $41, \"BC\", 68", {"0 meta 127 ABCD"}},
      {"%META 5", {"0 meta 5 "}},
      {"%SYSEX $F0,$7E,$7F,$F7", {"0 raw F0 03 7E 7F F7"}},
      {"%SYSEX $F7,$90", {"0 raw F7 01 90"}},
      {"@CH3 %MIDI $D5,64", {"0 raw D2 40"}},
      {"%MIDI $A0,60,30", {"0 raw A0 3C 1E"}},
      // Note messages as they stand are neither merged with the notes nor dropped.
      {"%MIDI $90,60,100 c4 %MIDI $80,60,0", {"0 raw 90 3C 64", "0 on 60 127", "48 off 60", "48 raw 80 3C 00"}},
  };
  ExpectEventCases(cases);
}

// Each bad source must fail, and only the tail of its message is matched. Type 128 is above the
// meta range, and a trailing comma is a missing parameter. %SYSEX must start with $F0 or $F7.
// %MIDI rejects $F0 as a channel status, a program change with two data bytes, a data byte of 128
// and a note-on with only one data byte.
TEST(Directives, EventsWithoutOtherWordsRefuseWhatNoFileHolds) {
  const struct {
    const char* Source;
    const char* Message;
  } cases[] = {
      {"%META 47", "メタイベントの種類に誤りがあります."},  // the writer ends the track itself
      {"%META 128", "メタイベントの種類に誤りがあります."},
      {"%META 1,\"a\",", "パラメータの指定に誤りがあります."},
      {"%SYSEX $90,1", "エクスクルーシブデータの指定に問題があります."},
      {"%SYSEX", "パラメータの指定に誤りがあります."},
      {"%MIDI $F0,1", "チャンネルメッセージの指定に誤りがあります."},
      {"%MIDI $C0,1,2", "チャンネルメッセージの指定に誤りがあります."},
      {"%MIDI $90,128,1", "チャンネルメッセージの指定に誤りがあります."},
      {"%MIDI $90,60", "チャンネルメッセージの指定に誤りがあります."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    testing_support::TTestCompile run(c.Source);
    run.Run();
    EXPECT_FALSE(run.Result.Ok);
    // The message is held in CP932 and is converted to UTF-8 before the compare.
    EXPECT_TRUE(pelorund::Cp932ToUtf8(run.Result.Message).ends_with(c.Message)) << pelorund::Cp932ToUtf8(run.Result.Message);
  }
}

// While %PARC is on, a lower-case letter set by %SETPARC plays its key, and the upper-case letter
// keeps its usual meaning: B is the note at 71, R8 is a rest and K70 writes its controllers.
// %PARCOFF gives b its usual meaning back. v100 is a note 192/100 ticks long, cut to 1. A later
// %SETPARC for the same letter replaces the earlier one. Octave and transposition leave the mapped
// key alone.
TEST(Directives, PercussionLetters) {
  const TEventCase cases[] = {
      {"%SETPARC b,36 %PARC b4 B4 %PARCOFF b4",
       {"0 on 36 127", "48 off 36", "48 on 71 127", "96 off 71", "96 on 71 127", "144 off 71"}},
      {"%SETPARC v,42 %PARC v100", {"0 on 42 127", "1 off 42"}},  // a note of length 100, not a volume
      {"%SETPARC r,38 %PARC r8 R8 r8", {"0 on 38 127", "24 off 38", "48 on 38 127", "72 off 38"}},
      {"%SETPARC k,36 %PARC k K70", {"0 on 36 127", "48 off 36", "48 cc 101 0", "48 cc 100 1", "48 cc 6 70", "48 cc 38 0"}},
      {"%SETPARC b,36 %SETPARC b,38 %PARC o2 %TRANSPOSE 3 b", {"0 on 38 127", "48 off 38"}},
      {"%SETPARC c,36 %PARC @CH10 c8,,90&c8", {"0 ch9 on 36 90", "48 ch9 off 36"}},
  };
  ExpectEventCases(cases);
}

// An out-of-range value is clamped and reported with a warning. A malformed parameter stops the
// compile. The X in each message points just past the offending parameter. The directive name is
// echoed as written, so lower case is accepted. Any track number above 9999 stops the compile,
// including 2147483647.
TEST(Directives, WarningsAndErrors) {
  const TLogCase cases[] = {
      {"%TRACK -1", {"注意:[Y1,X9]: ｢%TRACK｣ : 値が書き換えられました.  -1  ->  0"}},
      {"%TIMEBASE 0", {"注意:[Y1,X11]: ｢%TIMEBASE｣ : 値が書き換えられました.  0  ->  1"}},
      {"%timebase 70000", {"注意:[Y1,X15]: ｢%timebase｣ : 値が書き換えられました.  70000  ->  32767"}},
      {"%GATEBASE 0", {"注意:[Y1,X11]: ｢%GATEBASE｣ : 値が書き換えられました.  0  ->  1"}},
      {"%SETPARC b,200", {"注意:[Y1,X14]: ｢%SETPARC｣ : 値が書き換えられました.  200  ->  127"}},
      {"%SETPARC 1,36", {"停止:[Y1,X9]: ｢%SETPARC｣ : a-z及びA-Zの範囲の文字を指定して下さい."}},
      {"%SETPARC b 36", {"停止:[Y1,X11]: ｢%SETPARC｣ : パラメータの指定に誤りがあります."}},
      {"%TRACK", {"停止:[Y1,X6]: ｢%TRACK｣ : パラメータの指定に誤りがあります."}},
      {"%TRANSPOSE x", {"停止:[Y1,X11]: ｢%TRANSPOSE｣ : パラメータの指定に誤りがあります."}},
      {"%TRACK 10000", {"停止:[Y1,X12]: ｢%TRACK｣ : トラック番号が大きすぎます(最大9999)."}},
      {"%TRACK 2147483647 c", {"停止:[Y1,X17]: ｢%TRACK｣ : トラック番号が大きすぎます(最大9999)."}},
  };
  ExpectLogCases(cases);
}

// In a standard MIDI file header, bytes 12 and 13 hold the division in big-endian order, and 480
// is 0x01E0.
TEST(Directives, TimeBaseGoesIntoTheHeader) {
  testing_support::TTestCompile run("%TIMEBASE 480 c4");
  run.Run();
  ASSERT_GE(run.Compiler.SmfImage.size(), 14u);
  EXPECT_EQ(0x01, run.Compiler.SmfImage[12]);
  EXPECT_EQ(0xE0, run.Compiler.SmfImage[13]);
}

}  // namespace
