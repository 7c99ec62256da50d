-- Opens the test's saved session again, says what it holds, and saves and closes it; run by
-- ardour7-lua:
--   check_session.lua <session folder> <session name>
-- For every track "track <name> regions <count> position <frame> length <frames>" (of its first
-- region), "connection <track> <output> <master bus input>" for every input of the master bus an
-- output feeds, and for each processor the track shows its user, in order, "processor <track> <name>
-- <plug-in type, or none> <active: 1 or 0>": a plug-in that could not be restored stays in the
-- track as a processor of no type. The last line, "saved", says all went well.

-- One line of output, its fields separated by tabs (names may hold spaces).
local function say (...)
	local words = { ... }
	for i = 1, select ("#", ...) do
		words[i] = tostring (words[i])
	end
	print (table.concat (words, "\t"))
end

local folder, name = arg[1], arg[2]

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no Dummy back-end")
assert (load_session (folder, name), "cannot load the session")
local master = Session:master_out ()

for route in Session:get_tracks ():iter () do
	local track = route:to_track ()
	local count, first = 0, nil
	for region in track:playlist ():region_list ():iter () do
		count = count + 1
		first = first or region
	end
	assert (first, "no region on " .. track:name ())
	say ("track", track:name (), "regions", count, "position", first:position ():samples (),
		"length", first:length ():samples ())
	for c = 0, track:n_outputs ():n_audio () - 1 do
		for m = 0, master:n_inputs ():n_audio () - 1 do
			local input = master:input ():audio (m):name ()
			if track:output ():audio (c):connected_to (input) then
				say ("connection", track:name (), c, input)
			end
		end
	end
	local i = 0
	while true do
		local processor = track:nth_processor (i)
		if processor:isnil () then
			break
		end
		if processor:display_to_user () then
			local insert = processor:to_insert ()
			local kind = insert:isnil () and "none" or ARDOUR.PluginType.name (insert:type ())
			say ("processor", track:name (), processor:name (), kind, processor:active () and 1 or 0)
		end
		i = i + 1
	end
end

assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save")
close_session ()
say ("saved")
