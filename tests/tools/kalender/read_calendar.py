#!/usr/bin/python3
"""Reads an iCalendar file with Python's icalendar, a reader independent of the one that wrote it,
and prints one line per event: UID, start, end (ISO dates; "T" and the time for timed values),
summary, description, class, each separated by a TAB, newlines in texts as "\\n". Before that it
checks the raw form: CR LF line ends, no line longer than 75 octets, every line valid UTF-8.
Exit code 1 with a message on standard error when the file breaks one of those."""
import sys

import icalendar


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def main():
    raw = open(sys.argv[1], "rb").read()
    if not raw.endswith(b"\r\n"):
        fail("the file does not end with CR LF")
    lines = raw[:-2].split(b"\r\n")
    for number, line in enumerate(lines, 1):
        if b"\n" in line or b"\r" in line:
            fail("line %d has a bare CR or LF" % number)
        if len(line) > 75:
            fail("line %d has %d octets" % (number, len(line)))
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            fail("line %d is not UTF-8 on its own (a character split by the folding)" % number)
    calendar = icalendar.Calendar.from_ical(raw)
    if calendar.name != "VCALENDAR":
        fail("no VCALENDAR")
    for required in ("VERSION", "PRODID"):
        if required not in calendar:
            fail("the calendar has no " + required)
    def text(value):
        return str(value).replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")
    for event in calendar.walk("VEVENT"):
        for required in ("UID", "DTSTAMP", "DTSTART"):
            if required not in event:
                fail("an event has no " + required)
        fields = [
            text(event.get("UID")),
            event.decoded("DTSTART").isoformat(),
            event.decoded("DTEND").isoformat() if "DTEND" in event else "",
            text(event.get("SUMMARY", "")),
            text(event.get("DESCRIPTION", "")),
            text(event.get("CLASS", "")),
        ]
        print("\t".join(fields))


main()
