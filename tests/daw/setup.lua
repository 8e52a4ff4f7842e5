-- The setup and the project: ardour7-lua setup.lua STEP FORMAT SESSION_DIR BPM RATE
--
--   create:  "kelvor": a MIDI region of a few notes (the clip) -> the plug-in -> probe -> ACE
--            Reasonable Synth, a "Spin" lane that ramps, set to Play, the dynamics from the impact
--            and notes an eighth long; saved and closed. The setup
--            (balls at rest) is then written into the saved plug-in state on disk (run.sh).
--   export:  opens it, exports the song twice, offline, saves and closes.
--   reopen:  opens it again and exports once more.
--
-- Prints SETUP, and for each export EXPORT (the file, and the plug-in's notes as the probe saw
-- them), and STATE, for check.py.
local daw = dofile(os.getenv("KELVOR_DAW_LUA") .. "/lib.lua")
local step, format, dir = arg[1], arg[2], arg[3]
local bpm, rate = tonumber(arg[4]), tonumber(arg[5])
local name = dir:match("([^/]+)$")

local SECONDS = 6
local CLIP = {
	{ ticks = 1 * daw.TPB, len = daw.TPB // 4, note = 60, vel = 100, chan = 1 },
	{ ticks = math.floor(2.5 * daw.TPB), len = daw.TPB // 4, note = 67, vel = 100, chan = 1 },
	{ ticks = 4 * daw.TPB, len = daw.TPB // 4, note = 64, vel = 100, chan = 1 },
}
-- "From the impact" (1 of 0..1) and "1/8" (7 of 0..10).
local EXPRESSION = { dynamics = 1, note_length = 7 }
-- The spin: from rest to half a turn a second over eight beats.
local SPIN_TOP, SPIN_RAMP_TICKS = 0.5, 8 * daw.TPB

local function chain_of(track)
	local chain = {}
	for i = 0, 2 do chain[#chain + 1] = track:nth_plugin(i):display_name() end
	return chain
end

local function export(track, probe, take)
	daw.probe_reset(probe)
	local e = Session:simple_export()
	assert(e:set_preset(daw.EXPORT_PRESET), "the export preset is not in ~/.config/ardour7/export")
	e:set_name(take)
	e:set_range(0, SECONDS * rate)
	assert(e:check_outputs(), "the master bus has no outputs to export")
	local ok = e:run_export()
	local events, lost = daw.probe_events(probe)
	daw.emit("EXPORT", { take = take, ok = ok, file = Session:path() .. "/export/" .. take .. ".wav",
		frames = SECONDS * rate, lost = lost, events = events })
end

if step == "create" then
	daw.new_session(dir, rate, bpm)
	local kelvor = daw.new_midi_track("kelvor", daw.plugin_info(format))
	daw.add_probe(kelvor, 1)
	daw.add_synth(kelvor, 2)
	daw.add_midi_region(kelvor, math.floor((SECONDS + 2) * rate), CLIP, "clip")
	local spin = daw.parameter(kelvor:nth_plugin(0), "Spin")
	daw.set_lane(spin, { { 0, 0 }, { daw.sample_at_ticks(SPIN_RAMP_TICKS), SPIN_TOP } }, 0, 1)
	daw.set_parameter(kelvor:nth_plugin(0), "Dynamics", EXPRESSION.dynamics, 0, 1)
	daw.set_parameter(kelvor:nth_plugin(0), "Note length", EXPRESSION.note_length, 0, 10)
	for _, n in ipairs(CLIP) do n.sample = daw.sample_at_ticks(n.ticks) end
	daw.emit("SETUP", { format = format, bpm = bpm, rate = rate, ticks_per_beat = daw.TPB, chain = chain_of(kelvor),
		clip = CLIP, seconds = SECONDS, spin = { top = SPIN_TOP, ramp_ticks = SPIN_RAMP_TICKS }, expression = EXPRESSION })
else
	assert(load_session(dir, name), "load_session failed")
	local kelvor = Session:route_by_name("kelvor"):to_track()
	assert(not kelvor:isnil(), "no track kelvor in the session")
	local probe = kelvor:nth_plugin(1)
	daw.emit("OPENED", { step = step, chain = chain_of(kelvor), tempo = daw.tempo_at(0) })
	if step == "export" then
		export(kelvor, probe, "take1")
		export(kelvor, probe, "take2")
	else
		export(kelvor, probe, "take3")
	end
end
daw.emit("STATE", { session = Session:path(), snapshot = Session:snap_name(), step = step })
daw.close()
