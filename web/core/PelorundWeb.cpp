// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The core library as the browser sees it. Text crosses as JavaScript strings (UTF-8 here); every
// place handed back is a UTF-16 offset of that string, so the page can use it as it is.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DocumentEncoding.h"
#include "common/FileUtils.h"
#include "common/MmlTokens.h"
#include "common/SourceText.h"
#include "common/TextCodec.h"
#include "compiler/CompilerU.h"
#include "compiler/SourceCheckU.h"
#include "import/smf2mmlU.h"

using emscripten::val;

namespace {

// Embedded into the module's file system by the link step.
constexpr const char* kChordIni = "/data/chord.ini";
constexpr const char* kControlsIni = "/data/controls.ini";

/// UTF-16 offsets of the byte offsets of a UTF-8 text.
class TUtf16Offsets {
 public:
  explicit TUtf16Offsets(std::string_view utf8) : at_(utf8.size() + 1) {
    uint32_t units = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
      at_[i] = units;
      const auto byte = static_cast<unsigned char>(utf8[i]);
      if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;  // a lead byte starts a character
    }
    at_[utf8.size()] = units;
  }
  [[nodiscard]] size_t operator()(size_t offset) const {
    if (offset == kNoPosition) return offset;
    return at_[offset < at_.size() ? offset : at_.size() - 1];
  }

 private:
  std::vector<uint32_t> at_;
};

val Bytes(const void* data, size_t size) {
  // A copy: a view into the module's memory would move when the memory grows.
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(size, static_cast<const uint8_t*>(data)));
}

val Place(int row, int column, const std::string& message) {
  val place = val::object();
  place.set("row", row);
  place.set("column", column);
  place.set("message", message);
  return place;
}

/// A compiled song with the map from its notes to the source, for following the music and the
/// piano roll. The page deletes it when it is done with it.
class TWebSong {
 public:
  TWebSong(val result, TSourceMap map) : result_(std::move(result)), map_(std::move(map)) {}

  /// What Compile gives for the same text.
  [[nodiscard]] val Result() const { return result_; }
  [[nodiscard]] double EndTick() const { return static_cast<double>(map_.EndTick); }
  [[nodiscard]] int TimeBase() const { return map_.TimeBase; }
  [[nodiscard]] double MillisecondsAt(double tick) const { return map_.MillisecondsAt(static_cast<int64_t>(tick)); }

  /// Ticks at the start of the note or rest command before `position`; -1 for none.
  [[nodiscard]] double TickAt(double position) const {
    return static_cast<double>(map_.TickAtPosition(static_cast<size_t>(position)).value_or(-1));
  }
  [[nodiscard]] int TrackAt(double position) const { return map_.TrackAtPosition(static_cast<size_t>(position)).value_or(-1); }

  /// {from, to} of the command sounding on `track` at `tick`, or null.
  [[nodiscard]] val SpanAt(int track, double tick) const {
    const TNoteSpan* span = map_.SpanAt(track, static_cast<int64_t>(tick));
    if (span == nullptr) return val::null();
    val range = val::object();
    range.set("from", static_cast<double>(span->Start));
    range.set("to", static_cast<double>(span->End));
    return range;
  }

  /// Every note as seven numbers: start, end, channel, key, velocity, track, source offset (-1: none).
  [[nodiscard]] val Notes() const {
    std::vector<double> flat;
    flat.reserve(map_.Notes.size() * 7);
    for (const TMappedNote& note : map_.Notes) {
      flat.insert(flat.end(), {static_cast<double>(note.Start), static_cast<double>(note.End),
                               static_cast<double>(note.Channel), static_cast<double>(note.Key),
                               static_cast<double>(note.Velocity), static_cast<double>(note.Track),
                               note.Position == kNoPosition ? -1.0 : static_cast<double>(note.Position)});
    }
    return val::global("Float64Array").new_(emscripten::typed_memory_view(flat.size(), flat.data()));
  }

 private:
  val result_;
  TSourceMap map_;
};

/// Compiles `text` as `pelorund-cli compile` compiles a UTF-8 source: { ok, smf, log, error }.
/// With `map`, fills it (offsets of `text`) after a successful compile.
val Compile(const std::string& text, TSourceMap* map) {
  val out = val::object();
  out.set("ok", false);
  out.set("smf", val::global("Uint8Array").new_(0));
  out.set("log", val::array());
  out.set("error", val::null());

  pelorund::TSourceText source;
  if (!source.Convert(text)) {
    out.set("error", Place(source.BadPlace.Row, source.BadPlace.Column, ""));
    out.set("unencodable", true);
    return out;
  }
  TCompiler compiler(kChordIni);
  compiler.SourceMap = map;
  compiler.SetSource(source.Cp932());
  TFuncResult result;
  compiler.Run(result);

  val log = val::array();
  for (const std::string& line : compiler.Log) log.call<void>("push", pelorund::Cp932ToUtf8(line));
  out.set("log", log);
  out.set("ok", result.Ok);
  if (!result.Ok) {
    out.set("error", Place(result.Row, result.Column, pelorund::Cp932ToUtf8(result.Message)));
    return out;
  }
  out.set("smf", Bytes(compiler.SmfImage.data(), compiler.SmfImage.size()));
  if (map != nullptr) {
    map->MapPositions([&](size_t offset) { return source.Utf8Offset(offset); });
    map->TrimSpanEnds(text);
    map->MapPositions(TUtf16Offsets(text));
  }
  return out;
}

val CompileText(const std::string& text) { return Compile(text, nullptr); }

/// Compile with the song's source map, for playing: the page deletes the song when done with it.
TWebSong CompileSong(const std::string& text) {
  TSourceMap map;
  val result = Compile(text, &map);
  if (!result["ok"].as<bool>()) map = TSourceMap{};
  return TWebSong(std::move(result), std::move(map));
}

val Mark(const TCheckMark& mark, const TUtf16Offsets& utf16) {
  val out = val::object();
  out.set("from", static_cast<double>(utf16(mark.Start)));
  out.set("to", static_cast<double>(utf16(mark.End)));
  out.set("message", pelorund::Cp932ToUtf8(mark.Message));
  return out;
}

/// The check as you type: { state: "ok"|"error"|"unencodable", error, warnings, length, ms }.
val Check(const std::string& text) {
  static const std::string chordIni = pelorund::ReadFileBytes(kChordIni).value_or("");
  const TCheckOutcome outcome = CheckSource(text, chordIni);
  const TUtf16Offsets utf16(text);
  val out = val::object();
  out.set("state", outcome.State == TCheckState::Ok ? "ok" : outcome.State == TCheckState::Error ? "error" : "unencodable");
  out.set("error", outcome.State == TCheckState::Ok ? val::null() : Mark(outcome.Error, utf16));
  if (outcome.State == TCheckState::Unencodable) {
    out["error"].set("row", outcome.Place.Row);
    out["error"].set("column", outcome.Place.Column);
  }
  val warnings = val::array();
  for (const TCheckMark& warning : outcome.Warnings) warnings.call<void>("push", Mark(warning, utf16));
  out.set("warnings", warnings);
  out.set("length", val::null());
  if (outcome.Song) {
    const TSongLength length = SongLength(*outcome.Song);
    val l = val::object();
    l.set("bars", static_cast<double>(length.Bars));
    l.set("beats", static_cast<double>(length.Beats));
    l.set("seconds", static_cast<double>(length.Seconds));
    out.set("length", l);
  }
  out.set("ms", outcome.CheckMs);
  return out;
}

/// The colouring tokens of one line: { tokens: Int32Array of (from, length, kind) in UTF-16 units,
/// inBrace }. A character code page 932 cannot hold is read as "?", as a character of its own.
val Tokenize(const std::string& line, bool inBrace) {
  std::string cp932;
  std::vector<int> utf16At;  // per character of the line
  int units = 0;
  for (size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::optional<std::string> bytes = pelorund::Utf8ToCp932(std::string_view(line).substr(i, length));
    cp932 += bytes ? *bytes : "?";
    utf16At.push_back(units);
    units += length == 4 ? 2 : 1;
    i += length;
  }
  utf16At.push_back(units);

  std::vector<pelorund::TToken> tokens;
  const bool endsInBrace = pelorund::TokenizeLine(cp932, inBrace, tokens);
  std::vector<int32_t> flat;
  const auto at = [&](int character) { return utf16At[static_cast<size_t>(std::clamp<int>(character, 0, static_cast<int>(utf16At.size()) - 1))]; };
  for (const pelorund::TToken& token : tokens) {
    flat.insert(flat.end(), {at(token.start), at(token.start + token.length) - at(token.start), static_cast<int32_t>(token.kind)});
  }
  val out = val::object();
  out.set("tokens", val::global("Int32Array").new_(emscripten::typed_memory_view(flat.size(), flat.data())));
  out.set("inBrace", endsInBrace);
  return out;
}

/// SMF bytes as MML text, as `pelorund-cli import` writes it: { ok, text, problems, message }.
val ImportSmf(const std::string& bytes, bool bend, bool mixVolume, bool directVelocity, bool reverseOctave) {
  val out = val::object();
  out.set("ok", false);
  out.set("text", "");
  out.set("problems", val::array());
  out.set("message", "");
  smf2mmlU::TSmf2Mml converter(kControlsIni);
  converter.WriteBend = bend;
  converter.MixVolume = mixVolume;
  converter.DirectVelocity = directVelocity;
  converter.ReverseOctave = reverseOctave;
  try {
    converter.ImportBytes(bytes);
    out.set("text", pelorund::Cp932ToUtf8(smf2mmlU::MakeMml(converter)));
  } catch (const smf2mmlU::ESmf2Mml& error) {
    out.set("message", std::string(error.what()));
    return out;
  }
  val problems = val::array();
  for (const std::string& problem : converter.Problems) problems.call<void>("push", problem);
  out.set("problems", problems);
  out.set("ok", true);
  return out;
}

const char* EncodingName(pelorund::TTextEncoding encoding) {
  switch (encoding) {
    case pelorund::TTextEncoding::Utf8: return "utf8";
    case pelorund::TTextEncoding::Utf8Bom: return "utf8bom";
    case pelorund::TTextEncoding::Cp932: break;
  }
  return "cp932";
}

/// A document file's bytes as text: { text, encoding: "cp932"|"utf8"|"utf8bom" }.
val DecodeDocument(const std::string& bytes) {
  const pelorund::TTextEncoding encoding = pelorund::DetectEncoding(bytes);
  val out = val::object();
  out.set("text", pelorund::DocumentToUtf8(bytes, encoding));
  out.set("encoding", std::string(EncodingName(encoding)));
  return out;
}

/// Text as a document file's bytes: { ok, bytes } or { ok: false, row, column } of a character
/// code page 932 cannot hold.
val EncodeDocument(const std::string& text, const std::string& encodingName) {
  const pelorund::TTextEncoding encoding = encodingName == "utf8"      ? pelorund::TTextEncoding::Utf8
                                           : encodingName == "utf8bom" ? pelorund::TTextEncoding::Utf8Bom
                                                                       : pelorund::TTextEncoding::Cp932;
  pelorund::TTextPlace bad;
  const std::optional<std::string> bytes = pelorund::Utf8ToDocument(text, encoding, &bad);
  val out = val::object();
  out.set("ok", bytes.has_value());
  if (bytes) {
    out.set("bytes", Bytes(bytes->data(), bytes->size()));
  } else {
    out.set("row", bad.Row);
    out.set("column", bad.Column);
  }
  return out;
}

std::string Version() { return PELORUND_VERSION; }

}  // namespace

EMSCRIPTEN_BINDINGS(pelorund) {
  emscripten::class_<TWebSong>("Song")
      .function("result", &TWebSong::Result)
      .function("endTick", &TWebSong::EndTick)
      .function("timeBase", &TWebSong::TimeBase)
      .function("millisecondsAt", &TWebSong::MillisecondsAt)
      .function("tickAt", &TWebSong::TickAt)
      .function("trackAt", &TWebSong::TrackAt)
      .function("spanAt", &TWebSong::SpanAt)
      .function("notes", &TWebSong::Notes);
  emscripten::function("compile", &CompileText);
  emscripten::function("compileSong", &CompileSong);
  emscripten::function("check", &Check);
  emscripten::function("tokenize", &Tokenize);
  emscripten::function("importSmf", &ImportSmf);
  emscripten::function("decodeDocument", &DecodeDocument);
  emscripten::function("encodeDocument", &EncodeDocument);
  emscripten::function("version", &Version);
}
