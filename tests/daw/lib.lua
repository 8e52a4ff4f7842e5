-- Helpers shared by the DAW scenarios, run by ardour7-lua (Ardour 7's headless Lua tool).
-- A scenario loads them with: local daw = dofile(os.getenv("KELVOR_DAW_LUA") .. "/lib.lua")
-- and prints what it saw as lines "KEY {json}" for tests/daw/check.py.
local daw = {}

daw.LV2_URI = "https://kelvor.example/plugins/kelvor-project"
daw.VST3_NAME = "Kelvor Project"
daw.PROBE = "Kelvor DAW Test MIDI Probe"
daw.TPB = Temporal.ticks_per_beat
-- tests/daw/export/float-no-dither.preset: 32-bit float at the session's rate, no dither, no
-- normalising, so that the same music exports the same data.
daw.EXPORT_PRESET = "519b50af-6870-4ce6-b7fe-20aa75a4ea39"

-- JSON of numbers, strings, booleans, arrays and string-keyed tables.
local function json(v)
	local t = type(v)
	if t == "table" then
		local parts = {}
		if #v > 0 or next(v) == nil then
			for _, x in ipairs(v) do parts[#parts + 1] = json(x) end
			return "[" .. table.concat(parts, ",") .. "]"
		end
		local keys = {}
		for k in pairs(v) do keys[#keys + 1] = k end
		table.sort(keys)
		for _, k in ipairs(keys) do parts[#parts + 1] = string.format("%q:%s", k, json(v[k])) end
		return "{" .. table.concat(parts, ",") .. "}"
	elseif t == "string" then
		return string.format("%q", v)
	elseif t == "number" then
		if v == math.floor(v) and math.abs(v) < 2 ^ 53 then return string.format("%d", v) end
		return string.format("%.9g", v)
	elseif t == "boolean" then
		return tostring(v)
	end
	return "null"
end

function daw.emit(key, value)
	print(key .. " " .. json(value))
	io.stdout:flush()
end

-- A new session at this rate and tempo, with nothing connected to the backend's outputs: the
-- dummy backend's outputs carry latency, and with them connected every track plays that much
-- early, the plug-in's transport position included.
--
-- Given DRIVER, the dummy backend runs with it. "Half Speed" takes twice a block's duration of wall
-- time for every block: the same samples, blocks, tempo and transport, only slower. A plug-in whose
-- own thread works ahead of the audio has twice the time for it, so a busy machine does not make
-- it late; whatever it does late is just as late in samples.
function daw.new_session(dir, rate, bpm, driver)
	local backend
	if driver then
		-- The tool's create_session keeps a backend that is already there, and starts it.
		backend = AudioEngine:set_backend("None (Dummy)", "Unit-Test", "")
		assert(not backend:isnil(), "Ardour's dummy backend is missing")
		assert(backend:set_driver(driver) == 0, "the dummy backend has no driver " .. driver)
	end
	assert(create_session(dir, dir:match("([^/]+)$"), rate), "create_session failed")
	daw.driver = backend and backend:driver_name() or "Normal Speed"
	local tm = Temporal.TempoMap.fetch_writable()
	tm:set_tempo(Temporal.Tempo(bpm, bpm, 4), Temporal.timepos_t(0))
	Temporal.TempoMap.update(tm)
	Session:master_out():output():disconnect_all(nil)
end

function daw.tempo_at(sample)
	return Temporal.TempoMap.read():quarters_per_minute_at(Temporal.timepos_t(sample))
end

function daw.beats(ticks)
	return Temporal.Beats(ticks // daw.TPB, ticks % daw.TPB)
end

function daw.sample_at_ticks(ticks)
	return Temporal.TempoMap.read():sample_at_beats(daw.beats(ticks))
end

function daw.plugin_info(format)
	local info
	if format == "VST3" then
		info = ARDOUR.LuaAPI.new_plugin_info(daw.VST3_NAME, ARDOUR.PluginType.VST3)
	elseif format == "LV2" then
		info = ARDOUR.LuaAPI.new_plugin_info(daw.LV2_URI, ARDOUR.PluginType.LV2)
	end
	assert(info and not info:isnil(), "the plug-in is not found as " .. tostring(format))
	return info
end

-- A MIDI track, with this instrument or none, its input taken off the backend's ports.
function daw.new_midi_track(name, instrument)
	local one = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
	local list = Session:new_midi_track(one, one, false, instrument or ARDOUR.PluginInfo(), nil, nil, 1, name,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	assert(list:size() == 1, "new_midi_track failed")
	local track = list:front()
	track:input():disconnect_all(nil)
	return track
end

-- ACE Reasonable Synth, Ardour's own plain synth (Debian's ardour-lv2-plugins).
daw.ACE_URI = "https://community.ardour.org/node/7596"

function daw.add_synth(track, index)
	local synth = ARDOUR.LuaAPI.new_plugin(Session, daw.ACE_URI, ARDOUR.PluginType.LV2, "")
	assert(not synth:isnil(), "ACE Reasonable Synth is not found (ardour-lv2-plugins)")
	assert(track:add_processor_by_index(synth, index, nil, true) == 0, "the synth was not added")
	return synth
end

-- Ardour 7.3's Lua names no PluginPropertyAutomation (an LV2 property's automation); it comes
-- right after PluginAutomation in its enum.
local PROPERTY_AUTOMATION = ARDOUR.AutomationType.PluginAutomation + 1

-- Every parameter that Ardour can automate on a plug-in, as it describes them: an LV2 plug-in's
-- parameters are properties (patch:writable) in their own ranges, a VST3 plug-in's are ports,
-- normalised. Each entry: label, kind, the control, and what the descriptor says.
function daw.plugin_parameters(proc)
	local auto = proc:to_automatable()
	local list = {}
	for param in auto:all_automatable_params():iter() do
		local control = auto:automation_control(param, false)
		if not control:isnil() then
			local d = control:desc()
			local entry = { label = d.label, id = param:id(), control = control, lower = d.lower, upper = d.upper,
				default = d.normal, toggled = d.toggled, integer_step = d.integer_step, enumeration = d.enumeration,
				steps = d.rangesteps, unit_format = d.print_fmt, labels = {} }
			if param:type() == ARDOUR.AutomationType.PluginAutomation then
				entry.kind = "port"
				-- Only a port's descriptor is handed out writable, which the scale points need.
				local ok, _, _, pd = pcall(ARDOUR.LuaAPI.plugin_automation, proc, param:id())
				if ok then
					for name, value in pairs(ARDOUR.LuaAPI.desc_scale_points(pd)) do
						entry.labels[#entry.labels + 1] = { label = name, value = value }
					end
					table.sort(entry.labels, function(a, b) return a.value < b.value end)
				end
			elseif param:type() == PROPERTY_AUTOMATION then
				entry.kind = "property"
			end
			if entry.kind then list[#list + 1] = entry end
		end
	end
	return list
end

-- The parameter of this label, with the value as Ardour gives it the plug-in: a port's value as
-- the plug-in holds it, a property's as Ardour last sent it (Ardour 7.3 keeps no other).
function daw.parameter(proc, label)
	for _, p in ipairs(daw.plugin_parameters(proc)) do
		if p.label == label then
			p.value = function()
				if p.kind == "port" then return ARDOUR.LuaAPI.get_processor_param(proc, p.id) end
				return p.control:get_value()
			end
			-- The host's value of a plain value within the plug-in's own range low..high: the same
			-- in LV2, normalised in VST3.
			p.host_value = function(plain, low, high)
				return p.lower + (plain - low) / (high - low) * (p.upper - p.lower)
			end
			return p
		end
	end
	error("the plug-in has no parameter " .. label)
end

-- Sets a parameter now, as a user would, and waits for the engine to hand it over.
function daw.set_parameter(proc, label, plain, low, high)
	local p = daw.parameter(proc, label)
	p.control:set_value(p.host_value(plain, low, high), PBD.GroupControlDisposition.NoGroup)
	daw.wait_engine(0.1)
	return p
end

-- An automation lane that playback follows: points { { sample, plain value }, ... }, joined by
-- straight lines, or held until the next point if `steps`. A MIDI track's lanes are kept in beats,
-- to the tick: two points less than a tick apart fall together.
function daw.set_lane(p, points, low, high, steps)
	local list = p.control:to_ctrl():list()
	list:clear_list()
	list:set_interpolation(steps and Evoral.InterpolationStyle.Discrete or Evoral.InterpolationStyle.Linear)
	for _, point in ipairs(points) do
		list:add(Temporal.timepos_t(point[1]), p.host_value(point[2], low, high), false, false)
	end
	p.control:set_automation_state(ARDOUR.AutoState.Play)
	return list
end

-- A probe at this place of the track's processors (0 is before the instrument).
function daw.add_probe(track, index)
	local probe = ARDOUR.LuaAPI.new_luaproc(Session, daw.PROBE)
	assert(not probe:isnil(), "the probe script is not in ~/.config/ardour7/scripts")
	assert(track:add_processor_by_index(probe, index, nil, true) == 0, "the probe was not added")
	return probe
end

-- The track's MIDI output (added if it has none) to another track's MIDI input.
function daw.connect_midi(from, to)
	local out = from:output()
	if out:n_ports():n_midi() == 0 then out:add_port("", nil, ARDOUR.DataType("midi")) end
	local port = out:midi(0)
	port:disconnect_all()
	assert(port:connect(to:input():midi(0):name()) == 0, "MIDI connection failed")
end

-- Ardour 7.3's Lua makes no empty MIDI region: bounce the still empty track into one, fill its
-- model and lay it at the start. Add regions after all tracks and connections exist: a region laid
-- before later routing changes was at times never played.
-- notes: { { ticks = 1920, len = 480, note = 60, vel = 100, chan = 1 }, ... }
function daw.add_midi_region(track, len_samples, notes, name)
	local region = track:bounce_range(0, len_samples, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, name)
	assert(not region:isnil(), "bounce_range gave no region")
	local model = region:to_midiregion():model()
	local cmd = model:new_note_diff_command("notes")
	for _, n in ipairs(notes) do
		-- The channel counts from 0 here.
		cmd:add(ARDOUR.LuaAPI.new_noteptr(n.chan - 1, daw.beats(n.ticks), daw.beats(n.len), n.note, n.vel))
	end
	model:apply_command(Session, cmd)
	track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
end

-- Waits while the engine runs, counting its cycles, never the wall clock.
function daw.wait_until(cond, max_cycles)
	for _ = 1, max_cycles do
		if cond() then return true end
		ARDOUR.LuaAPI.wait_for_process_callback(1, 1000)
	end
	return cond()
end

function daw.cycles_for(seconds)
	return math.ceil(seconds * Session:nominal_sample_rate() / Session:get_block_size())
end

-- Waits until the engine has processed this many more seconds of samples.
function daw.wait_engine(seconds)
	local target = AudioEngine:processed_samples() + math.floor(seconds * Session:nominal_sample_rate())
	assert(daw.wait_until(function() return AudioEngine:processed_samples() >= target end, daw.cycles_for(seconds) * 4 + 100),
		"the engine stalled")
end

function daw.locate(sample)
	Session:request_locate(sample, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
	assert(daw.wait_until(function() return Session:transport_sample() == sample and Session:transport_stopped() end, 2000),
		"locate failed")
end

-- Arms the track and the session for recording. Arming is asynchronous: a session set to record
-- before the track's arming took effect played no regions.
function daw.arm(track)
	track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	assert(daw.wait_until(function() return track:rec_enable_control():get_value() > 0 end, 200), "track not armed")
	Session:maybe_enable_record(false)
end

-- Rolls from where the transport stands until it has gone `seconds` of session samples on, then
-- stops. Returns the sample it started from and the one it stopped at.
function daw.roll(seconds)
	local from = Session:transport_sample()
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	assert(daw.wait_until(function() return Session:transport_rolling() end, 2000), "the transport never rolled")
	local target = from + math.floor(seconds * Session:nominal_sample_rate())
	assert(daw.wait_until(function() return Session:transport_sample() >= target end, daw.cycles_for(seconds) * 4 + 2000),
		"the transport stalled")
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	assert(daw.wait_until(function() return Session:transport_stopped() end, 2000), "the transport never stopped")
	return from, Session:transport_sample()
end

-- What a probe has seen: { sample, status, note, vel, rolling } for every Note On and Note Off.
local PROBE_HEADER, PROBE_FIELDS = 8, 5

function daw.probe_count(probe)
	return probe:to_insert():plugin(0):to_luaproc():shmem():atomic_get_int(0)
end

-- Forgets what a probe has seen.
function daw.probe_reset(probe)
	local shm = probe:to_insert():plugin(0):to_luaproc():shmem()
	shm:atomic_set_int(1, 0)
	shm:atomic_set_int(0, 0)
end

function daw.probe_events(probe)
	local shm = probe:to_insert():plugin(0):to_luaproc():shmem()
	local count = shm:atomic_get_int(0)
	local mem = shm:to_int(0):array()
	local events = {}
	for i = 0, count - 1 do
		local at = PROBE_HEADER + PROBE_FIELDS * i
		events[#events + 1] = { sample = mem[at + 1], status = mem[at + 2], note = mem[at + 3], vel = mem[at + 4],
			rolling = mem[at + 5] == 1, index = i }
	end
	return events, mem[2]
end

-- The regions of a track: the file each was recorded into, where it lies in the session and
-- which part of its file it plays, in ticks.
function daw.track_regions(track)
	local regions = {}
	for r in track:playlist():region_list():iter() do
		regions[#regions + 1] = { name = r:name(), file = r:source(0):to_filesource():path(),
			position = r:position():ticks(), start = r:start():ticks(), length = r:length():ticks() }
	end
	return regions
end

-- Stops recording and waits for the takes to become regions (the butler makes them).
function daw.finish_recording(track, regions_expected)
	Session:disable_record(false, false)
	assert(daw.wait_until(function() return track:playlist():n_regions() >= regions_expected end, 1000),
		"the take became no region")
end

function daw.close()
	Session:save_state("", false, false, false, false, false)
	close_session()
	print("DONE")
end

return daw
