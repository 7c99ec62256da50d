-- Fills the empty session ardour7-new_session made (without a master bus) with the tracks of the
-- test, run by ardour7-lua:
--   make_session.lua <session folder> <session name> <region frames> <track>...
-- A track is "<name>|<input channels>|<plug-in type: LV2, VST3 or none>|<plug-in name or id>|<region
-- position>". Every track has two outputs, wired to the next two inputs of the master bus (made
-- here with two a track, so the Dummy back-end's few outputs need not match it), and one region,
-- at the position given, of a source the test fills with the known signal: Ardour writes the
-- source files (a bounce of the empty track), so the session holds nothing that Ardour did not
-- make. Region fades are off, so a region plays its file unchanged. The last line of output,
-- "saved", says all went well; before it, for every source file, "source <track> <channel>
-- <path>", and for every plug-in "plugin <track> <name> <inputs> <outputs>".

-- One line of output, its fields separated by tabs (names may hold spaces).
local function say (...)
	local words = { ... }
	for i = 1, select ("#", ...) do
		words[i] = tostring (words[i])
	end
	print (table.concat (words, "\t"))
end

local folder, name, frames = arg[1], arg[2], tonumber (arg[3])

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no Dummy back-end")
assert (load_session (folder, name), "cannot load the session")
Session:cfg ():set_use_region_fades (false)
-- Ardour connects new tracks in a thread of its own, which would race the wiring below.
ARDOUR.config ():set_output_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
ARDOUR.config ():set_input_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)

-- The master bus hands every input to its own output unpanned and feeds nothing: the export
-- reads its outputs.
local tracks = #arg - 3
assert (Session:master_out ():isnil (), "the session has a master bus already")
Session:add_master_bus (ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2 * tracks))
local master = Session:master_out ()
assert (not master:isnil () and master:n_inputs ():n_audio () == 2 * tracks, "cannot add the master bus")
master:panner_shell ():set_bypassed (true)
master:output ():disconnect_all (nil)

local master_input = 1
local session_end = 0
for i = 4, #arg do
	local track_name, inputs, kind, id, position = arg[i]:match ("^([^|]+)|(%d+)|([^|]+)|([^|]*)|(%d+)$")
	assert (track_name, "a track is <name>|<inputs>|<type>|<plug-in>|<position>: " .. arg[i])
	inputs, position = tonumber (inputs), tonumber (position)

	Session:new_audio_track (inputs, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	local track = Session:route_by_name (track_name):to_track ()
	assert (not track:isnil (), "cannot add the track " .. track_name)
	track:output ():disconnect_all (nil)
	for c = 0, 1 do
		assert (track:output ():audio (c):connect ("Master/audio_in " .. master_input) == 0)
		master_input = master_input + 1
	end

	-- A region of silence as long as the signal, written by Ardour, then placed.
	local region = track:bounce_range (0, frames, ARDOUR.InterThreadInfo (), ARDOUR.LuaAPI.nil_proc (), false, track_name)
	assert (not region:isnil (), "cannot bounce " .. track_name)
	local audio = region:to_audioregion ()
	for c = 0, audio:n_channels () - 1 do
		say ("source", track_name, c, audio:source (c):to_filesource ():path ())
	end
	track:playlist ():add_region (region, Temporal.timepos_t (position), 1, false, 0, 0, false)
	session_end = math.max (session_end, position + frames)

	if kind ~= "none" then
		local plugin = ARDOUR.LuaAPI.new_plugin (Session, id, ARDOUR.PluginType[kind], "")
		assert (not plugin:isnil (), "no " .. kind .. " plug-in " .. id)
		assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "cannot add " .. id .. " to " .. track_name)
		local insert = plugin:to_insert ()
		say ("plugin", track_name, insert:plugin (0):name (), insert:input_streams ():n_audio (),
			insert:output_streams ():n_audio ())
	end
end

-- The range the export covers; the test makes it the session range.
Session:locations ():add_range (Temporal.timepos_t (0), Temporal.timepos_t (session_end))
assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save")
close_session ()
say ("saved")
