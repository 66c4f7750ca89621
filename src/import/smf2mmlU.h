// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/IniFile.h"
#include "import/ExactSong.h"
#include "smf/SmfBytes.h"

/// The SMF importer: reads a Standard MIDI File into sixteen per-channel event lists at 48 ticks per
/// quarter note (TSmf2Mml::Import) and writes them as MML text (MakeMml).
namespace smf2mmlU {

/// A file that cannot be imported at all (not an SMF, no usable time base, text too large).
class ESmf2Mml : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What an event is: the message it was read from. Dummy stands for the start and end markers
/// and for the system messages the text has no command for; NoteOff also for the rests InsertRests
/// adds. Controllers 1, 7, 10 and 11 have commands of their own, and kinds of their own.
enum class TMmlKind : uint8_t {
  Dummy,
  NoteOn,
  NoteOff,
  KeyPressure,
  ControlChange,
  CCMod,
  CCVol,
  CCPan,
  CCExp,
  ProgramChange,
  ChannelPressure,
  PitchBend,
  Meta,
  Exclucive,
  Tempo,
};

/// One timed event of a channel, a plain value of 24 bytes: a track keeps its events in one array
/// and sorts and rewrites them in place. What the data fields hold follows the kind:
///
/// | kind                 | Data1            | Data2                   | Value                       |
/// |----------------------|------------------|-------------------------|-----------------------------|
/// | NoteOn               | key              | velocity                | duration (see below)        |
/// | NoteOff, KeyPressure | key              | velocity, pressure      |                             |
/// | ControlChange, CC... | controller       | value                   |                             |
/// | ProgramChange        | program          |                         |                             |
/// | ChannelPressure      | pressure         |                         |                             |
/// | PitchBend            | low 7 bits       | high 7 bits             |                             |
/// | Meta                 | meta type        | length of its text      | where its text is (store)   |
/// | Exclucive            |                  | length of its data      | where its data is (store)   |
/// | Tempo                |                  |                         | beats per minute            |
///
/// A note's duration is in ticks, up to the next note-on or note-off of the key. A meta event
/// keeps at most 255 bytes of its text; a system-exclusive message keeps the bytes after F0, the
/// closing F7 included. TMmlTrack::Bytes gives either.
struct TMmlEvent {
  int64_t Time = 0;  // file ticks until RescaleTo48, then 48 per quarter note
  // Spans of a song fit 32 bits, for the reader keeps times below 2^31 (in 48ths).
  int32_t Gap = 0;    // ticks to the next event of the track; 0 for the last
  int32_t Value = 0;  // see the table
  TMmlKind Kind = TMmlKind::Dummy;
  uint8_t Data1 = 0;
  uint8_t Data2 = 0;
};
static_assert(sizeof(TMmlEvent) == 24);

class TMmlTextState;

/// File ticks to 48 ticks per quarter note, truncated: ticks * 48 / timeBase for the times of a
/// song (0 to 2^31 ticks once converted; a division of 1 to 32767). A 64-bit division is the
/// dearest step of reading an event. The product with the reciprocal differs from the quotient by
/// less than 2^-20, while a quotient lies at least 1/timeBase (over 2^-15) below the next whole
/// number: truncated, it is the quotient or one less, which one comparison mends.
class TTicksTo48 {
 public:
  explicit TTicksTo48(int timeBase) : base_(timeBase), scale_(timeBase > 0 ? 48.0 / timeBase : 0.0) {}
  [[nodiscard]] int64_t operator()(int64_t ticks) const {
    if (base_ <= 0) return ticks;
    if (ticks < 0 || ticks > kLargest) return ticks * 48 / base_;
    auto quotient = static_cast<int64_t>(static_cast<double>(ticks) * scale_);
    if (ticks * 48 - quotient * base_ >= base_) ++quotient;
    return quotient;
  }

 private:
  static constexpr int64_t kLargest = int64_t{1} << 46;  // 2^31 quarter notes at the finest division
  int64_t base_;
  double scale_;
};

/// The time-ordered events of one MIDI channel, and the bytes of its meta and exclusive events.
class TMmlTrack {
 public:
  /// Number of events.
  [[nodiscard]] int Count() const { return static_cast<int>(Events.size()); }
  /// The event at `index`, or nullptr for an index outside the list.
  [[nodiscard]] const TMmlEvent* Get(int index) const;
  /// Appends an event of `kind` at `time` and returns it; the reference holds until the next Add.
  TMmlEvent& Add(TMmlKind kind, int64_t time, uint8_t data1 = 0, uint8_t data2 = 0) {
    const TMmlEvent event{time, 0, 0, kind, data1, data2};
    // Growing the list and mapping its next pages are rare and kept out of line. The capacity
    // test also tells the compiler that push_back cannot grow the list here, which leaves out its
    // growth path (2 % fewer instructions in an import).
    if (Events.size() == Events.capacity() || Events.size() >= prepared_) [[unlikely]]
      return AddPreparing(event);
    Events.push_back(event);
    return Events.back();
  }
  /// Appends a meta or exclusive event whose bytes, at most 255 of them, go to the store.
  TMmlEvent& AddWithBytes(TMmlKind kind, int64_t time, uint8_t data1, std::string_view bytes);
  /// The stored bytes of a meta or exclusive event; empty for any other.
  [[nodiscard]] std::string_view Bytes(const TMmlEvent& event) const;
  /// Removes the event at `index`; an index outside the list does nothing.
  void Delete(int index);
  /// Removes every event of `kind`, keeping the order of the others.
  void DeleteAll(TMmlKind kind);
  /// Removes every event and the stored bytes.
  void Clear();
  /// Stable sort on Time: events of equal time keep their order of insertion.
  void SortByTime();

  std::vector<TMmlEvent> Events;

 private:
  /// Add, making room first: doubles the list when it is full and maps the pages ahead.
  TMmlEvent& AddPreparing(const TMmlEvent& event);

  std::string store_;    // the bytes of meta and exclusive events, one after another
  size_t prepared_ = 0;  // Events has room, its pages mapped, below this size
};

/// One import: reads an SMF into sixteen per-channel event lists. Create one per import, set the
/// options, call Import, then MakeMml.
class TSmf2Mml {
 public:
  /// Reads the controller names from the program directory's controls.ini (missing: no names).
  TSmf2Mml();
  /// Reads the controller names from `controlsIni`; an empty path or a missing file gives no names.
  explicit TSmf2Mml(const std::filesystem::path& controlsIni);

  /// Reads the file and runs the passes. Throws ESmf2Mml (the message names the file) when it
  /// cannot be read or is no SMF; a damaged SMF gives what could be read, with Problems telling why.
  void Import(const std::filesystem::path& fileName);
  /// Import of the bytes of a file; ESmf2Mml messages then start with what is wrong.
  void ImportBytes(std::string_view bytes);

  // The passes, each over all sixteen tracks, in the order Import runs them.
  /// SortByTime on every track.
  void SortAll();
  /// Event times from file ticks to 48 ticks per quarter note, truncated.
  void RescaleTo48();
  /// Note durations up to the next note-on or note-off of the key; removes the note-offs. Import
  /// runs it only for a file whose notes of a channel lie in several chunks (see ReadChunks).
  void ComputeDurations();
  /// Gap of every event but the last: the time to the next event.
  void ComputeGaps();
  /// Inserts a rest of whole sixteenth notes after every note followed by 12 or more silent ticks;
  /// the note's gap then ends where the rest starts.
  void InsertRests();

  /// EndTime in 48 ticks per quarter note, converted like the event times.
  [[nodiscard]] int64_t EndTime48() const;

  uint16_t TimeBase = 0;  // ticks per quarter note of the file
  int64_t EndTime = 0;    // the latest event time of any track chunk, in file ticks
  std::array<TMmlTrack, 16> Tracks;
  pelorund::TIniFile ControlNames;  // controller names: section "ControlChange", key = number

  // Options, set before Import.
  bool WriteBend = false;       // keep pitch bends (written as "y" commands)
  bool MixVolume = false;       // volume and expression as one combined "v"
  bool DirectVelocity = false;  // every note carries its velocity
  bool ReverseOctave = false;   // "<" raises the octave; the text declares "%octrev"
  /// Every event of the file, at its own time base, written so that the compiled text gives the
  /// file's events back (ExactImport.cpp); the four options above then change nothing.
  bool Exact = false;

  /// Latest event time kept, in 48 ticks per quarter note: the longest song the compiler writes.
  /// Held below 2^31 whatever its value.
  int64_t MaxTime = 0x0FFFFFFF;
  /// Largest MML text MakeMml produces before it gives up with ESmf2Mml.
  size_t MaxTextSize = size_t{256} << 20;

  /// What the reader skipped or cut in a damaged file, one sentence each; empty for a sound file.
  std::vector<std::string> Problems;
  /// Number of events read from the file (markers and inserted rests not counted).
  size_t EventsRead = 0;
  /// What an exact import read (empty otherwise).
  TExactSong ExactSong;

 private:
  void AddProblem(std::string text);
  /// The channels' notes while the chunks are read (see ReadChunks).
  struct TSoundingNotes {
    int Chunk = 0;  // the chunk that gave the channel its notes; 0: none yet
    // Where the note-on of each key still waiting for its end is in the channel's list, counted
    // from 1; 0 for none. An index, since the list moves as it grows.
    std::array<uint32_t, 256> ByKey = {};
  };

  /// Reads the track chunks of `bytes` after the header into the sixteen lists, between their
  /// start and end markers. With `matchNoteOffs`, a note-off is not kept: it gives the note it ends
  /// its duration as it is read. False when that cannot be done, for notes of one channel came
  /// from more than one chunk.
  bool ReadChunks(std::string_view bytes, int trackCount, bool matchNoteOffs);
  /// Reads the events of one track chunk up to `end`; false when the data ran out.
  bool ReadTrackChunk(pelorund::TByteReader& in, size_t end, int chunkNumber);
  /// While note-offs are matched: the place of the note of `key` sounding on `channel` (see
  /// TSoundingNotes). A note event from another chunk than the channel's earlier ones sets
  /// notesShared_.
  uint32_t& SoundingNote(int channel, uint8_t key, int chunkNumber) {
    TSoundingNotes& notes = sounding_[static_cast<size_t>(channel)];
    if (notes.Chunk != chunkNumber) {
      if (notes.Chunk != 0) notesShared_ = true;
      notes.Chunk = chunkNumber;
    }
    return notes.ByKey[key];
  }
  /// Empties the lists, Problems, EventsRead and EndTime.
  void ClearWhatWasRead();
  /// ImportBytes in exact mode: fills ExactSong.
  void ImportExact(std::string_view bytes);
  /// One track chunk for ImportExact, appended to ExactSong; false when the data ran out.
  bool ReadExactChunk(pelorund::TByteReader& in, size_t end, int chunkNumber);

  /// While ReadChunks matches note-offs: the notes of each channel (empty otherwise).
  std::vector<TSoundingNotes> sounding_;
  bool notesShared_ = false;  // notes of a channel came from more than one chunk
};

/// Generation state of MakeMml; reset at the start of every channel block.
class TMmlTextState {
 public:
  /// The options and controller names of `converter`, which must outlive the state.
  explicit TMmlTextState(const TSmf2Mml& converter);

  /// The values of a block start for channel index `track`.
  void Reset(int track);

  // Relative commands: each sets its state value and returns the text of the change (empty when
  // the value stays).
  /// "u+n" / "u-n" and CR LF; always empty with DirectVelocity.
  std::string VelocityCommand(int velocity);
  /// "v+n" / "v-n": the volume, or with MixVolume the combined volume.
  std::string VolumeCommand(int volume);
  /// "x+n" / "x-n", or with MixVolume "v+n" / "v-n" of the combined volume.
  std::string ExpressionCommand(int expression);
  /// "p+n" / "p-n".
  std::string PanCommand(int pan);
  /// "y+n" / "y-n" and CR LF; `bend` is -8192 to 8191 around the centre.
  std::string BendCommand(int bend);

  int CurTrack = 0;
  int CurOctave = 5;
  int CurVelocity = 127;
  int CurVolume = 127;
  int CurExpression = 100;
  int CurPan = 64;
  int CurBend = 0;
  int64_t LastNoteGap = 1;
  int64_t GateDiff = 0;

  bool MixVolume;
  bool DirectVelocity;
  bool ReverseOctave;
  const pelorund::TIniFile& ControlNames;

 private:
  [[nodiscard]] int CombinedVolume() const { return (CurVolume + 1) * (CurExpression + 1) / 128 - 1; }
};

/// The MML text of one event of `track`, which holds it (possibly empty or holding CR LF); may
/// update the generation state.
std::string ToMml(const TMmlTrack& track, const TMmlEvent& event, TMmlTextState& state);

/// The MML text of an imported converter (code page 932, CR LF); throws ESmf2Mml when it would
/// exceed the converter's MaxTextSize.
std::string MakeMml(const TSmf2Mml& converter);
/// MakeMml of an exact import.
std::string MakeExactMml(const TSmf2Mml& converter);

/// A step of `ticks` (48 per quarter note) in length notation: "4", "8.", "1^2", "*7".
std::string StepLength(int64_t ticks);
/// As StepLength, but 3, 6 and 9 ticks are written "*3", "*6", "*9".
std::string GateLength(int64_t ticks);
/// "r" and the StepLength of `ticks`; empty below 1 tick.
std::string RestText(int64_t ticks);

}  // namespace smf2mmlU
