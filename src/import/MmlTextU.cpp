// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The second stage of the import: the MML text of the sixteen channel lists.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/Cp932.h"
#include "common/DocumentEncoding.h"
#include "common/Format.h"
#include "common/Pages.h"
#include "common/TextCodec.h"
#include "import/Smf2MmlTexts.h"
#include "import/smf2mmlU.h"

namespace smf2mmlU {

namespace {

using texts::kCrLf;

constexpr int64_t kWholeNote = 192;  // ticks at 48 per quarter note
constexpr int kDrumChannel = 9;

struct TLengthName {
  int64_t Ticks;
  const char* Text;
};

constexpr TLengthName kLengthNames[] = {
    {0, "0"},     {3, "64"},      {6, "32"},    {9, "32."},    {12, "16"},   {18, "16."},   {24, "8"},
    {36, "8."},   {48, "4"},      {60, "4^16"}, {72, "4."},    {84, "2_16"}, {96, "2"},     {108, "2^16"},
    {120, "2^8"}, {132, "2._16"}, {144, "2."},  {156, "1_8."}, {168, "2.."}, {180, "1_16"}, {192, "1"},
};

// A text of at most eight bytes, kept in eight: copied whole, it costs one move.
struct TShortText {
  char Bytes[8] = {};
  uint8_t Size = 0;

  constexpr TShortText() = default;
  // Built only in the constant tables below, where a longer text stops the build.
  constexpr explicit TShortText(std::string_view text) : Size(static_cast<uint8_t>(text.size())) {
    if (text.size() > sizeof Bytes) throw std::length_error("a short text holds at most eight bytes");
    for (size_t i = 0; i < text.size(); ++i) Bytes[i] = text[i];
  }
};

// `prefix` (one byte at most) and the decimal digits of `value`, 0 to 999.
constexpr TShortText Decimal(std::string_view prefix, int64_t value) {
  char text[4] = {};
  size_t size = prefix.copy(text, 1);
  for (int64_t unit = value >= 100 ? 100 : value >= 10 ? 10 : 1; unit > 0; unit /= 10)
    text[size++] = static_cast<char>('0' + value / unit % 10);
  return TShortText(std::string_view(text, size));
}

// A length as raw ticks: "*" and the ticks.
constexpr TShortText RawTicks(int64_t ticks) { return Decimal("*", ticks); }

// The numbers an import writes most: velocities and their changes.
constexpr auto kSmallNumbers = [] {
  std::array<TShortText, 256> numbers{};
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = Decimal("", static_cast<int64_t>(i));
  return numbers;
}();

// The text of each length up to a whole note, indexed by ticks: its name, or raw ticks where it
// has none. A gate is no note length: there the shortest names are written as raw ticks too.
constexpr auto LengthTexts(bool gate) {
  std::array<TShortText, kWholeNote + 1> texts{};
  for (int64_t ticks = 0; ticks <= kWholeNote; ++ticks) texts[static_cast<size_t>(ticks)] = RawTicks(ticks);
  for (const TLengthName& name : kLengthNames) {
    if (gate && (name.Ticks == 3 || name.Ticks == 6 || name.Ticks == 9)) continue;
    texts[static_cast<size_t>(name.Ticks)] = TShortText(name.Text);
  }
  return texts;
}

constexpr auto kStepTexts = LengthTexts(false);
constexpr auto kGateTexts = LengthTexts(true);

constexpr auto kShortNoteNames = [] {
  std::array<TShortText, std::size(texts::kNoteNames)> names{};
  for (size_t i = 0; i < names.size(); ++i) names[i] = TShortText(texts::kNoteNames[i]);
  return names;
}();

constexpr TShortText kShortCrLf(kCrLf);
constexpr TShortText kWholeNoteTie("1^");

// Puts a text together in a small buffer and appends it to `out` a buffer at a time: an import
// writes a few bytes per event, and the string would check its room and size at every byte.
// Flush before `out` is read.
class TTextWriter {
 public:
  explicit TTextWriter(std::string& out) : out_(out) {}
  TTextWriter(const TTextWriter&) = delete;
  TTextWriter& operator=(const TTextWriter&) = delete;

  void Put(char c) {
    Room(1);
    *at_++ = c;
  }
  void Put(std::string_view text) {
    if (text.size() > Left()) return PutAfterFlush(text);
    // A few bytes at a time: a loop costs less than a call of memcpy.
    for (const char c : text) *at_++ = c;
  }
  void Put(const TShortText& text) {
    Room(sizeof text.Bytes);
    std::memcpy(at_, text.Bytes, sizeof text.Bytes);
    at_ += text.Size;
  }
  void PutNumber(int64_t value) {
    if (value >= 0 && value < std::ssize(kSmallNumbers))
      return Put(kSmallNumbers[static_cast<size_t>(value)]);
    Room(kLongestNumber);
    at_ = std::to_chars(at_, at_ + kLongestNumber, value).ptr;
  }
  /// What the text holds, with what waits here.
  [[nodiscard]] size_t Size() const { return out_.size() + static_cast<size_t>(at_ - bytes_); }
  void Flush() {
    if (out_.size() + kSize > prepared_) prepared_ = pelorund::PrefaultNext(out_);
    out_.append(bytes_, static_cast<size_t>(at_ - bytes_));
    at_ = bytes_;
  }

 private:
  static constexpr size_t kSize = 512;
  static constexpr size_t kLongestNumber = 20;  // "-9223372036854775808"

  [[nodiscard]] size_t Left() const { return static_cast<size_t>(bytes_ + kSize - at_); }
  void Room(size_t count) {
    if (Left() < count) Flush();
  }
  void PutAfterFlush(std::string_view text);

  std::string& out_;
  size_t prepared_ = 0;  // out_ is mapped up to here
  char bytes_[kSize];
  char* at_ = bytes_;
};

void TTextWriter::PutAfterFlush(std::string_view text) {
  Flush();
  if (text.size() > kSize) {
    out_ += text;
    return;
  }
  Put(text);  // it has room now
}

// The text of `write`, given a writer of its own.
template <class Write>
std::string TextOf(Write write) {
  std::string text;
  TTextWriter out(text);
  write(out);
  out.Flush();
  return text;
}

void AppendLongLength(TTextWriter& out, int64_t ticks, bool gate);

void AppendLength(TTextWriter& out, int64_t ticks, bool gate) {
  if (ticks < 0 || ticks > kWholeNote) return AppendLongLength(out, ticks, gate);
  out.Put((gate ? kGateTexts : kStepTexts)[static_cast<size_t>(ticks)]);
}

// Whole notes tied before the rest of the length; raw ticks below 0. Kept apart, so that
// AppendLength, run at every note, stays a look-up in a table without this loop's setup.
void AppendLongLength(TTextWriter& out, int64_t ticks, bool gate) {
  if (ticks < 0) {
    out.Put('*');
    out.PutNumber(ticks);
    return;
  }
  for (; ticks > kWholeNote; ticks -= kWholeNote) out.Put(kWholeNoteTie);
  AppendLength(out, ticks, gate);
}

void AppendRest(TTextWriter& out, int64_t ticks) {
  if (ticks < 1) return;
  out.Put('r');
  AppendLength(out, ticks, false);
}

/// "+n" or "-n" after `letter` for a change from `before` to `after`; nothing when equal.
void AppendRelative(TTextWriter& out, char letter, int before, int after) {
  if (before == after) return;
  out.Put(letter);
  out.Put(after > before ? '+' : '-');
  out.PutNumber(std::abs(int64_t{after} - before));
}

std::string RelativeText(char letter, int before, int after) {
  return TextOf([&](TTextWriter& out) { AppendRelative(out, letter, before, after); });
}

/// The velocity command of a note ("u+n" / "u-n" and CR LF), nothing with DirectVelocity.
void AppendVelocityCommand(TTextWriter& out, TMmlTextState& state, int velocity) {
  const int before = state.CurVelocity;
  state.CurVelocity = velocity;
  if (state.DirectVelocity || before == velocity) return;
  AppendRelative(out, 'u', before, velocity);
  out.Put(kShortCrLf);
}

/// A note-on's text: its velocity and octave changes, its name, length and gate.
void AppendNoteOn(TTextWriter& out, const TMmlEvent& note, TMmlTextState& state) {
  state.LastNoteGap = note.Gap;
  const int key = note.Data1;
  const int velocity = note.Data2;
  const int32_t duration = note.Value;
  const int octave = key / 12;
  const bool drums = state.CurTrack == kDrumChannel;

  if (!state.DirectVelocity && !drums) AppendVelocityCommand(out, state, velocity);
  if (octave != state.CurOctave) {
    const bool up = octave > state.CurOctave;
    for (int step = std::abs(octave - state.CurOctave); step > 0; --step)
      out.Put(up != state.ReverseOctave ? '>' : '<');
    state.CurOctave = octave;
  }
  out.Put(kShortNoteNames[static_cast<size_t>(key % 12)]);
  AppendLength(out, note.Gap, false);
  const bool gate = !drums && duration + state.GateDiff != note.Gap;
  if (gate || state.DirectVelocity || drums) {
    out.Put(',');
    AppendLength(out, duration, true);
  }
  if (state.DirectVelocity || drums) {
    out.Put(',');
    out.PutNumber(velocity);
  }
}

/// A meta event's text in code page 932: valid UTF-8 holding more than ASCII is converted, a
/// character code page 932 cannot hold becoming "?" (and `whole` false); other bytes are taken for
/// code page 932 as they stand.
std::string MetaTextCp932(std::string_view bytes, bool& whole) {
  whole = true;
  if (pelorund::IsAscii(bytes) || !pelorund::IsValidUtf8(bytes)) return std::string(bytes);
  if (std::optional<std::string> converted = pelorund::Utf8ToCp932(bytes)) return *converted;
  whole = false;
  std::string out;
  for (size_t u = 0; u < bytes.size();) {
    const size_t length = std::min(pelorund::Utf8Length(static_cast<uint8_t>(bytes[u])), bytes.size() - u);
    out += pelorund::Utf8ToCp932(bytes.substr(u, length)).value_or("?");
    u += length;
  }
  return out;
}

/// The text of a meta event as it can stand between the quotes of its command. Bytes are kept;
/// only what would end the text, the quote or the comment around it early is mended: NUL bytes
/// (padding in many files; the scanner reads NUL as the end of the source) are left out, a lead
/// byte at the end would swallow the closing quote (a blank follows it), a quote outside a comment
/// would end the text (written as an apostrophe), and a brace inside a comment would open or close
/// the comment (written as a parenthesis).
std::string QuotedText(std::string_view original, bool inComment) {
  std::string text(original);
  std::erase(text, '\0');
  std::string out;
  out.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (pelorund::IsLeadByte(static_cast<uint8_t>(c))) {
      out += c;
      if (i + 1 < text.size()) {
        out += text[++i];
      } else {
        out += ' ';
      }
    } else if (!inComment && c == '"') {
      out += '\'';
    } else if (inComment && c == '{') {
      out += '(';
    } else if (inComment && c == '}') {
      out += ')';
    } else {
      out += c;
    }
  }
  return out;
}

/// The rest that follows a piece written on a line of its own: CR LF and the rest, or nothing.
std::string RestLine(int64_t gap) {
  if (gap <= 0) return {};
  return std::string(kCrLf) + RestText(gap);
}

}  // namespace

std::string StepLength(int64_t ticks) {
  return TextOf([&](TTextWriter& out) { AppendLength(out, ticks, false); });
}

std::string GateLength(int64_t ticks) {
  return TextOf([&](TTextWriter& out) { AppendLength(out, ticks, true); });
}

std::string RestText(int64_t ticks) {
  return TextOf([&](TTextWriter& out) { AppendRest(out, ticks); });
}

namespace {

// `text` with the rest of `gap` ticks after it.
std::string WithRest(std::string text, int64_t gap) { return text + RestText(gap); }

}  // namespace

// --- generation state ---

TMmlTextState::TMmlTextState(const TSmf2Mml& converter)
    : MixVolume(converter.MixVolume),
      DirectVelocity(converter.DirectVelocity),
      ReverseOctave(converter.ReverseOctave),
      ControlNames(converter.ControlNames) {}

void TMmlTextState::Reset(int track) {
  CurTrack = track;
  CurOctave = 5;
  CurVelocity = 127;
  CurVolume = 127;
  CurExpression = 100;
  CurPan = 64;
  CurBend = 0;
  LastNoteGap = 1;
  GateDiff = 0;
}

std::string TMmlTextState::VelocityCommand(int velocity) {
  return TextOf([&](TTextWriter& out) { AppendVelocityCommand(out, *this, velocity); });
}

std::string TMmlTextState::VolumeCommand(int volume) {
  const int before = MixVolume ? CombinedVolume() : CurVolume;
  CurVolume = volume;
  return RelativeText('v', before, MixVolume ? CombinedVolume() : CurVolume);
}

std::string TMmlTextState::ExpressionCommand(int expression) {
  const int before = MixVolume ? CombinedVolume() : CurExpression;
  CurExpression = expression;
  return MixVolume ? RelativeText('v', before, CombinedVolume()) : RelativeText('x', before, CurExpression);
}

std::string TMmlTextState::PanCommand(int pan) {
  const int before = CurPan;
  CurPan = pan;
  return RelativeText('p', before, pan);
}

std::string TMmlTextState::BendCommand(int bend) {
  const int before = CurBend;
  CurBend = bend;
  if (before == bend) return {};
  return RelativeText('y', before, bend).append(kCrLf);
}

// --- ToMml ---

namespace {

/// A controller without a command of its own: its number and value, and its name in a comment.
std::string ControlChangeText(const TMmlEvent& event, const TMmlTextState& state) {
  const uint8_t controller = event.Data1;
  // Bank select and the low bytes of controllers 0 to 19 are not written.
  if (controller == 0 || (controller >= 32 && controller <= 51)) return RestText(event.Gap);
  std::string text = pelorund::Format(texts::kControlChangeFormat, controller, event.Data2);
  text += state.ControlNames.ReadString(texts::kControlNamesSection, std::to_string(controller));
  return text + RestLine(event.Gap);
}

std::string MetaText(std::string_view bytes, uint8_t metaType) {
  if (bytes.empty() || metaType < 1 || metaType > 7) return {};
  const texts::TMetaQuote& quote = texts::kMetaQuotes[metaType - 1];
  bool whole = true;
  const std::string cp932 = MetaTextCp932(bytes, whole);
  // A text that lost characters on the way is kept for the reader in a comment; the song does
  // not carry it as if it were the file's.
  const bool braced = quote.Open.front() == '{';
  const std::string quoted = QuotedText(cp932, braced || !whole);
  std::string text;
  if (!quoted.empty()) {
    if (!braced && !whole) text += '{';
    text.append(quote.Open).append(quoted).append(quote.Close);
    if (!braced && !whole) text += '}';
  }
  return text;
}

std::string ExclusiveText(std::string_view data) {
  std::string text(texts::kExclusiveOpen);
  // The closing F7 of the file is written by the fixed end; any other last byte is data.
  if (!data.empty() && static_cast<uint8_t>(data.back()) == 0xF7) data.remove_suffix(1);
  for (const char byte : data)
    text += pelorund::Format(texts::kExclusiveByteFormat, static_cast<uint8_t>(byte));
  text += texts::kExclusiveClose;
  return text;
}

}  // namespace

std::string ToMml(const TMmlTrack& track, const TMmlEvent& event, TMmlTextState& state) {
  const int32_t gap = event.Gap;
  switch (event.Kind) {
    case TMmlKind::Dummy:
    case TMmlKind::NoteOff:
    case TMmlKind::KeyPressure:
    case TMmlKind::ChannelPressure:
      return RestText(gap);
    case TMmlKind::NoteOn:
      return TextOf([&](TTextWriter& out) { AppendNoteOn(out, event, state); });
    case TMmlKind::ControlChange:
      return ControlChangeText(event, state);
    case TMmlKind::CCMod:
      return WithRest("m" + std::to_string(event.Data2), gap);
    case TMmlKind::CCVol:
      return WithRest(state.VolumeCommand(event.Data2), gap);
    case TMmlKind::CCPan:
      return WithRest(state.PanCommand(event.Data2), gap);
    case TMmlKind::CCExp:
      return WithRest(state.ExpressionCommand(event.Data2), gap);
    case TMmlKind::ProgramChange:
      return WithRest("@" + std::to_string(event.Data1 + 1), gap);
    case TMmlKind::PitchBend:
      return WithRest(state.BendCommand(event.Data2 * 128 + event.Data1 - 8192), gap);
    case TMmlKind::Tempo:
      return WithRest("t" + std::to_string(event.Value), gap);
    case TMmlKind::Meta:
      return WithRest(MetaText(track.Bytes(event), event.Data1), gap);
    case TMmlKind::Exclucive:
      return ExclusiveText(track.Bytes(event)) + RestLine(gap);
  }
  return {};
}

// --- MakeMml ---

namespace {

std::string Ruler(char c) { return "'" + std::string(78, c) + std::string(kCrLf); }

std::string Line(std::string_view text) { return std::string(text) + std::string(kCrLf); }

/// The most frequent step-minus-duration of the block's notes within 0..192, the smallest on a tie.
int64_t ComputeGateDiff(const TMmlTrack& track) {
  std::array<int, kWholeNote + 1> counts{};
  for (const TMmlEvent& event : track.Events) {
    if (event.Kind != TMmlKind::NoteOn) continue;
    const int64_t diff = event.Gap - event.Value;
    if (diff >= 0 && diff <= kWholeNote) ++counts[static_cast<size_t>(diff)];
  }
  int64_t best = 0;
  for (size_t diff = 1; diff < counts.size(); ++diff)
    if (counts[diff] > counts[static_cast<size_t>(best)]) best = static_cast<int64_t>(diff);
  return best;
}

}  // namespace

std::string MakeMml(const TSmf2Mml& converter) {
  if (converter.Exact) return MakeExactMml(converter);
  TMmlTextState state(converter);
  std::string mml;
  // A piece takes about seven bytes an event: one reservation spares most regrowth.
  mml.reserve(std::min(converter.EventsRead * 8 + 4096, converter.MaxTextSize));
  mml += Ruler('=');
  const size_t titleLine = mml.size();
  mml += Line("' ");
  mml += Ruler('=');
  mml += Line(texts::kHeaderTrack);
  mml += Line(texts::kHeaderSystemOn);
  mml += Line(texts::kHeaderSync);
  if (converter.ReverseOctave) mml += Line(texts::kHeaderOctaveReverse);
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 4; ++j) {
      mml += texts::kMuteMacroName;
      mml += pelorund::Format("%02d", 4 * k + j + 1);
      mml += texts::kMuteMacroBody;
    }
    mml += kCrLf;
  }
  mml += kCrLf;

  for (int i = 0; i < static_cast<int>(converter.Tracks.size()); ++i) {
    const TMmlTrack& track = converter.Tracks[static_cast<size_t>(i)];
    state.Reset(i);
    mml += kCrLf;
    mml += Ruler('-');
    mml += Line("' ");
    mml += Ruler('-');
    mml += Line(std::string(texts::kBlockTrack) + std::to_string(i + 1) + std::string(texts::kBlockMute) +
                pelorund::Format("%02d", i + 1));
    if (i != kDrumChannel) state.GateDiff = ComputeGateDiff(track);
    mml += Line(std::string(texts::kBlockDefaults) + std::to_string(state.GateDiff));

    TTextWriter out(mml);
    for (const TMmlEvent& event : track.Events) {
      switch (event.Kind) {
        // What a file is mostly made of is written straight into the text.
        case TMmlKind::NoteOn:
          AppendNoteOn(out, event, state);
          // The next note sounds at the same tick: a chord on one line.
          if (state.LastNoteGap == 0) {
            out.Put(' ');
          } else {
            out.Put(kShortCrLf);
          }
          break;
        case TMmlKind::NoteOff:
        case TMmlKind::Dummy:
        case TMmlKind::KeyPressure:
        case TMmlKind::ChannelPressure:
          if (event.Gap >= 1) {  // their text is the rest up to the next event
            AppendRest(out, event.Gap);
            out.Put(kShortCrLf);
          }
          break;
        default: {
          const std::string piece = ToMml(track, event, state);
          out.Put(piece);
          if (!piece.empty() && piece != kCrLf) out.Put(kShortCrLf);
        }
      }
      if (out.Size() > converter.MaxTextSize)
        throw ESmf2Mml(pelorund::Format(texts::kMsgTextTooLong, converter.MaxTextSize));
    }
    out.Flush();
  }
  // Text that is code page 932 but happens to be valid UTF-8 would be read as UTF-8: a mark in
  // the title line that no UTF-8 text holds keeps the file's encoding unmistakable.
  if (!pelorund::IsAscii(mml) && pelorund::IsValidUtf8(mml))
    mml.insert(titleLine + 2, texts::kCp932Mark);
  return mml;
}

}  // namespace smf2mmlU
