#!/usr/bin/python3
"""Records what a JACK client plays, as a second listener beside the speakers it is connected to.

    jack_record.py CLIENT OUT.wav

Waits (at most 60 s) for CLIENT's first two audio outputs, connects them to its own two inputs
and prints "recording" once both connections are made; from then on it keeps every frame, each at
its place on the server's clock: a cycle this client missed (an xrun on a busy machine) is a gap of
silence, not a jump of everything after it. Lines on
standard input: "silence S" prints "silent" once the last S seconds recorded are silent (waiting
up to a minute for them); "stop" (or the end of the input) writes a two-channel 32-bit PCM WAV
file, prints "wrote N frames" and the frames at which JACK missed a cycle, and ends. The JACK
server is the one JACK_DEFAULT_SERVER names.
"""

import sys
import threading
import time
import wave

import jack
import numpy as np

client_name, out = sys.argv[1:3]
LONGEST_SECONDS = 300

client = jack.Client("kelvor-test-recorder", no_start_server=True)
rate = client.samplerate
inputs = [client.inports.register(f"in_{i + 1}") for i in range(2)]
recorded = np.zeros((LONGEST_SECONDS * rate, 2), dtype=np.float32)
# frames: how far the recording reaches; start: the server's frame time of its first frame.
state = {"frames": 0, "recording": False, "start": None}
changed = threading.Event()
xruns = []


@client.set_port_registration_callback
def registered(port, register):
    changed.set()


@client.set_port_connect_callback
def connected(a, b, connect):
    changed.set()


@client.set_xrun_callback
def xrun(delay):
    # A cycle some client did not finish in time: what was recorded then may jump.
    if state["recording"]:
        xruns.append(state["frames"])


@client.set_process_callback
def process(frames):
    if not state["recording"]:
        return
    now = client.last_frame_time
    if state["start"] is None:
        state["start"] = now
    # Frame times wrap around at 2**32.
    start = min((now - state["start"]) % (1 << 32), len(recorded))
    end = min(start + frames, len(recorded))
    for channel, port in enumerate(inputs):
        recorded[start:end, channel] = port.get_array()[: end - start]
    state["frames"] = max(state["frames"], end)


def sources():
    ports = client.get_ports(f"{client_name}:", is_audio=True, is_output=True)
    return sorted(ports, key=lambda port: port.name)[:2]


with client:
    waited = 0.0
    while len(sources()) < 2 or any(not client.get_all_connections(port) for port in inputs):
        if len(sources()) == 2:
            for source, port in zip(sources(), inputs):
                if not client.get_all_connections(port):
                    client.connect(source, port)
        if waited > 60:
            sys.exit(f"no audio outputs of {client_name!r} to record")
        changed.clear()
        changed.wait(0.5)
        waited += 0.5
    state["recording"] = True
    print("recording", flush=True)
    for line in sys.stdin:
        command = line.split()
        if command == ["stop"]:
            break
        if len(command) == 2 and command[0] == "silence":
            wanted, answer = int(float(command[1]) * rate), "still sounding"
            for _ in range(600):
                frames = state["frames"]
                if frames >= wanted and np.abs(recorded[frames - wanted:frames]).max() < 1e-4:
                    answer = "silent"
                    break
                time.sleep(0.1)
            print(answer, flush=True)
    state["recording"] = False

frames = state["frames"]
with wave.open(out, "wb") as file:
    file.setnchannels(2)
    file.setsampwidth(4)
    file.setframerate(rate)
    file.writeframes((np.clip(recorded[:frames], -1, 1) * 2147483647).astype("<i4").tobytes())
print(f"wrote {frames} frames", flush=True)
print("xruns at frames:", " ".join(str(frame) for frame in xruns), flush=True)
