// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/FuncListU.h"

#include <gtest/gtest.h>

#include "common/TextCodec.h"

namespace {

// Tests TFuncList, which maps command words to member functions bound to an object and calls them
// by word. TRecorder's two handlers log each call and set Ok, so a test can see which handler a
// word reached. A later registration replaces an earlier one, words match with case, and an
// unknown word sets Ok false with an error message while leaving the warning flag and position as
// they were.
struct TRecorder {
  std::string Calls;
  void First(std::string_view word, TFuncResult& result) {
    Calls.append("first:").append(word).append(";");
    result.Ok = true;
  }
  void Second(std::string_view word, TFuncResult& result) {
    Calls.append("second:").append(word).append(";");
    result.Ok = true;
  }
};

TEST(FuncList, LaterRegistrationWins) {
  TFuncList table;
  TRecorder recorder;
  table.RegisterCommand("C", &TRecorder::First, &recorder);
  table.RegisterCommand("C", &TRecorder::Second, &recorder);
  TFuncResult result;
  table.CallFunc("C", result);
  EXPECT_EQ("second:C;", recorder.Calls);
  // Registering the same word again replaces the entry instead of adding one.
  EXPECT_EQ(1u, table.CommandCount());
}

TEST(FuncList, NamesAreCaseSensitive) {
  TFuncList table;
  TRecorder recorder;
  table.RegisterCommand("*A", &TRecorder::First, &recorder);
  table.RegisterCommand("*a", &TRecorder::Second, &recorder);
  TFuncResult result;
  table.CallFunc("*a", result);
  table.CallFunc("*A", result);
  EXPECT_EQ("second:*a;first:*A;", recorder.Calls);
  table.CallFunc("*b", result);
  EXPECT_FALSE(result.Ok);
}

TEST(FuncList, UnknownWordFailsAndLeavesThePositionAlone) {
  TFuncList table;
  TFuncResult result;
  result.Warning = true;
  result.Column = 7;
  result.Row = 3;
  table.CallFunc("a", result);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ("未定義のコマンド又は文法エラーです.", pelorund::Cp932ToUtf8(result.Message));
  EXPECT_TRUE(result.Warning);
  EXPECT_EQ(7, result.Column);
  EXPECT_EQ(3, result.Row);
}

TEST(FuncList, SuccessfulHandlerKeepsTheMessage) {
  TFuncList table;
  TRecorder recorder;
  table.RegisterCommand("A", &TRecorder::First, &recorder);
  TFuncResult result;
  result.Message = "earlier";
  table.CallFunc("A", result);
  EXPECT_TRUE(result.Ok);
  // CallFunc leaves Message to the handler, so a success does not clear an earlier one.
  EXPECT_EQ("earlier", result.Message);
}

}  // namespace
