#!/usr/bin/env python3
"""The LV2 plug-in in jalv, a plain LV2 host, under a JACK server with the dummy driver and no
timebase master: JACK's transport then gives a frame and a state but no tempo, so the plug-in
follows the frame at 125 beats a minute, a tick every 60 ms of the transport (2,880 frames at
48 kHz). A client of the test's own sends Note Ons into the plug-in and records what it plays, with
the transport frame of every event.

The plug-in's world ticks on a thread of its own, three ticks (180 ms of frames) ahead of the
audio; a note is on the grid only if that thread keeps its lead. While the transport rolls the
test's sender holds every cycle for SLOW_MOTION periods of wall time (JACK's dummy driver then
starts the next cycle at once, its frames counting on by one period), so the thread has that many
times its lead in wall time however busy the machine is, while the frames, the transport and the
plug-in's notes, which the test checks, are those of a real-time run.

    jalv_test.py LV2_FOLDER LV2_URI
"""

import collections
import os
import subprocess
import sys
import tempfile
import time

import jack

RATE = 48000
PERIOD = 256
SLOW_MOTION = 8
FRAMES_PER_TICK = RATE * 60 // (125 * 8)
NOTE_OFF_FRAMES = RATE // 10
# Caps on the waits for events, not delays: a healthy run meets each condition far sooner (the
# longest, 24 Note Ons, takes some 700 cycles: 30 s in slow motion).
PATIENCE = 150.0

folder, uri = os.path.abspath(sys.argv[1]), sys.argv[2]
server = "kelvor-jalv-test-%d" % os.getpid()
# The plug-in opens an X display: one that does not exist, never another test's.
environment = dict(os.environ, JACK_DEFAULT_SERVER=server, LV2_PATH=folder, JACK_NO_AUDIO_RESERVATION="1", DISPLAY=":9999")
children = []
# What jackd and jalv print, for a failure's post-mortem.
LOGS = os.environ.get("KELVOR_TEST_LOGS", tempfile.gettempdir())


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


# What the test has seen so far, for a wait that gives up.
seen = lambda: "nothing yet"


def wait_for(condition, what):
    deadline = time.monotonic() + PATIENCE
    while not condition():
        if time.monotonic() > deadline:
            fail("gave up waiting for %s, having seen %s" % (what, seen()))
        for child in children:
            if child.poll() is not None:
                fail("%s quit (status %d) while waiting for %s" % (child.name, child.returncode, what))
        time.sleep(0.01)


def log_path(name):
    return os.path.join(LOGS, name + ".log")


def start(name, arguments, **options):
    log = open(log_path(name), "w")
    child = subprocess.Popen(arguments, env=environment, stdout=log, stderr=subprocess.STDOUT, **options)
    child.name = name
    children.append(child)
    return child


def connect_to_server(name):
    client = None
    # Each failed attempt before the server is up would print several lines.
    jack.set_error_function(lambda message: None)

    def attempt():
        nonlocal client
        try:
            client = jack.Client(name, no_start_server=True, servername=server)
        except jack.JackOpenError:
            return False
        return True

    wait_for(attempt, "the JACK server")
    return client


def connect(client, source, destination):
    try:
        client.connect(source, destination)
    except jack.JackErrorCode:
        return False
    return True


class Sender:
    """Sends queued messages into the plug-in at the next cycle. A client of its own, so that the
    graph runs sender, plug-in, recorder in that order and the recorder hears each block's output
    in the cycle it was made."""

    def __init__(self, client):
        self.client = client
        self.port = client.midi_outports.register("to")
        self.outgoing = collections.deque()
        self.sent = 0
        client.set_process_callback(self.process)

    def process(self, frames):
        self.port.clear_buffer()
        while self.outgoing:
            self.port.write_midi_event(0, self.outgoing.popleft())
            self.sent += 1
        # Slow motion for the plug-in's ticking thread, which ticks only while the transport rolls
        # (stopped, it has run the first ticks ahead long before the roll).
        if self.client.transport_state == jack.ROLLING:
            time.sleep(SLOW_MOTION * PERIOD / RATE)


class Recorder:
    """Keeps every message the plug-in sends, with the frame time of its sample, and the transport's
    state and frame at every cycle."""

    def __init__(self, client):
        self.client = client
        self.port = client.midi_inports.register("from")
        self.received = []  # (frame time, message bytes)
        self.cycles = []  # (frame time, transport frame, rolling)
        client.set_process_callback(self.process)

    def process(self, frames):
        now = self.client.last_frame_time
        state, position = self.client.transport_query()
        self.cycles.append((now, position["frame"], state == jack.ROLLING))
        for offset, data in self.port.incoming_midi_events():
            self.received.append((now + offset, bytes(data)))

    def rolls(self):
        """The transport's rolls, each as the frame time of its transport frame 0 and the frame
        times it covers. A cycle that runs late reads the transport of the next one, so each
        roll's start is the one most of its cycles agree on."""
        rolls, current = [], []
        for cycle in self.cycles + [(None, None, False)]:
            if cycle[2]:
                current.append(cycle)
            elif current:
                origin = collections.Counter(now - frame for now, frame, _ in current).most_common(1)[0][0]
                rolls.append((origin, current[0][0], current[-1][0] + PERIOD))
                current = []
        return rolls

    def transport_frame(self, frame_time):
        """The transport frame at a frame time, or None when the transport was stopped."""
        for origin, start, end in self.rolls():
            if start <= frame_time < end:
                return frame_time - origin
        return None

    def note_ons(self):
        return [(now, data) for now, data in self.received if data[0] & 0xF0 == 0x90 and data[2] > 0]


def check_on_the_grid(recorder):
    note_ons = recorder.note_ons()
    frames = [recorder.transport_frame(now) for now, _ in note_ons]
    if None in frames:
        fail("Note Ons while the transport was stopped")
    off_grid = [frame for frame in frames if min(frame % FRAMES_PER_TICK, -frame % FRAMES_PER_TICK) > 1]
    if off_grid:
        fail("Note Ons off the 60 ms grid of the transport, at frames %s" % off_grid[:10])


def check_note_offs(received, stopped_at):
    """Every Note On ends 100 ms later, or at the stop when that comes first. The same note may
    sound twice at once: its Note Offs end its Note Ons in turn."""
    sounding = collections.defaultdict(collections.deque)
    for now, data in received:
        key = (data[0] & 0x0F, data[1])
        if data[0] & 0xF0 == 0x90 and data[2] > 0:
            sounding[key].append(now)
        elif data[0] & 0xF0 in (0x80, 0x90):
            if not sounding[key]:
                fail("a Note Off at frame time %d for note %d, which was not sounding" % (now, data[1]))
            began = sounding[key].popleft()
            if now - began != NOTE_OFF_FRAMES and not began < stopped_at <= now < stopped_at + PERIOD:
                fail("the Note On at frame time %d ended after %d frames, not %d or at the stop" % (began, now - began, NOTE_OFF_FRAMES))
    left = [(key, times) for key, times in sounding.items() if times]
    if left:
        fail("notes never ended: %s" % left)


def main():
    # Synchronous, with a generous timeout: each cycle waits for every client, so a busy machine
    # without real-time scheduling slows the test down but never skips a client's cycle.
    start("jackd", ["jackd", "-n", server, "--no-realtime", "--sync", "--timeout", "10000", "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)])
    sender = Sender(connect_to_server("sender"))
    recorder = Recorder(connect_to_server("recorder"))
    client = recorder.client
    global seen
    seen = lambda: "%d cycles, %d rolling, %d messages from the plug-in (%d Note Ons), %d sent to it" % (
        len(recorder.cycles), sum(rolling for _, _, rolling in recorder.cycles), len(recorder.received), len(recorder.note_ons()), sender.sent)
    sender.client.activate()
    client.activate()
    client.transport_stop()
    client.transport_frame = 0

    # jalv quits when its standard input ends: the pipe stays open until the test is done. Its
    # output is line-buffered, so that its answers reach the log as they are given.
    jalv = start("jalv", ["stdbuf", "-oL", "jalv", "-n", "kelvor", uri], stdin=subprocess.PIPE)
    wait_for(lambda: {"kelvor:in", "kelvor:out"} <= {port.name for port in client.get_ports("kelvor:")}, "jalv's ports")
    # jalv registers its ports before it activates: connections are refused until then.
    wait_for(lambda: connect(sender.client, sender.port, "kelvor:in"), "a connection to jalv's input")
    wait_for(lambda: connect(client, "kelvor:out", recorder.port), "a connection from jalv's output")
    # Once active, jalv still skips the plug-in (and drops what comes in) until it has finished
    # opening; its prompt answers only then.
    jalv.stdin.write(b"help\n")
    jalv.stdin.flush()
    wait_for(lambda: "Commands:" in open(log_path("jalv")).read(), "jalv's prompt to answer")

    # Stopped: the plug-in gets no ticks, so nothing plays whatever it is given.
    sender.outgoing.append(bytes([0x90, 60, 100]))
    wait_for(lambda: sender.sent == 1, "the first Note On to go")
    stopped_from = len(recorder.cycles)
    wait_for(lambda: len(recorder.cycles) > stopped_from + 400, "two seconds of cycles")
    if recorder.received:
        fail("the plug-in played while the transport was stopped: %s" % recorder.received[:5])

    # Rolling: ticks on the transport's grid; the ball given while stopped drops once it rolls.
    client.transport_start()
    wait_for(lambda: any(rolling for _, _, rolling in recorder.cycles), "the transport to roll")
    sender.outgoing.extend([bytes([0x90, 64, 90]), bytes([0x90, 67, 80])])
    wait_for(lambda: len(recorder.note_ons()) >= 24, "24 Note Ons while rolling")

    client.transport_stop()
    stopped_at = len(recorder.cycles)
    wait_for(lambda: len(recorder.cycles) > stopped_at + 200 and not recorder.cycles[-1][2], "a second of stopped cycles")
    stop_time = recorder.rolls()[-1][2]

    check_on_the_grid(recorder)
    check_note_offs(recorder.received, stop_time)
    notes = {data[1] for _, data in recorder.note_ons()}
    if notes != {60, 64, 67}:
        fail("the balls played notes %s, not those of the three Note Ons given" % sorted(notes))

    # Rolling again from where it stopped: the grid goes on.
    heard = len(recorder.note_ons())
    client.transport_start()
    wait_for(lambda: len(recorder.note_ons()) >= heard + 8, "Note Ons after rolling again")
    check_on_the_grid(recorder)

    print("%d Note Ons on the 60 ms grid of JACK's transport, none while stopped" % len(recorder.note_ons()))


try:
    main()
finally:
    for child in reversed(children):
        child.terminate()
        try:
            child.wait(timeout=10)
        except subprocess.TimeoutExpired:
            child.kill()
