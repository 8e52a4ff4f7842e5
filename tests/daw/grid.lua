-- In time with the song: ardour7-lua grid.lua FORMAT SESSION_DIR BPM RATE
--
--   "kelvor":  a MIDI region of Note Ons on channel 1 -> probe "in" -> the plug-in -> probe "out";
--              its MIDI output goes to "capture"
--   "ref":     the same notes on channel 16, also to "capture": where Ardour puts what it records
--   "capture": armed, records two takes: a roll from the start, a stop, a roll from there on
--
-- The plug-in's "Playback" is "Runs on": the balls the first roll drops go on sounding in the
-- second (from the setup, each roll would start again from the empty setup).
--
-- Prints SETUP, INPUT, ROLL (one a take), PHASES, PROBE_IN, PROBE_OUT and REGIONS for check.py.
local daw = dofile(os.getenv("KELVOR_DAW_LUA") .. "/lib.lua")
local format, dir = arg[1], arg[2]
local bpm, rate = tonumber(arg[3]), tonumber(arg[4])

local FIRST_ROLL, STOPPED, SECOND_ROLL = 5.0, 0.5, 4.0
local REF_CHANNEL = 16
-- One note on a grid point and two between them (the last grid point before them counts).
local INPUT = {
	{ ticks = 1 * daw.TPB, len = daw.TPB // 4, note = 60, vel = 100, chan = 1 },
	{ ticks = math.floor(2.3 * daw.TPB), len = daw.TPB // 4, note = 64, vel = 100, chan = 1 },
	{ ticks = 4 * daw.TPB + 100, len = daw.TPB // 4, note = 67, vel = 100, chan = 1 },
}

daw.new_session(dir, rate, bpm, "Half Speed")
local kelvor = daw.new_midi_track("kelvor", daw.plugin_info(format))
local probe_in = daw.add_probe(kelvor, 0)
local probe_out = daw.add_probe(kelvor, 2)
local capture = daw.new_midi_track("capture", nil)
daw.connect_midi(kelvor, capture)
local ref = daw.new_midi_track("ref", nil)
daw.connect_midi(ref, capture)

local ref_notes = {}
for i, n in ipairs(INPUT) do
	ref_notes[i] = { ticks = n.ticks, len = n.len, note = n.note, vel = n.vel, chan = REF_CHANNEL }
end
local length = math.floor((FIRST_ROLL + SECOND_ROLL + 2) * rate)
daw.add_midi_region(kelvor, length, INPUT, "input")
daw.add_midi_region(ref, length, ref_notes, "ref")

-- "Runs on" is the second choice: 1 in LV2's own range of 0..1, and 1 normalised in VST3.
daw.set_parameter(kelvor:nth_plugin(1), "Playback", 1, 0, 1)

local chain = {}
for i = 0, 2 do chain[#chain + 1] = kelvor:nth_plugin(i):display_name() end
daw.emit("SETUP", { format = format, bpm = bpm, rate = rate, session_rate = Session:nominal_sample_rate(),
	block = Session:get_block_size(), driver = daw.driver, ticks_per_beat = daw.TPB, tempo_map = daw.tempo_at(0), chain = chain, ref_channel = REF_CHANNEL })
for _, n in ipairs(INPUT) do n.sample = daw.sample_at_ticks(n.ticks) end
daw.emit("INPUT", INPUT)

-- A locate before arming: without it, region playback was at times silent on the first roll.
daw.locate(0)
daw.arm(capture)

local phases = { before = daw.probe_count(probe_out) }
local from1, to1 = daw.roll(FIRST_ROLL)
daw.emit("ROLL", { take = 1, from = from1, to = to1 })
phases.first_stopped = daw.probe_count(probe_out)
daw.finish_recording(capture, 1)

-- Stopped: the world holds still, and what sounded at the stop has ended.
daw.wait_engine(STOPPED)
phases.second_roll = daw.probe_count(probe_out)
daw.arm(capture)
local from2, to2 = daw.roll(SECOND_ROLL)
daw.emit("ROLL", { take = 2, from = from2, to = to2 })
phases.second_stopped = daw.probe_count(probe_out)
daw.finish_recording(capture, 2)
daw.wait_engine(STOPPED)
phases["end"] = daw.probe_count(probe_out)
daw.emit("PHASES", phases)

local events_in, lost_in = daw.probe_events(probe_in)
local events_out, lost_out = daw.probe_events(probe_out)
daw.emit("PROBE_IN", { lost = lost_in, events = events_in })
daw.emit("PROBE_OUT", { lost = lost_out, events = events_out })
daw.emit("REGIONS", daw.track_regions(capture))
daw.close()
