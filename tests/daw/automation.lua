-- The plug-in's parameters and their automation: ardour7-lua automation.lua FORMAT SESSION_DIR BPM RATE
--
--   "kelvor":  a MIDI region of Note Ons on channel 1 -> the plug-in -> probe "out"; its MIDI output
--              goes to "capture", armed, which records one roll from the start
--   lanes:     "Sides" steps from 3 to 4 at a beat, "Spin" ramps up and holds; both set to Play
--
-- Prints SETUP, PARAMS (every parameter as Ardour describes it), INPUT, LANES, ROLL, FOLLOW (the
-- spin's value each cycle against its lane), PROBE_OUT, REGIONS and STATE (where the saved session
-- keeps the plug-in's state) for check.py.
local daw = dofile(os.getenv("KELVOR_DAW_LUA") .. "/lib.lua")
local format, dir = arg[1], arg[2]
local bpm, rate = tonumber(arg[3]), tonumber(arg[4])

local ROLL = 5.5
-- Balls dropped early enough to be bouncing well before the step.
local INPUT = {}
for i, note in ipairs({ 60, 62, 64, 65, 67, 69 }) do
	INPUT[i] = { ticks = i * daw.TPB // 2, len = daw.TPB // 4, note = note, vel = 100, chan = 1 }
end
-- The step of "Sides" lies just after beat 6, in the middle of the 32nd note there, more than a
-- block from either end: Ardour hands a change to an LV2 plug-in in the first block from it, and
-- to a VST3 plug-in in the block that holds it (with its value at the block's end), and either way
-- the last tick at or before that block is the same.
local SIDES_STEP_TICKS = 6 * daw.TPB + daw.TPB // 20
-- The spin: from rest to 0.75 turn/s over the first four beats, then held.
local SPIN_TOP, SPIN_RAMP_TICKS = 0.75, 4 * daw.TPB

daw.new_session(dir, rate, bpm, "Half Speed")
local kelvor = daw.new_midi_track("kelvor", daw.plugin_info(format))
local probe_out = daw.add_probe(kelvor, 1)
local capture = daw.new_midi_track("capture", nil)
daw.connect_midi(kelvor, capture)
daw.add_midi_region(kelvor, math.floor((ROLL + 2) * rate), INPUT, "input")

local proc = kelvor:nth_plugin(0)
local params = {}
for _, p in ipairs(daw.plugin_parameters(proc)) do
	params[#params + 1] = { label = p.label, kind = p.kind, id = p.id, lower = p.lower, upper = p.upper,
		default = p.default, toggled = p.toggled, integer_step = p.integer_step, enumeration = p.enumeration,
		steps = p.steps, unit_format = p.unit_format, labels = p.labels }
end
daw.emit("SETUP", { format = format, bpm = bpm, rate = rate, ticks_per_beat = daw.TPB, block = Session:get_block_size(), driver = daw.driver,
	plugin = proc:display_name() })
daw.emit("PARAMS", params)
for _, n in ipairs(INPUT) do n.sample = daw.sample_at_ticks(n.ticks) end
daw.emit("INPUT", INPUT)

local step = daw.sample_at_ticks(SIDES_STEP_TICKS)
local sides = daw.parameter(proc, "Sides")
local sides_list = daw.set_lane(sides, { { 0, 3 }, { step, 4 } }, 3, 9, true)
local spin = daw.parameter(proc, "Spin")
local spin_list = daw.set_lane(spin, { { 0, 0 }, { daw.sample_at_ticks(SPIN_RAMP_TICKS), SPIN_TOP } }, 0, 1)
daw.emit("LANES", { sides = { step_ticks = SIDES_STEP_TICKS, step_sample = step, from = 3, to = 4, lower = sides.lower, upper = sides.upper },
	spin = { ramp_ticks = SPIN_RAMP_TICKS, top = SPIN_TOP, lower = spin.lower, upper = spin.upper } })

daw.locate(0)
daw.arm(capture)

-- Rolls, reading the spin's value each engine cycle against the lane. The value was set at the
-- start of a cycle a little before the transport's sample read here, or of the one that is just
-- starting: how many blocks before it (-1 for the one starting) is measured. A reading during
-- which the transport moved on is left out: it cannot say which cycle it saw.
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
assert(daw.wait_until(function() return Session:transport_rolling() end, 2000), "the transport never rolled")
local block = Session:get_block_size()
local target = math.floor(ROLL * rate)
local MOST_BLOCKS_LATE = 8
local follow = { cycles = 0, left_out = 0, blocks_late = {}, off_lane = 0, off_lane_readings = {}, lowest = math.huge,
	highest = -math.huge }
local function lane_at(s) return spin_list:eval(Temporal.timepos_t(math.max(0, s))) end
assert(daw.wait_until(function()
	local s = Session:transport_sample()
	local v = spin.value()
	follow.cycles = follow.cycles + 1
	if Session:transport_sample() ~= s then
		follow.left_out = follow.left_out + 1
		return s >= target
	end
	-- The fewest blocks back at which the lane held this value (within a float's rounding).
	local late
	for k = -1, MOST_BLOCKS_LATE do
		local a, b = lane_at(s - (k + 1) * block), lane_at(s - k * block)
		if v >= math.min(a, b) - 1e-6 and v <= math.max(a, b) + 1e-6 then late = k; break end
	end
	if late then
		local key = tostring(late)
		follow.blocks_late[key] = (follow.blocks_late[key] or 0) + 1
	else
		follow.off_lane = follow.off_lane + 1
		if #follow.off_lane_readings < 5 then
			follow.off_lane_readings[#follow.off_lane_readings + 1] = { sample = s, value = v, lane = lane_at(s) }
		end
	end
	follow.lowest, follow.highest = math.min(follow.lowest, v), math.max(follow.highest, v)
	return s >= target
end, daw.cycles_for(ROLL) * 4 + 2000), "the transport stalled")
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
assert(daw.wait_until(function() return Session:transport_stopped() end, 2000), "the transport never stopped")
local stopped_at = Session:transport_sample()
daw.emit("ROLL", { take = 1, from = 0, to = stopped_at })
daw.finish_recording(capture, 1)
-- What the lanes say where the transport stopped: Ardour hands it to the plug-in there.
daw.wait_engine(0.2)
follow.at_stop = { spin = lane_at(stopped_at), sides = sides_list:eval(Temporal.timepos_t(stopped_at)) }
daw.emit("FOLLOW", follow)

local events, lost = daw.probe_events(probe_out)
daw.emit("PROBE_OUT", { lost = lost, events = events })
daw.emit("REGIONS", daw.track_regions(capture))
daw.emit("STATE", { session = Session:path(), snapshot = Session:snap_name() })
daw.close()
