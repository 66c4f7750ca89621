# Pelorund — writing music as text.
# SPDX-License-Identifier: GPL-3.0-or-later
"""A small reader of Standard MIDI Files, independent of Pelorund's own, for comparing two files
event for event.

events(path) gives (division, length, streams): the song length in ticks (the latest end of a
track chunk) and the events of all track chunks in one time order (chunks one after the other at
equal ticks), split into streams whose order matters: the meta and system-exclusive events, the
other channel messages of each channel, and the note messages of each channel and key. Within a
stream the order is kept; between streams only the tick counts. A note-on of velocity 0 counts as
the note-off it means; end-of-track events are left out; running status is undone.
"""
import collections


def _varlen(data, pos):
    value = 0
    while True:
        b = data[pos]
        pos += 1
        value = (value << 7) | (b & 0x7F)
        if b < 0x80:
            return value, pos


def events(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"MThd":
        raise ValueError("no SMF")
    tracks = int.from_bytes(data[10:12], "big")
    division = int.from_bytes(data[12:14], "big")
    pos = 8 + int.from_bytes(data[4:8], "big")
    merged = []
    length = 0
    for number in range(tracks):
        if pos + 8 > len(data):
            break
        size = int.from_bytes(data[pos + 4:pos + 8], "big")
        end = min(pos + 8 + size, len(data))
        tag = data[pos:pos + 4]
        p = pos + 8
        pos += 8 + size
        if tag != b"MTrk":
            continue
        tick = 0
        running = 0
        index = 0
        try:
            while p < end:
                delta, p = _varlen(data, p)
                tick += delta
                length = max(length, tick)
                status = data[p]
                if status < 0x80:
                    status = running
                else:
                    p += 1
                    if status < 0xF0:
                        running = status
                if status < 0xF0:
                    size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
                    message = bytes([status]) + data[p:p + size]
                    p += size
                elif status in (0xF0, 0xF7):
                    n, p = _varlen(data, p)
                    message = bytes([status]) + data[p:p + n]
                    p += n
                elif status == 0xFF:
                    kind = data[p]
                    n, p = _varlen(data, p + 1)
                    message = bytes([0xFF, kind]) + data[p:p + n]
                    p += n
                    if kind == 0x2F:
                        continue
                else:
                    continue
                merged.append((tick, number, index, message))
                index += 1
        except IndexError:
            pass
    merged.sort(key=lambda e: (e[0], e[1], e[2]))
    streams = collections.defaultdict(list)
    for tick, _, _, message in merged:
        status = message[0]
        kind = status & 0xF0
        if status >= 0xF0:
            streams[("meta",)].append((tick, message))
        elif kind in (0x80, 0x90):
            if kind == 0x90 and message[2] == 0:
                message = bytes([0x80 | (status & 0x0F), message[1], 0])
            streams[("note", status & 0x0F, message[1])].append((tick, message))
        else:
            streams[("control", status & 0x0F)].append((tick, message))
    return division, length, streams


def kind_of(message):
    status = message[0]
    if status == 0xFF:
        return "meta %02X" % message[1]
    if status in (0xF0, 0xF7):
        return "system exclusive"
    return {0x80: "note-off", 0x90: "note-on", 0xA0: "key pressure", 0xB0: "controller", 0xC0: "program",
            0xD0: "channel pressure", 0xE0: "pitch bend"}[status & 0xF0]


def differences(original, result):
    """Events of `original` not in `result` (and the other way), counted by kind, comparing
    stream by stream, each as an ordered list of (tick, bytes)."""
    lost = collections.Counter()
    added = collections.Counter()
    for key in set(original) | set(result):
        a = original.get(key, [])
        b = result.get(key, [])
        if a == b:
            continue
        # Tell apart what is missing from what is only out of order at one tick.
        ca, cb = collections.Counter(a), collections.Counter(b)
        for (tick, message), n in (ca - cb).items():
            lost[kind_of(message)] += n
        for (tick, message), n in (cb - ca).items():
            added[kind_of(message)] += n
        if ca == cb:
            lost["order at one tick (%s)" % kind_of(a[0][1])] += 1
    return lost, added
