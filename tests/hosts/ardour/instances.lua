-- Adds instances of one plug-in to a track and removes them again, round after round, and says
-- what the process's memory and time did; run by ardour7-lua on an empty session:
--   instances.lua <session folder> <session name> <plug-in type: LV2 or VST3> <plug-in name or id>
--                 <instances> <rounds>
-- Prints "start rss <kB>", then for every round "round <n> added rss <kB> ms <time to add them>"
-- and "round <n> removed rss <kB> ms <time to remove them>", with "each <n> <ms> ..." after the
-- first, the time to make and add each instance; last "done". Resident memory is
-- VmRSS of /proc/self/status: this process is Ardour itself.

-- One line of output, its fields separated by tabs (names may hold spaces).
local function say (...)
	local words = { ... }
	for i = 1, select ("#", ...) do
		words[i] = tostring (words[i])
	end
	print (table.concat (words, "\t"))
end

local folder, name, kind, id = arg[1], arg[2], arg[3], arg[4]
local instances, rounds = tonumber (arg[5]), tonumber (arg[6])

local function resident_kb ()
	local status = assert (io.open ("/proc/self/status"))
	local kb
	for line in status:lines () do
		kb = kb or tonumber (line:match ("^VmRSS:%s*(%d+) kB"))
	end
	status:close ()
	return kb
end

local function milliseconds ()
	return ARDOUR.LuaAPI.monotonic_time () / 1000.0
end

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no Dummy back-end")
assert (load_session (folder, name), "cannot load the session")
Session:new_audio_track (2, 2, nil, 1, "Instances", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = Session:route_by_name ("Instances")
assert (not track:isnil (), "cannot add the track")

-- One instance first, so the plug-in's library is loaded before the counting starts.
local first = ARDOUR.LuaAPI.new_plugin (Session, id, ARDOUR.PluginType[kind], "")
assert (not first:isnil (), "no " .. kind .. " plug-in " .. id)
assert (track:add_processor_by_index (first, 0, nil, true) == 0)
assert (track:remove_processor (first, nil, true) == 0)
first = nil
collectgarbage ()
say ("start", "rss", resident_kb ())

for round = 1, rounds do
	local added = {}
	local each = {}
	local started = milliseconds ()
	for i = 1, instances do
		local before = milliseconds ()
		local plugin = ARDOUR.LuaAPI.new_plugin (Session, id, ARDOUR.PluginType[kind], "")
		assert (not plugin:isnil (), "cannot make instance " .. i)
		assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "cannot add instance " .. i)
		added[i] = plugin
		each[i] = string.format ("%.3f", milliseconds () - before)
	end
	say ("round", round, "added", "rss", resident_kb (), "ms", milliseconds () - started)
	say ("each", round, table.unpack (each))

	started = milliseconds ()
	for i = 1, instances do
		assert (track:remove_processor (added[i], nil, true) == 0, "cannot remove instance " .. i)
		added[i] = nil
	end
	collectgarbage ()
	say ("round", round, "removed", "rss", resident_kb (), "ms", milliseconds () - started)
end

close_session ()
say ("done")
