// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/FuncListU.h"

#include "compiler/CompilerMessages.h"

void TFuncList::RegisterHandler(std::string_view name, THandler handler) {
  // Items live in the map's nodes, which stay where they are as the map grows.
  TFuncItem& item = items_[std::string(name)];
  item.Handler = std::move(handler);
  if (name.size() == 1) singleByte_[static_cast<uint8_t>(name[0])] = &item;
}

const TFuncList::TFuncItem* TFuncList::Find(std::string_view word) const {
  if (word.size() == 1) return singleByte_[static_cast<uint8_t>(word[0])];
  const auto found = items_.find(word);
  return found == items_.end() ? nullptr : &found->second;
}

void TFuncList::FailCall(std::string_view word, TFuncResult& result) const {
  result.Ok = false;
  result.Message = items_.find(word) != items_.end() ? kMsgInternalCallFunc : kMsgUndefinedCommand;
}
