// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

/// The outcome of a command handler and of a whole compile.
struct TFuncResult {
  bool Ok = true;
  /// The command succeeded but changed one of its values; Message holds the warning text.
  bool Warning = false;
  /// Error text when !Ok, warning text when Warning, the log's end line after a finished compile.
  std::string Message;
  /// 0-based character column and 1-based row of the scanner when an error or warning was logged.
  int Column = 0;
  int Row = 0;
};

/// Binds command words to their handlers. Names compare byte for byte (case-sensitive).
class TFuncList {
 public:
  using THandler = std::function<void(std::string_view word, TFuncResult& result)>;

  struct TFuncItem {
    THandler Handler;
  };

  TFuncList() = default;
  TFuncList(const TFuncList&) = delete;
  TFuncList& operator=(const TFuncList&) = delete;
  virtual ~TFuncList() { ClearHandlers(); }

  /// Binds `name` to a member function of `owner`; a later registration of a name wins.
  template <class T>
  void RegisterCommand(std::string_view name, void (T::*handler)(std::string_view, TFuncResult&), T* owner) {
    RegisterHandler(name, [handler, owner](std::string_view word, TFuncResult& result) {
      (owner->*handler)(word, result);
    });
  }
  void RegisterHandler(std::string_view name, THandler handler);

  /// Calls the handler of `word`; an unknown word sets Ok false with the "undefined command" text.
  /// Changes nothing in `result` on the path through a handler.
  void CallFunc(std::string_view word, TFuncResult& result) {
    // Inline: it runs for every command of a song, and most of its words are one byte.
    const TFuncItem* item = word.size() == 1 ? singleByte_[static_cast<uint8_t>(word[0])] : Find(word);
    if (item != nullptr && item->Handler) return item->Handler(word, result);
    FailCall(word, result);
  }

  [[nodiscard]] bool HasCommand(std::string_view name) const { return items_.find(name) != items_.end(); }
  [[nodiscard]] size_t CommandCount() const { return items_.size(); }
  void ClearHandlers() {
    items_.clear();
    singleByte_.fill(nullptr);
  }

 private:
  [[nodiscard]] const TFuncItem* Find(std::string_view word) const;
  // An unknown word, or one bound to nothing: the result fails with the message saying which.
  void FailCall(std::string_view word, TFuncResult& result) const;

  // Looked up by a view of the source: no string is made per command.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, TFuncItem, TNameHash, std::equal_to<>> items_;
  // Most words of a song are one letter (notes, lengths, octaves): those skip the hash look-up.
  std::array<const TFuncItem*, 256> singleByte_{};
};
