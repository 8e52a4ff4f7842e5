ardour {
	["type"]    = "dsp",
	name        = "Kelvor DAW Test MIDI Probe",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Kelvor",
	description = [[Passes MIDI through and notes every Note On and Note Off it sees with the session sample it falls at, for the DAW tests to read from its shared memory.]]
}

-- Shared memory, 32-bit integers: [1] how many events are kept, [2] events that found no room;
-- from HEADER on, FIELDS per event: session sample, status byte, note, velocity, transport
-- rolling (1 or 0).
local HEADER = 8
local FIELDS = 5
local CAPACITY = 8192

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 } }
end

function dsp_init (rate)
	self:shmem ():allocate (HEADER + FIELDS * CAPACITY)
	self:shmem ():clear ()
end

function dsp_configure (ins, outs)
	n_out = outs
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)
	local ib = in_map:get (ARDOUR.DataType ("midi"), 0)
	if ib == ARDOUR.ChanMapping.Invalid then return end

	local shm = self:shmem ()
	local mem = shm:to_int (0):array ()
	-- While routes run, the session's transport sample is the first sample of this cycle, and the
	-- buffer's event times count from it.
	local cycle = Session:transport_sample ()
	local rolling = Session:transport_rolling () and 1 or 0
	local count = mem[1]
	for _, e in pairs (bufs:get_midi (ib):table ()) do
		local b = e:buffer ():array ()
		local kind = b[1] & 0xf0
		if e:size () == 3 and (kind == 0x90 or kind == 0x80) then
			if count < CAPACITY then
				local at = HEADER + FIELDS * count
				mem[at + 1] = cycle + e:time ()
				mem[at + 2] = b[1]
				mem[at + 3] = b[2]
				mem[at + 4] = b[3]
				mem[at + 5] = rolling
				count = count + 1
			else
				mem[2] = mem[2] + 1
			end
		end
	end
	-- The count last, so that a reader never sees an event half written.
	shm:atomic_set_int (0, count)
end
