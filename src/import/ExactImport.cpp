// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exact import: every event of a file, at the file's own time base, written as MML whose
// compiled file holds the same events.
//
// The compiler sorts its events stably by tick and merges a key struck again while it sounds, so
// the text is laid out for that: a conductor block (tempo, meta events, system exclusive) first;
// then per channel a control line (controllers, programs, bends, pressure), voices of notes that
// never overlap within a voice, and last the note messages that are no plain note (a key struck
// while it sounds, a release velocity, a note never ended) as %MIDI events, which the writer keeps
// as they stand. Events of one tick thus come out in the file's order within each of these lines.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/DocumentEncoding.h"
#include "common/Format.h"
#include "import/Smf2MmlTexts.h"
#include "import/smf2mmlU.h"
#include "smf/SmfBytes.h"

namespace smf2mmlU {

namespace {

using texts::kCrLf;

constexpr int64_t kMaxTick = 0x0FFFFFFF;  // the latest tick a compiled file holds
constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTimeSignature = 0x58;

std::span<const uint8_t> AsBytes(std::string_view bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

bool IsNoteOff(const TExactEvent& e) {
  return (e.Status & 0xF0) == 0x80 || ((e.Status & 0xF0) == 0x90 && e.Data2 == 0);
}

bool IsNoteOn(const TExactEvent& e) { return (e.Status & 0xF0) == 0x90 && e.Data2 > 0; }

}  // namespace

// --- reading ---

void TSmf2Mml::ImportExact(std::string_view bytes) {
  TExactSong& song = ExactSong;
  if (bytes.size() < 4 || bytes.substr(0, 4) != "MThd") throw ESmf2Mml(texts::kMsgNotSmf);
  if (bytes.size() < 14) throw ESmf2Mml(texts::kMsgShortHeader);
  const int trackCount = static_cast<int>(pelorund::BigEndianAt(AsBytes(bytes), 10, 2));
  const uint16_t division = static_cast<uint16_t>(pelorund::BigEndianAt(AsBytes(bytes), 12, 2));
  TimeBase = division;
  if (division == 0) throw ESmf2Mml(pelorund::DivisionDefect(division));
  if ((division & 0x8000) == 0) {
    song.TimeBase = division;
  } else {
    // Frames per second (negated in the high byte) times ticks per frame: a quarter note of one
    // second (1.001 s for the 29.97 rate of drop frames) holds that many ticks.
    const int frames = 256 - (division >> 8);
    const int ticksPerFrame = division & 0xFF;
    if ((frames != 24 && frames != 25 && frames != 29 && frames != 30) || ticksPerFrame == 0)
      throw ESmf2Mml(pelorund::Format(texts::kMsgBadSmpte, division));
    song.TimeBase = (frames == 29 ? 30 : frames) * ticksPerFrame;
    song.SmpteMicroseconds = frames == 29 ? 1001000 : 1000000;
  }

  size_t pos = 14;
  int chunksRead = 0;
  while (chunksRead < trackCount) {
    if (bytes.size() - pos < 8) {
      if (pos == bytes.size()) {
        AddProblem(pelorund::Format(texts::kProblemMissingChunks, trackCount, chunksRead));
      } else {
        AddProblem(pelorund::Format(texts::kProblemTruncated, chunksRead + 1, bytes.size()));
      }
      break;
    }
    const std::string_view tag = bytes.substr(pos, 4);
    const size_t start = pos + 8;
    const size_t end = start + pelorund::BigEndianAt(AsBytes(bytes), pos + 4, 4);
    if (tag != "MTrk") {
      AddProblem(pelorund::Format(texts::kProblemOtherChunk, "?"));
      pos = std::min(end, bytes.size());
      continue;
    }
    ++chunksRead;
    pelorund::TByteReader in(bytes, start);
    if (!ReadExactChunk(in, end, chunksRead) || end > bytes.size()) {
      AddProblem(pelorund::Format(texts::kProblemTruncated, chunksRead, bytes.size()));
      break;
    }
    pos = end;
  }
  // One time order; at equal ticks the chunks follow each other, as they were read.
  std::stable_sort(song.Events.begin(), song.Events.end(),
                   [](const TExactEvent& a, const TExactEvent& b) { return a.Tick < b.Tick; });
  EndTime = song.EndTick;
}

bool TSmf2Mml::ReadExactChunk(pelorund::TByteReader& in, size_t end, int chunkNumber) {
  TExactSong& song = ExactSong;
  // MaxTime counts 48 ticks per quarter note; the compiler holds kMaxTick ticks at any time base.
  const int64_t maxTick =
      std::min(kMaxTick, std::clamp<int64_t>(MaxTime, 0, kMaxTick) * song.TimeBase / 48);
  int64_t time = 0;
  uint8_t running = 0;
  while (in.Position() < end) {
    uint32_t delta = 0;
    if (!in.ReadVarLen(delta)) return false;
    time += delta;
    if (time > maxTick) {
      AddProblem(pelorund::Format(texts::kProblemTooLong, chunkNumber, static_cast<long long>(MaxTime)));
      return true;
    }
    song.EndTick = std::max(song.EndTick, time);

    uint8_t status = 0;
    if (!in.ReadByte(status)) return false;
    if (status < 0x80) {
      in.StepBack();
      status = running;
      if (status < 0x80) continue;  // a data byte before any channel status
    } else if (status < 0xF0) {
      running = status;
    }

    TExactEvent event;
    event.Tick = time;
    event.Status = status;
    if (status < 0xF0) {
      const uint8_t kind = status & 0xF0;
      if (!in.ReadByte(event.Data1)) return false;
      if (kind != 0xC0 && kind != 0xD0 && !in.ReadByte(event.Data2)) return false;
      if (((event.Data1 | event.Data2) & 0x80) != 0) {
        // No message holds such a byte: a damaged file, whose text must still compile.
        AddProblem(pelorund::Format(texts::kProblemBadDataByte, status, static_cast<long long>(time), chunkNumber));
        continue;
      }
    } else if (status == 0xF0 || status == 0xF7 || status == kMeta) {
      if (status == kMeta && !in.ReadByte(event.Data1)) return false;
      uint32_t length = 0;
      std::string_view data;
      if (!in.ReadVarLen(length) || !in.ReadSlice(length, data)) return false;
      if (status == kMeta && event.Data1 == kMetaEndOfTrack) continue;  // the compiler writes its own
      if (status == kMeta && event.Data1 > 0x7F) {
        AddProblem(pelorund::Format(texts::kProblemBadMetaType, event.Data1, static_cast<long long>(time),
                                    chunkNumber));
        continue;
      }
      if (status == kMeta && event.Data1 == kMetaTempo && song.SmpteMicroseconds != 0) {
        AddProblem(pelorund::Format(texts::kProblemSmpteTempo, static_cast<long long>(time), chunkNumber));
        continue;
      }
      event.Offset = static_cast<uint32_t>(song.Payload.size());
      event.Length = length;
      song.Payload.append(data);
    } else {
      // System common and real-time statuses have no place in a file; their length is known.
      const int skip = status == 0xF2 ? 2 : status == 0xF1 || status == 0xF3 ? 1 : 0;
      if (!in.Skip(static_cast<uint64_t>(skip))) return false;
      AddProblem(pelorund::Format(texts::kProblemSystemStatus, status, static_cast<long long>(time), chunkNumber));
      continue;
    }
    song.Events.push_back(event);
    ++EventsRead;
  }
  return true;
}

// --- writing ---

namespace {

/// Length texts at a time base: note lengths where one (dotted, or two tied) is exact, ticks where not.
class TLengthNames {
 public:
  explicit TLengthNames(int timeBase) : whole_(int64_t{timeBase} * 4) {
    for (const int n : {1, 2, 4, 8, 16, 32, 64, 3, 6, 12, 24, 48, 96}) {
      if (whole_ % n != 0) continue;
      const int64_t ticks = whole_ / n;
      Add(ticks, std::to_string(n));
      if (ticks % 2 == 0) Add(ticks + ticks / 2, std::to_string(n) + ".");
    }
  }

  [[nodiscard]] std::string Text(int64_t ticks) const {
    if (ticks <= 0) return "*0";
    if (const auto it = names_.find(ticks); it != names_.end()) return it->second;
    if (ticks < whole_) {
      for (auto it = names_.rbegin(); it != names_.rend(); ++it) {
        if (it->first >= ticks) continue;
        if (const auto rest = names_.find(ticks - it->first); rest != names_.end())
          return it->second + "^" + rest->second;
      }
    } else if (ticks / whole_ <= 4) {
      const int64_t rest = ticks % whole_;
      const auto named = names_.find(rest);
      if (rest == 0 || named != names_.end()) {
        std::string text = "1";
        for (int64_t i = 1; i < ticks / whole_; ++i) text += "^1";
        return rest == 0 ? text : text + "^" + named->second;
      }
    }
    return "*" + std::to_string(ticks);
  }

 private:
  void Add(int64_t ticks, std::string text) { names_.emplace(ticks, std::move(text)); }  // the first name stays
  int64_t whole_;
  std::map<int64_t, std::string> names_;
};

/// Where bars begin: from every time signature on, bars of its length (4/4 before the first).
class TBarLines {
 public:
  TBarLines(const TExactSong& song) {
    meters_.push_back({0, int64_t{song.TimeBase} * 4});
    for (const TExactEvent& e : song.Events) {
      if (e.Status != kMeta || e.Data1 != kMetaTimeSignature || e.Length < 2) continue;
      const auto numerator = static_cast<uint8_t>(song.Payload[e.Offset]);
      const auto power = static_cast<uint8_t>(song.Payload[e.Offset + 1]);
      const int64_t quarters4 = int64_t{song.TimeBase} * 4 * numerator;  // bar = this >> power
      if (numerator == 0 || power > 16 || quarters4 % (int64_t{1} << power) != 0) continue;
      if (meters_.back().Start == e.Tick) meters_.pop_back();
      meters_.push_back({e.Tick, quarters4 >> power});
    }
  }

  /// The first bar line after `tick`.
  [[nodiscard]] int64_t NextAfter(int64_t tick) const {
    const auto it = std::upper_bound(meters_.begin(), meters_.end(), tick,
                                     [](int64_t t, const TMeter& m) { return t < m.Start; }) - 1;
    int64_t next = it->Start + ((tick - it->Start) / it->Bar + 1) * it->Bar;
    if (it + 1 != meters_.end()) next = std::min(next, (it + 1)->Start);
    return next;
  }

 private:
  struct TMeter {
    int64_t Start;
    int64_t Bar;
  };
  std::vector<TMeter> meters_;
};

/// The text of one MML track: rests that bring it to each event's tick, a line per bar.
class TLineWriter {
 public:
  TLineWriter(std::string& out, const TBarLines& bars, const TLengthNames& lengths)
      : out_(out), bars_(bars), lengths_(lengths), lineEnd_(bars.NextAfter(0)) {}

  /// Rests up to `tick`, split at the bar lines.
  void MoveTo(int64_t tick) {
    while (now_ < tick) {
      const int64_t stop = std::min(tick, bars_.NextAfter(now_));
      Put("r" + lengths_.Text(stop - now_));
      now_ = stop;
    }
  }
  /// A command that takes no time.
  void Put(std::string_view piece) {
    if (now_ >= lineEnd_) {
      out_ += kCrLf;
      lineEnd_ = bars_.NextAfter(now_);
    } else if (!out_.empty() && out_.back() != '\n') {
      out_ += ' ';
    }
    out_ += piece;
  }
  /// A command that takes `ticks`.
  void Put(std::string_view piece, int64_t ticks) {
    Put(piece);
    now_ += ticks;
  }
  void EndBlock() { out_ += kCrLf; }
  [[nodiscard]] int64_t Now() const { return now_; }

 private:
  std::string& out_;
  const TBarLines& bars_;
  const TLengthNames& lengths_;
  int64_t now_ = 0;
  int64_t lineEnd_;
};

std::string Hex(uint8_t b) { return pelorund::Format("$%02X", b); }

std::string ByteList(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 4);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ',';
    text += Hex(static_cast<uint8_t>(bytes[i]));
  }
  return text;
}

/// Text that stands between quotes as it is: printable ASCII without the quote.
bool Quotable(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E && c != '"'; });
}

std::string MetaText(uint8_t type, std::string_view data) {
  if (type == kMetaTempo && data.size() == 3) {
    const uint32_t micros = pelorund::BigEndianAt(AsBytes(data), 0, 3);
    const uint32_t bpm = micros == 0 ? 0 : 60000000 / micros;
    if (bpm >= 1 && bpm <= 1000 && 60000000 / bpm == micros) return "t" + std::to_string(bpm);
    if (micros > 0) return "%tempo " + std::to_string(micros);
  }
  static constexpr std::pair<uint8_t, const char*> kTextWords[] = {
      {0x01, "%text"}, {0x02, "%copyright"}, {0x06, "%marker"}, {0x07, "%cuepoint"}};
  const bool quotable = Quotable(data);
  for (const auto& [textType, word] : kTextWords)
    if (type == textType && quotable) return std::string(word) + " \"" + std::string(data) + "\"";
  std::string text = "%meta " + std::to_string(type);
  if (quotable && type <= 0x0F) return text + ",\"" + std::string(data) + "\"";
  if (!data.empty()) text += "," + ByteList(data);
  return text;
}

std::string SysExText(uint8_t status, std::string_view data) {
  const bool framed = status == 0xF0 && data.size() >= 2 && data.size() <= 252 &&
                      static_cast<uint8_t>(data.back()) == 0xF7 &&
                      pelorund::IsAscii(data.substr(0, data.size() - 1));
  // "z" says it where it can: F0, at most 251 data bytes below 80, F7.
  if (framed) return "z$F0," + ByteList(data);
  return "%sysex " + Hex(status) + (data.empty() ? "" : "," + ByteList(data));
}

std::string ChannelMessageText(const TExactEvent& e) {
  std::string text = "%midi " + Hex(e.Status & 0xF0) + "," + std::to_string(e.Data1);
  const uint8_t kind = e.Status & 0xF0;
  if (kind != 0xC0 && kind != 0xD0) text += "," + std::to_string(e.Data2);
  return text;
}

/// A plain note: one note-on, its note-off (velocity 0) and nothing of its key in between.
struct TNote {
  int64_t Start;
  int64_t Length;
  uint8_t Key;
  uint8_t Velocity;
};

/// What the notes of one channel become.
struct TChannelNotes {
  std::vector<TNote> Notes;            // in order of their note-on
  std::vector<size_t> RawMessages;     // indexes into the song's events, in file order
};

TChannelNotes SplitNotes(const TExactSong& song, const std::vector<size_t>& channelEvents) {
  TChannelNotes result;
  struct TKeyState {
    int Depth = 0;        // note-ons without a note-off so far
    size_t Pending = 0;   // the note-on that began at depth 0
  };
  std::array<TKeyState, 128> keys{};
  std::vector<std::pair<size_t, TNote>> notes;  // note-on index, note
  for (const size_t i : channelEvents) {
    const TExactEvent& e = song.Events[i];
    const bool on = IsNoteOn(e);
    if (!on && !IsNoteOff(e)) continue;
    TKeyState& key = keys[e.Data1 & 0x7F];
    if (on) {
      if (key.Depth++ == 0) {
        key.Pending = i;
      } else {
        result.RawMessages.push_back(i);
      }
    } else if (key.Depth == 0 || key.Depth-- > 1) {
      result.RawMessages.push_back(i);
    } else if ((e.Status & 0xF0) == 0x80 && e.Data2 != 0) {
      // A release velocity: the compiler's note-off carries 0.
      result.RawMessages.push_back(key.Pending);
      result.RawMessages.push_back(i);
    } else {
      const TExactEvent& start = song.Events[key.Pending];
      notes.push_back({key.Pending, {start.Tick, e.Tick - start.Tick, start.Data1, start.Data2}});
    }
  }
  for (const TKeyState& key : keys)
    if (key.Depth > 0) result.RawMessages.push_back(key.Pending);  // never ended
  std::sort(result.RawMessages.begin(), result.RawMessages.end());
  std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  result.Notes.reserve(notes.size());
  for (const auto& [index, note] : notes) result.Notes.push_back(note);
  return result;
}

/// Notes into voices that never overlap: each note takes the lowest voice free at its start. A
/// key struck again at the tick its last note ends goes to that voice or a later one, so that the
/// compiled note-off stays in front of the new note-on.
std::vector<std::vector<TNote>> AssignVoices(const std::vector<TNote>& notes) {
  std::vector<std::vector<TNote>> voices;
  std::vector<int64_t> freeAt;
  std::array<std::pair<int64_t, size_t>, 128> lastOfKey;  // end tick, voice
  lastOfKey.fill({-1, 0});
  for (const TNote& note : notes) {
    const auto& last = lastOfKey[note.Key];
    size_t voice = last.first == note.Start ? last.second : 0;
    while (voice < freeAt.size() && freeAt[voice] > note.Start) ++voice;
    if (voice == freeAt.size()) {
      freeAt.push_back(0);
      voices.emplace_back();
    }
    freeAt[voice] = note.Start + note.Length;
    voices[voice].push_back(note);
    lastOfKey[note.Key] = {note.Start + note.Length, voice};
  }
  return voices;
}

std::string NoteText(const TNote& note, int& octave, int& velocity, const TLengthNames& lengths) {
  std::string text;
  if (note.Velocity != velocity) {
    velocity = note.Velocity;
    text += "u" + std::to_string(velocity) + " ";
  }
  if (note.Key == 0) return text + "n0," + lengths.Text(note.Length);  // letters reach keys 1-127
  const int wanted = note.Key / 12 - 1;
  if (wanted != octave) {
    const int steps = std::abs(wanted - octave);
    if (steps <= 2) {
      text.append(static_cast<size_t>(steps), wanted > octave ? '>' : '<');
    } else {
      text += (wanted < 0 ? "o=" : "o") + std::to_string(wanted) + " ";
    }
    octave = wanted;
  }
  return text + std::string(texts::kNoteNames[note.Key % 12]) + lengths.Text(note.Length);
}

std::string ControlText(const TExactEvent& e, int& bend) {
  switch (e.Status & 0xF0) {
    case 0xB0: {
      static constexpr std::pair<uint8_t, char> kLetters[] = {{1, 'm'}, {7, 'v'}, {10, 'p'}, {11, 'x'}};
      for (const auto& [controller, letter] : kLetters)
        if (e.Data1 == controller) return letter + std::to_string(e.Data2);
      return "h" + std::to_string(e.Data1) + "," + std::to_string(e.Data2);
    }
    case 0xC0:
      return "@" + std::to_string(e.Data1 + 1);
    case 0xE0: {
      const int value = e.Data1 | (e.Data2 << 7);
      // "y" writes only a change; a repeated value goes as it stands.
      if (value == bend) return ChannelMessageText(e);
      bend = value;
      return value >= 8192 ? "y" + std::to_string(value - 8192) : "y=-" + std::to_string(8192 - value);
    }
    default:
      return ChannelMessageText(e);
  }
}

std::string Ruler(char c) { return "'" + std::string(78, c) + std::string(kCrLf); }

class TExactText {
 public:
  explicit TExactText(const TSmf2Mml& converter)
      : song_(converter.ExactSong), maxSize_(converter.MaxTextSize), bars_(song_), lengths_(song_.TimeBase) {
    for (size_t i = 0; i < song_.Events.size(); ++i)
      if (song_.Events[i].Status < 0xF0) channelEvents_[song_.Events[i].Status & 0x0F].push_back(i);
  }

  std::string Make() {
    text_ += Ruler('=');
    text_ += "' " + std::string(kCrLf);
    text_ += Ruler('=');
    text_ += "%timebase " + std::to_string(song_.TimeBase) + std::string(kCrLf);
    WriteConductor();
    for (int channel = 0; channel < 16; ++channel) WriteChannel(channel);
    return std::move(text_);
  }

 private:
  void BlockHeader(const std::string& title) {
    text_ += kCrLf;
    text_ += Ruler('-');
    text_ += "' " + title + std::string(kCrLf);
    text_ += Ruler('-');
  }

  void StartTrack(const std::string& line) {
    text_ += line;
    text_ += kCrLf;
    ++track_;
  }

  void CheckSize() const {
    if (text_.size() > maxSize_) throw ESmf2Mml(pelorund::Format(texts::kMsgTextTooLong, maxSize_));
  }

  void WriteConductor() {
    BlockHeader("tempo, meta events, system exclusive");
    StartTrack("%track0");
    TLineWriter line(text_, bars_, lengths_);
    if (song_.SmpteMicroseconds != 0) line.Put(MetaText(kMetaTempo, Micros(song_.SmpteMicroseconds)));
    for (const TExactEvent& e : song_.Events) {
      if (e.Status < 0xF0) continue;
      line.MoveTo(e.Tick);
      const std::string_view data = std::string_view(song_.Payload).substr(e.Offset, e.Length);
      line.Put(e.Status == kMeta ? MetaText(e.Data1, data) : SysExText(e.Status, data));
      CheckSize();
    }
    line.MoveTo(song_.EndTick);  // the song's length
    line.EndBlock();
  }

  void WriteChannel(int channel) {
    const std::vector<size_t>& events = channelEvents_[static_cast<size_t>(channel)];
    if (events.empty()) return;
    const std::string select = " @ch" + std::to_string(channel + 1);
    BlockHeader("channel " + std::to_string(channel + 1));

    bool controls = false;
    int bend = 8192;
    for (const size_t index : events) {
      const TExactEvent& e = song_.Events[index];
      if (IsNoteOn(e) || IsNoteOff(e)) continue;
      if (!controls) {
        StartTrack("%track" + std::to_string(track_) + select);
        controls = true;
      }
      WriteAt(e.Tick, ControlText(e, bend));
    }
    if (controls) EndTrack();

    const TChannelNotes notes = SplitNotes(song_, events);
    for (const std::vector<TNote>& voice : AssignVoices(notes.Notes)) {
      StartTrack("%track" + std::to_string(track_) + select);
      TLineWriter line(text_, bars_, lengths_);
      int octave = 4;
      int velocity = 127;
      for (const TNote& note : voice) {
        line.MoveTo(note.Start);
        line.Put(NoteText(note, octave, velocity, lengths_), note.Length);
        CheckSize();
      }
      line.EndBlock();
    }
    if (!notes.RawMessages.empty()) {
      StartTrack("%track" + std::to_string(track_) + select);
      for (const size_t index : notes.RawMessages) WriteAt(song_.Events[index].Tick, ChannelMessageText(song_.Events[index]));
      EndTrack();
    }
  }

  // A track of commands that take no time (controls, note messages).
  void WriteAt(int64_t tick, const std::string& piece) {
    if (!writer_) writer_ = std::make_unique<TLineWriter>(text_, bars_, lengths_);
    writer_->MoveTo(tick);
    writer_->Put(piece);
    CheckSize();
  }
  void EndTrack() {
    if (writer_) writer_->EndBlock();
    writer_.reset();
  }

  static std::string Micros(int micros) {
    std::string data;
    for (int shift = 16; shift >= 0; shift -= 8) data += static_cast<char>((micros >> shift) & 0xFF);
    return data;
  }

  const TExactSong& song_;
  size_t maxSize_;
  TBarLines bars_;
  TLengthNames lengths_;
  std::string text_;
  int track_ = 0;
  std::unique_ptr<TLineWriter> writer_;
  std::array<std::vector<size_t>, 16> channelEvents_;  // indexes of each channel's events, in file order
};

}  // namespace

std::string MakeExactMml(const TSmf2Mml& converter) { return TExactText(converter).Make(); }

}  // namespace smf2mmlU
