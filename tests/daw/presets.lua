-- The presets: ardour7-lua presets.lua FORMAT SESSION_DIR BPM RATE
--
--   "kelvor": the plug-in -> probe. The presets as Ardour lists them and finds them by their labels
--             (KELVOR_DAW_PRESET_NAMES, "|" between them); a roll of the fresh plug-in, which holds
--             no ball; one preset chosen, then a roll from the start: its scene plays.
--
-- Prints SETUP and PRESETS for check.py.
local daw = dofile(os.getenv("KELVOR_DAW_LUA") .. "/lib.lua")
local format, dir = arg[1], arg[2]
local bpm, rate = tonumber(arg[3]), tonumber(arg[4])

local CHOSEN = "Crowd in a fast triangle"
local ROLL = 3.0

daw.new_session(dir, rate, bpm)
local kelvor = daw.new_midi_track("kelvor", daw.plugin_info(format))
local probe = daw.add_probe(kelvor, 1)
daw.emit("SETUP", { format = format, bpm = bpm, rate = rate, chain = { kelvor:nth_plugin(0):display_name(), kelvor:nth_plugin(1):display_name() } })

daw.locate(0)
daw.roll(ROLL)
local fresh = daw.probe_events(probe)

-- As the plug-in's instance lists them: Ardour finds a VST3's program list only there.
local plugin = kelvor:nth_plugin(0):to_insert():plugin(0)
local labels = {}
for preset in plugin:get_info():get_presets(false):iter() do labels[#labels + 1] = preset.label end
-- Each preset the build made, by its label: a VST3's are found so, though its list stays empty.
local found = {}
for label in os.getenv("KELVOR_DAW_PRESET_NAMES"):gmatch("[^|]+") do found[label] = plugin:preset_by_label(label) ~= nil end
found["No such preset"] = plugin:preset_by_label("No such preset") ~= nil
local preset = plugin:preset_by_label(CHOSEN)
local loaded = preset ~= nil and plugin:load_preset(preset)
daw.wait_engine(0.5)
daw.probe_reset(probe)
daw.locate(0)
daw.roll(ROLL)
local chosen = daw.probe_events(probe)

daw.emit("PRESETS", { labels = labels, found = found, chosen = CHOSEN, loaded = loaded, fresh = fresh, events = chosen })
daw.close()
