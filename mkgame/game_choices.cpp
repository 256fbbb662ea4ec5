// The choices the synthetic game makes where the game's own data is not
// known: each says what the generator puts there and why that will do.
#include "mkgame/game.h"

namespace mkgame {

// Each entry is a pair: the choice, then the reason it will do. Neighbouring string literals join
// into one, so only the comma between the two texts keeps them apart. The entries are prose:
// changing a number here changes no generated file. The code holds its own copy, as ROOF_HEIGHT
// does for the roofs' 6400, projectiles_of for the shots' kinds and PICTURES for the bitmap ids
// and sizes, so edit both together. Several texts contain %s or %d as plain words, so a text must
// be printed as an argument, not as the format.
const game_choice GAME_CHOICES[] = {
    {"Imports whose slot no caller fixes lie in their DLL's block in alphabetical order between the fixed ones",
     "the fixed slots themselves follow the linker's alphabetical order, and every other import is found by name"},
    {"The runtime library's KERNEL32 imports form a second block from 0xc90840, reached by the thunks 0x4d18d8 "
     "(GetEnvironmentStrings) and 0x4d18de (ExitProcess)",
     "the game's own KERNEL32 block has no room for them between its fixed slots; the host runs the runtime itself"},
    {"GetActiveWindow and wsprintfA form a USER32 block of their own at 0xc90654",
     "the formatted print is called through 0xc90658, past the WINMM block"},
    {"COMCTL32 imports InitCommonControls by ordinal 17 at 0xc906f4, then the image-list functions",
     "the ordinal's slot is fixed; the rest are found by name"},
    {"The initialiser table runs the platform library's global objects and the shell's lists, all at priority 32, "
     "in the order of their routines' addresses",
     "the objects do not depend on each other's order; address order is the linker's"},
    {"Every data kind's folder is the game folder itself (\".\", with the fall-backs), joined by \"%s\\\\%s\"; the "
     "movies' kind is looked up on the disc drive, whose marker file is KX5.EXE",
     "the player copies the whole CD into one folder"},
    {"The registry key is Software\\Quistmoor\\Vorrhal 2\\1.0.1 and the value names are plain words that fit "
     "their room",
     "only the host's registry file reads them"},
    {"The default controls: the arrows move through menus (actions 0 to 3), Return accepts (17), the mouse "
     "button and Insert click (19: with no mouse device in the engine a click on a front-end item counts through that "
     "key), Escape goes back (20), Space skips (22), R picks at random (32); in the round A accelerates (38), Z brakes (37), X reverses (39), the arrows steer (34, 35), T is the turbo (41), F the machine guns (42), G the chosen weapon (43) and its arming (76), Q and W step the weapons (45, 44); the spare entries bind action 127 to nothing. On a game pad the d-pad moves "
     "through menus (the POV's inputs 45 to 48), its first button accepts (1), its second goes back (2), its fourth "
     "picks at random (4); the round's actions have no pad input, so a player binds them on the input "
     "configuration",
     "the front end's screens and the car's input read those actions"},
    {"The scene's far margin setting (the word 0x4e8444) is 20000, the polygons' far-plane depth (the float "
     "0x4e82b4)",
     "the sphere test widens the far plane by it: with 0 a group or mesh that tests its sphere is culled once it "
     "lies further off than its radius; no sphere need reach beyond where its polygons are clipped"},
    {"The pitch table steps a semitone: entry k is 2^((k - 24) / 12)", "entry 24 is the reference, as the game's"},
    {"The DirectX and DirectPlay identifiers are the published ones, the game's DirectPlay application GUID the one "
     "its sessions run under; the game's own Direct3D device GUID is made up",
     "the emulation compares the interface identifiers; discovery looks for the game's application GUID"},
    {"The texts (car, level and file names, questions) are made up to fit the room between their neighbours",
     "the game's code only passes their addresses"},
    {"Each front-end file lies in SHELLDB1 under the name its text gives, the sound bank SHELL.BNK in the game "
     "folder, the movie in MOVIES",
     "the file names are the executable's texts"},
    {"The line-up's pictures SHELLDB1\\LINEUP2.TIM to LINEUP12.TIM are LINEUP1.TIM's picture at a quarter of its "
     "width and height (160 x 120), which the screen shows in its top left corner",
     "the line-up names its picture by the level; full-size copies would take the folder past its 16 MB"},
    {"The sound bank has 64 programs, one voice pair of one 8-bit 22050 Hz sample each",
     "the shell plays sounds 27 to 29; the others are there for the round, whose specials' launch sounds reach 61 "
     "(a program past the bank's count plays nothing)"},
    {"The music disc is KX5.CUE with one raw file: track 1 data, tracks 2 to 14 a second of a tune each, track 11 "
     "(the title's) four seconds",
     "the title plays track 11; the rounds play the others"},
    {"The opening movie is 40 Indeo 3 key frames of 256 x 192 at 10 a second with 8-bit mono sound",
     "the movie device plays any Indeo AVI; key frames need no earlier picture"},
    {"Every sprite font cuts its glyphs (the game's lettering, 8 x 10 cells) from one 256 x 128 picture, "
     "SHELLDB1\\FONTS.IMG, on texture page 511, in the fonts' colour 1 on the colour key 255 (the page's "
     "transparent texel) around the strokes; its image record lies at 0x4e9900",
     "the fonts' pictures are files the image records name; one picture serves every font"},
    {"The engine's two table files are TABLE1.DAT (4096 bytes) and TABLE2.DAT (2048 bytes), rising ramps",
     "the game reads them whole at start-up and nothing on its route looks into them"},
    {"The music plays at 80 percent (the word 0x4e7cc0)", "loud enough to hear, below the effects"},
    {"The movie device's commands work on the alias m; the movies play at full volume (the word 0x4e86cc is 100)",
     "the game passes the command texts by address; the emulated device takes these words"},
    {"The error table's entries 2 and 3 (the movie's) are warning boxes (0x30) captioned \"Vorrhal 2\" (0x4e2af2), "
     "their texts from 0x4e9d00; the other entries stay empty",
     "the movie's are the boxes a missing or damaged file of the synthetic game brings up"},
    {"The history movie is MOVIES\\HIST.AVI (8 pictures), the common ending MOVIES\\ENDING.AVI and every car's "
     "ending MOVIES\\CAR.AVI (4 each; every record of 0x4e81d0 names it, at 0x4ea500), silent 16 x 16 Indeo 3 key "
     "frames at 10 a second; the credits are SHELLDB1\\CREDIT1.TIM to CREDIT7.TIM (the format \"%s%d.TIM\" with the "
     "text SHELLDB1\\CREDIT), the early ends' pictures SHELLDB1\\END4.TIM and END8.TIM, each a small captioned "
     "picture drawn at the top left",
     "the game only passes the names; the folder must stay within its 16 MB, which it nearly filled already"},
    {"The first attract demo plays level 2 (the byte 0x4e8020)",
     "any level from 1 to 8 will do; the demo then steps through the others"},
    {"The box that tells a member the host removed it is captioned \"Vorrhal 2\" (0x4e154e) and says \"The host "
     "removed you.\" (0x4e155f)",
     "the lobby passes both by address"},
    {"The level files are LEVELS\\L<n>.DPC and .TPC, the car files CARSDB\\ and a two-letter stem; the synthetic "
     "game has files for levels 1 to 12 (7 and 9 both load DEN's terrain, by the arena set-up's default row) and for "
     "all fifteen cars",
     "the names are the executable's texts; every level a player can choose needs its files"},
    {"Level 1's terrain is FWY's preset: an 8000-unit square floor in one ground zone, a ramp rising 300 over 1000 "
     "units, a raised section behind it, 79 route nodes on a ring of radius 2800 linked both ways",
     "the presets fix the counts; the shapes only have to hold a ramp, a raised section and a route; a computer car "
     "leaves the route to drive straight at a target only in its own zone; FWY's file keeps its one zone (the "
     "preset's 19 still go to the zone-count word) so that level 1 plays as every reviewed run of it did"},
    {"The other ten arenas (DISH, ICE, LAVA, PARIS, HKONG, ROOF, DEN, SWAMP, CYB, SROOF) are square floors of 6000, "
     "9000, 8000, 10000, 24000, 7000, 9000, 6000, 6000 and 5000 units, from the origin but PARIS's from "
     "(-5000, -10000), HKONG's from (-12000, -12000), ROOF's from (13000, 16000) and DEN's from (0, -4500), so that "
     "each holds the places its arena's own code fixes (PARIS's tower pivot, HKONG's track course, ROOF's level "
     "event, DEN's player events), cut into the preset's zones (round(sqrt(n)) "
     "rows of near-equal rectangles, the first rows one longer; the GRP's own count byte is the preset's), their "
     "route nodes the preset's count on a ring of radius 0.35 side round the middle (ICE's as below), each linked to the nodes before "
     "and after it and naming the zone it lies in; the preset's tiles (less the extra ones) are shared out to the "
     "zones in order, tile i to zone i x zones / tiles: a zone's first tile a ramp 3/10 of the zone long rising to "
     "the arena's raised height (DISH: a bowl 3/20 of the zone wide rising to its rim; LAVA and PARIS: a triangle "
     "ramp), its second a raised plate in the zone's middle fifth, the rest 40-unit flat pads on the floor; HKONG's "
     "two extra tiles (the moving surfaces) are flat 208 x 480 rectangles on the floor's middle in no zone's run; "
     "raised heights 150, 120, 200, "
     "150, 200, 250, 150, 100, 150, 250",
     "the presets fix the counts and the start points; every tile and zone is used by the probes as the game's "
     "files use them, and a car can drive every arena's ring"},
    {"LAVA's zones that no route node lies in (its four corners and four in the middle) are burning ground (kind 2), "
     "their floor squares drawn glowing; every other zone of every arena is plain ground (kind 0)",
     "the lava burns a car that leaves the ring without setting a car alight at its start"},
    {"HKONG's route nodes lie on an ellipse round (0, -1800), 11584 across and 4104 along, turned so that start "
     "point 11 lies at (-11584, -1800) on track vehicle 0's first straight, inside zone 10; L8.DPC ends with the two "
     "track vehicles (targets 506 and 507): trams 200 wide and 384 long, yellow and blue, each a group of its body "
     "and a box (-110..110, -200..200, -48..140 in its own frame) that the cars' contact points strike",
     "a vehicle is shown, and so strikes a car, only while a human car is on a zone with moving surfaces (4 to 11, "
     "14, 15, 17, 18); the player, who takes start point 11 in the synthetic game's round, stands in the lane 1400 "
     "ahead of vehicle 0's start; the moving surfaces' size is the one the vehicles' code poses round their middle"},
    {"HKONG's world holds four kiosks before the track vehicles, targets of kind 501 (two-step switches: standing, "
     "rubble) at (-6000, 6000), (-2000, 6000), (2000, 6000) and (6000, 6000), north of the course and off the "
     "route; its crate (target 500) comes after the vehicles",
     "the car hits damage the vehicles as targets 4 and 5 of the level's target count, and a destroyed vehicle's "
     "code steps target objects 4 and 5, so four targets come before them; with the vehicles at 1 and 2 a car's "
     "blow on a vehicle damaged nothing"},
    {"HKONG's model ends, after its target actors, with the boss car's claw (kind 249), a steel hub with two "
     "magenta jaws, a root of its own on an offset node at (11000, 11000, 400), the floor's far corner",
     "the boss event's weapon handler swings the claw bound from the kind-249 object over the boss and throws it at "
     "the player's car, and no level held one; the claw is drawn where it lies, so it lies where the arena's other "
     "rounds never look, and the boss pulls it to itself on its first frame"},
    {"ICE's floor lies 4800 up: its 35 zones are hexagons pointed at both ends of x (shape 1), 2240 wide and 1200 "
     "deep, in five columns 1680 apart from x = 20, the odd columns 600 higher, numbered up column 0, down column "
     "1, and so on; every zone's floor, tile, route node, pickup and wall stands on that height; the model draws "
     "each section that has a node of its own as an offset node (object 3100, its attribute B the section) at the "
     "section's middle holding its hexagon, those of the sections it carries (7 and 8 on 6; 14, 20, 23 and 27 on "
     "13, 19, 22 and 26) and their ramps and plates, and holds the collapse marker (object 3103), a red and yellow "
     "beacon at step 1 and nothing at step 0; the route nodes lie on a ring of radius 3800 turned by -68 degrees",
     "the game sinks a car below 3840 in this arena and shakes its sections round 4800; the sections that fall "
     "first are 0 to 5 (column 0) under a human car, so the ring puts start points 65 and 63 on section 1 and 61 on "
     "section 2, and node 8, where the computer cars turn when a section starts, on section 30, which never falls"},
    {"Every level's model holds the world root (id 1) with its floor (a mesh to a row of 1000-unit squares in the "
     "arena's two colours), each zone's ramp and plate, the pickups' boxes and the four walls, then pickups 401 and "
     "403 0.3 of a node's spacing before and after each start point, the crate (target 500) on zone 0's plate (on "
     "the floor's middle where zone 0 has none), the effects' animations, the HUD's images and the radar's arrows "
     "as level 1's; every level's pages are level 1's",
     "level 1's model is the pattern; pickups half a node from a start point would meet those of the next where the "
     "start points are neighbours (SWAMP, CYB, SROOF)"},
    {"Level 1's objects: the world root (id 1) with the floor, the ramp and the raised section, pickups 401 and 403 "
     "on the ring nodes beside each start point, and a crate (target 500) on the raised section",
     "a car leaving its start point drives over a pickup whichever way it heads"},
    {"FWY's warp 0 goes from (2300, 7147) to (1500, 900); its kind-b landmarks 1 and 2 (objects 4006 and 4007, "
     "pieces 1 and 2, offset nodes at (0, -42, 240)) are two pairs of green pillars 400 high at (150, 150) and "
     "(450, 150), and (150, 380) and (700, 80), each pair's rubble a two-step switch of kind 4005 in its slot; no "
     "objects 4008 and 4009; a remote drop (406, entity 20, its volume 400 units wide) at (1208, 970) and the timed "
     "event's target (508, blue) at (819, 1063), 300 and 700 units on from the exit along the way of a car that "
     "leaves the player's start (5960, 5999) turned west of north-west, with the drop's model (2209) and the warp's "
     "effect (693) as roots; nothing stands on the line from the start along its heading, where the other rounds "
     "on level 1 drive and fire, nor on the south lane (y 300..500) the tournament's first round drives along; the floor stays 0..8000, so that the timed event's place (-18360, 13040, 1840) "
     "lies 20000 units out, past the walls, where no car comes",
     "the game puts every kind-b piece at (0, -42, 240) and breaks landmarks 1 and 2 only at a remote drop's blast "
     "within 800 of it (FWY's one zone is not the section 6 that the landmarks' mark gives them), so the warp lets "
     "the car out near them and the drop lies on its way on from there, wide enough for a car's corners to strike "
     "it; no blast or step looks at landmarks 3 and 4; the timed event plays its show at its own place whatever "
     "lies there and needs no ground, and a floor reaching it would move every start point, route and picture of "
     "level 1, which the front end's, the cars' and the network rounds are played on; a car standing at the exit "
     "has the target in its guns' reach, and the target's box stays until the event's finale"},
    {"Level 1's objects end with the HUD's images (object 1260): a group of five sprite meshes, the eight weapon "
     "slots' list bars (30 x 7), the special weapon's bar (30 x 7), the digits 0 to 9 (5 x 7), the eight slots' "
     "large icons (32 x 32, a texel in from their rectangles) and an empty spare; each rectangle gives its last "
     "texel, as the reader adds one to width and height",
     "loading it sets up the HUD's panels and the weapon and digit sprites; the images are the level's data"},
    {"The level's texture container holds a second page (256 x 128, own colour table, transparency flag) with the "
     "HUD's pictures on colour key 255: per slot a bar and a white-framed diamond in the slot's colour (red, "
     "orange, yellow, green, cyan, blue, violet, pink), the special weapon's yellow bar, and the digits in light "
     "green, and the radar's four white edge arrows (11 x 6 ahead and behind, 6 x 11 at the sides, objects 1290 to "
     "1293 after the HUD's images, a mesh of one rectangle each); the bars end 6 and 10 texels short of their "
     "sprites",
     "the pictures only have to tell the slots apart and leave the counts that the HUD prints beside them visible"},
    {"Level 1's objects hold the effects' animations before the HUD's images, each a sprite mesh with one "
     "rectangle per frame: explosion (654), blast (687), frost (664) and smoke (the smoke burst 663 and smoke a, b "
     "and c 660 to 662 share one run of frames) 16 frames each in 31 x 31 rectangles of 32 x 32 cells on a third "
     "page (256 x 256); spark (653) and puff (665) 4, ricochet (656) 8, the four debris animations (670 to 673) 4, "
     "contrail (652) 8, flame (650) 10 and lightning (658) 10 frames in 15 x 15 rectangles of 16 x 16 cells on a "
     "fourth page (256 x 128); both pages have their own colour table and the transparency flag, the pictures "
     "drawn on colour key 255: a fireball that swells, cools to soot and breaks up, a shock ring, grey smoke that "
     "grows and thins, six arms of frost, four shrinking rays, a tumbling chunk in metal, dark plate, rust and "
     "yellow paint, a fading puff, a flickering tongue of flame, a zigzag bolt",
     "the store reads each animation's frames from the level's model; the sizes only have to show an effect at "
     "the presets' sizes; lightning keeps to the 10 frames its preset plays, as 30 would run past the store into "
     "the fonts' block at 0x5024d0"},
    {"Level 1's world root holds a six-faced box (volume class 6) 160 units a side around each pickup, its hit code "
     "the pickup's kind, its parameter the pickup's entity number (the order of the pickups, also at the pickup "
     "object's +22 and its offset's +16), its depth face the lower height side",
     "the car hits collect a pickup only through a struck volume; the entity number ties the hit to the object hidden"},
    {"Level 1's floor is walled by four boxes 2000 units thick past its edges, with the world root's code (1, "
     "struck as geometry) and the inner side as the depth face",
     "without a struck volume at the edge a car drives off the floor"},
    {"The car statistics set-up stores the generic values, varied, for car types 32, 48, 64 and 80, and a human "
     "car's base acceleration (+176: 16, 20, 12, 14), which only these tables give; types 64 and 80 (the opponents "
     "the round's route takes) have a health base of 1; types 16 and 96 to 208 (the tournament's other opponents) "
     "take type 32's values with a health base of 1; type 224 takes the generic values with a weight (+122) of 20 "
     "instead of 28; type 240 (the boss) takes type 32's values with the boss preset's stores over them (+80 -40, "
     "+216 0, +66..+72 50, 30, 60, 50, +76 115, +78 40, +224 20, +122 50, +212 -20, +214 20, +220 and +222 0) and a "
     "health base of 1",
     "the extractor needs per-type stores; the cars should differ in speed and strength, and one machine-gun hit "
     "or one strike of type 48's weapon arc should destroy an opponent within a short round; a tournament arena is "
     "won only when all six of its opponents are destroyed; a slam holds only a lighter car, and with every car "
     "of one weight none is ever held: type 224, a hidden car no round's opponent drives, is the lighter one; the "
     "game stores no block for the boss, whose second life the preset sets up: the first life ends at one hit as "
     "every opponent's, the second takes the preset's 110"},
    {"The computer drivers' weapon weights (0x4e64dc, a 24-byte record per car type): with the target ahead "
     "every type draws its special (choice 0) 40 times in 100 and nothing (choice 8 with no special letter) "
     "otherwise; with the target behind the draw is nothing",
     "computer cars fire their specials at the player; the other choices launch the level's weapon objects, which "
     "the levels do not all hold yet"},
    {"Each car's file (CARSDB\\<stem>.DPC) holds, after the car's root (its type's id), the models its special "
     "shows as roots of their own: the projectile models of its shots (type 16: 2301; 64: 2201; 80: 2322; 128: "
     "2326; 144: 2321; 224: 2201 and 2202; 240, the boss: 2301 in magenta), small boxes along the flight in the shot's colour; type 208 the "
     "strike's shadow (2325), a dark blade low over the ground; type 192 carries its slam arm (201, a transform "
     "node on the bonnet) with the claw (202) at the arm's tip inside its root",
     "the loader keeps the last model of each projectile kind it meets and binds the strike's object from the "
     "node of kind 2325, so the car whose special needs them brings them into every round it drives in; the "
     "arm and claw are transform nodes because the slam turns them by their matrices"},
    {"The save and load screens' slots are the values SAVE1 to SAVE6 (both formats \"SAVE%d\"), an unused slot "
     "reads EMPTY, the slot buttons SLOT 1 to SLOT 6; the bottom buttons' texts, the message boxes' captions and the "
     "name field's first text stay empty; the screens' pictures are SHELLDB1\\SAVE.PCX and LOAD.PCX",
     "each of those texts has one byte of room; the label functions read the values by the names the formats give"},
    {"Level 4's model (LAVA) also holds the armoury behind the player's start (its sixth start point): pickups "
     "404, 411, 413 and 419 1250 back, 364 and 861 to the outside and 352 and 882 to the inside of its line, 430 "
     "1500 and 406 1700 back on the line, 417 and 418 2150 and 2400 back; and, as roots of their own, the models "
     "of the rolling weapon (2210) and the boss car's (2214), the timed mine (2212), the remote drop (2209), the "
     "shield (2217), the target marker (249) and the shots 2208, 2201 and 2202, each a few small boxes",
     "no other level has pickups past 401, 403 and 406 or the weapons' models; the pickups' boxes are children of the "
     "world's root, out of reach of the hiding of a taken pickup's node, so a car standing on one takes it again "
     "every frame until its weapons are full (a gap of the synthetic layout, not the game's rule), and each refill lies on a way of its own (those a car reversing "
     "from the start takes as it steers right or left for 30 or 45 frames); the arena's own round drives away from "
     "them, so one level shows every pickup and weapon object without changing what the other rounds see (level 9, "
     "which no round plays, is no single arena: its opponent count wraps)"},
    {"The pickups' respawn interval (the word 0x4e6a30) is 600 frames",
     "a taken pickup stays away for a while; with 0 one pickup is shown again every frame"},
    {"The HUD's anchors put the radar 90 left of the top right corner, the own health, energy and target 12 from "
     "the top left, the message 60 above and 48 left of the bottom's middle, the weapons in the bottom right (the counts 24 left "
     "of the corner, right of the large icon) and the special weapon and speed in the bottom left, with their "
     "results for 640 x 480 in the table; view 0 shows the HUD and the radar (bytes 0x4e685c, 0x4e685e)",
     "the anchors are the game's data; every element should lie on a 640 x 480 screen apart from the others"},
    {"The HUD's texts: the message line's texts of messages 0 to 9 (the computer cars left, \"ALL RIVALS DOWN\", "
     "\"1 RIVAL LEFT\", \"n RIVALS LEFT\") and 33 (\"REPAIRED\") from 0x4e9c00; the typed codes' messages 23 to "
     "31, 36 to 40 and 43 to 49 from 0x4ea200, each the code's word (CODES for the master's 43 and 44) and ON or OFF (40 \"AMMO ADDED\", 49 \"NO CODES "
     "IN A NETWORK GAME\"); the other messages none; the "
     "car-type list (15 int16 at 0x4e7428) 16, 32, ... 240 and by that index the front end's car names as the "
     "target's names; the mode text \"MODE   0\"; the speed template \"  0\"",
     "the texts are the game's data; the message shown most is the count of computer cars left"},
    {"The warp set-up stores, per level, every warp's paired index, gate and exit (mkgame/arena_features.cpp): "
     "FWY one warp; PARIS, LAVA, ROOF, ICE, DEN (level 7) and HKONG three, warp 0 one way, warps 1 and 2 the two "
     "ways between two gates, each the other's pair; DISH and levels 9 to 12 none; every height 0 but ICE's 4800 "
     "(the height its sections' shaking holds), every exit 800 "
     "units clear of every gate; the arenas' floors are taken as 0..8000 square, PARIS's as x -4000..4000, "
     "y -8000..0 round its tower's pivot (0, -6144), HKONG's round (0, -2400) inside the track vehicles' course",
     "the route cells a computer car takes after a warp name warps 1 and 2 apart only in HKONG, and none for DISH; "
     "the extractor takes warp constants only for levels 1 to 8; positions only have to lie on each arena's floor"},
    {"LAVA's, ROOF's and DEN's warps: warp 0's gate lies on the player's way from its start (LAVA node 14 to "
     "(3700, 7600), exit (700, 7650) in the burning corner; ROOF node 17 to (16050, 22500), exit (19000, 17000); "
     "DEN node 2 to (6820, 3500), exit (4000, -3000)); warps 1 and 2 lie between two corners off the route's "
     "ring (LAVA (6800, 1200) and (1200, 1200); ROOF (14000, 17000) and (19300, 22300); DEN (700, -2500) and "
     "(8000, -3500)), each exit 1000 short of the other gate",
     "a warp is seen when a car meets its gate: the player's start and heading decide where; a gate on the ring "
     "would be taken by the computer cars all the time and be busy when the player comes"},
    {"ROOF's and SROOF's floors lie 6400 up: every zone's floor height, tile, route node, pickup, wall and level "
     "object stands on that height",
     "in levels 5 and 12 a car below 6000 has fallen off the roofs and the player's car is lost at once; ROOF's "
     "level event at (16376, 19792, 5600) then lies under its floor"},
    {"Every level's model holds a gate for each warp its set-up stores: a box 300 units round the gate "
     "and 300 above and below it, struck with hit code 694 + the warp's index, a violet pad on the floor there "
     "and a pale one at the exit; and, where the level has warps, one object of kind 693 (a violet column), the "
     "warps' effect model",
     "the car-hit resolution starts a human car's warp only when all four of its corners strike the gate, so the "
     "gate is wider than any car"},
    {"The levels with target actor tables but FWY (PARIS, ROOF, ICE, HKONG, CYB) hold three actors: animation "
     "nodes of three steps (in the air, standing, struck down) of kinds 514, 516 and 517 in slots 0, 1 and 2",
     "an actor's object must be an animation node; one of each kind shows the walkers, the stander and the "
     "silent walker, and ROOF's slot 1 is the one its code puts at a fixed point"},
    {"Those levels also hold the target-hit object (kind 669): a two-step switch whose second step, a white flash, "
     "is an animation of three frames 40 ticks apart whose last, reached in view, triggers the switch back",
     "an actor's hit moves that object to where it was struck and steps it; only levels with actors strike one"},
    {"ICE's collapse reset stores, after its section loop, for each section that falls and has its own node "
     "(0 to 28 but the carried 7, 8, 14, 20, 23, 27) its six neighbours in a hexagon grid of five columns of seven "
     "(numbered up column 0, down column 1, ...; odd columns half a section higher; a carried zone counts as its "
     "carrier), the reroute node 8 (a start point on the sections that never fall) and a weight of the zones it "
     "takes down (6: 3; 13, 19, 22, 26: 2; the rest 1)",
     "the carried zones must border their carrier; with these weights the progress reaches 6, 18, 25 and 29 as the "
     "groups 0-5, 6-17, 18-24 and 25-28 fall, each opening the next, and 29 ends the falling"},
    {"The target actors' tables (0x4e7cc8 to 0x4e7fec, mkgame/arena_features.cpp): walkers go between points 2500 "
     "to 5000 apart across open floor, the others stand on points spread over the arena; PARIS's clear of its "
     "tower's foot and of the line it falls along; ICE's stay on column 4 of "
     "its sections (x 7600 to 8400), HKONG's inside the track vehicles' course; ROOF's slot-1 actor stands at "
     "(18115, 17465), 1000 units on from ROOF's warp 0 exit along the player's way, and splashes 200 beyond; "
     "ROOF's place points spread over its floor (x 13000..20000, y 16000..23000); CYB's eight on the player's way "
     "from its start (node 8) to the west wall (y 960, x 300 to 1350, off the route's ring); every height 0 but "
     "ICE's 4800 and ROOF's 6400",
     "the tables are the game's data; an actor only has to stand where a car can reach it, and not on floor that "
     "falls"},
    {"The targets the level events fire at are step switches of the target's kind in the world (ROOF: 519 at "
     "(15985, 18572) and 509 600 beyond it on the player's way out of warp 0's exit; DEN: player 1's 510 at "
     "(3610, -1551) beyond warp 0's exit, player 2's at its event's place (3904, 3816); SROOF: eighteen of kind 500, "
     "the one at pool slot 17 at (700, 66) beside the south wall, the rest in a row at y 4600), each a 140-wide "
     "pillar 500 high with a code-0 box round it, a wreck and the pieces its destruction throws; the target "
     "damage's debris block and the level event's scratch (0x4e7fec, 0x4e7ff4) hold the direction (0, 0, 4095)",
     "a target must be an animation node in the world for the loader to file it and for a strike to carry its kind "
     "and list position; the level events' places are the game's own; the pieces only have to fly"},
    {"SROOF holds burnable marker 1 (object 5100, a mesh with the marker's number at +20): a 120-unit crate "
     "standing at (900, 250), beside the target of pool slot 17, on a texture page of its own (page 4 of level "
     "12's pages: sixteen bands from dark red to yellow, one colour-table entry each), and an object of kind 688",
     "the fire that the target's destruction starts at its foot lights a marker within 279 units, and the sweep "
     "that lighting starts runs over the marker's own colour table, so the crate must not share a page with the "
     "floor or the effects; the loader files kind 688 through a function that does nothing"},
    {"PARIS's tower (the mount) throws its blasts at its four feet 300 units round its pivot (0, -6144) when it "
     "starts to fall, at its foot (0, -6144, 100) while it tilts, along its middle (1500 up in its own frame) and "
     "at five points 600 apart on the line x = 0 from y = -5544 where it lies; its parts fly off toward +y",
     "the points are the game's data, read by the mount's code; the pivot is the one the tower's reset fixes, and "
     "the tower's matrix turns a point above it toward +y as it tilts"},
    {"The computer cars' start sets place car k of variant v on ring node (6 + 10 (k + v)) mod n, n the node count "
     "of the row's level's arena (rows 1 to 8: FWY, DISH, PARIS, LAVA, ROOF, ICE, DEN, HKONG), heading for the next "
     "node; the coin toss writes 0, 0, 3 and viewer 0",
     "every case must write all twelve fields; the third word is the count of car models, three"},
    {"The level select's carousel offers levels 1 to 9; its typed-code flags (the bytes 0x4e8060) are 22, 23 and "
     "24, set by the codes S W A M P, C Y B and S K Y (the key sequences at 0x4e6a84, the word 0x4e6be4 1 so that "
     "the handler acts), which choose levels 10, 11 and 12; the network screens' flags (0x4e805c) are 35, 36 and 37",
     "flags 21 to 30 need no master code and 22 to 30 clear when read, so a code chooses its level once; 35 to 37 "
     "are the flags the hidden-arena setting answers"},
    {"The car select's typed-code flags (the bytes 0x4e8064) are 25, 26 and 27, set by the codes N I G H T and "
     "W A T C H (the key sequences after the levels' at 0x4e6a84), which unlock cars 12 (Nightshade, by the "
     "game's name table) and 13 (Warden); no code sets 27, whose event the screen ignores",
     "flags 21 to 30 need no master code and 25 to 27 clear when read, so a code unlocks its car once per typing; "
     "the car select clears them as it opens, so a code counts only when typed there; R, the "
     "menus' random choice, is in neither"},
    {"Every other number the typed-code handler acts on has a code, a word typed as capital letters: MAYHEM 0 (the "
     "single-player master), PHANTOM 1, STEEL 2, PAINT 3, SPECIAL 4, BOOST 5, AMMO 6, MISSILE 7, BULLETS 8, JUMP 18, "
     "DUCK 19, CLOCK 20, FPS 21, LINK 31 (the network master), ECHO 32, BELL 33, ATLAS 34, BOG 35, NET 36, CLOUD 37, "
     "KING 38; numbers 9 to 17, which do nothing, and 27 to 30, which no module reads, have none",
     "the words are the game's data; no word begins another (the tree would fire the shorter one first) and none "
     "holds R; the codes of the round (0 to 8, 18 to 21, 32) hold no G, the round's weapon key, which would fire as "
     "the code is typed; the list (174 bytes) fits its 349"},
    {"The options screen's scene shows the history button (9005) as the other four, and the two options' values as "
     "rows of blocks: the computer drivers' difficulty (item 9006) three steps, the world globe (item 9007) two",
     "the screen loads GameSetup's 1 and 1 into them and stores back what they hold; without a choice there it "
     "would store 255"},
    {"The pause menu's item labels lie from 0x4e1bc0, below the banner texts", "the tables hold only their addresses"},
    {"The globe turns 40 degrees a level, its markers climb 20 a level (scales 1.0); the line-up stands the "
     "opponents 40 units apart", "the screens only place models by them"},
    // The network screens.
    {"The network screens' picture class 0x4e50d8 loads with 0x4a2ea0, releases with 0x4a2fdc, decodes with "
     "0x4a3494, places with 0x4a2ffc and reads the header with 0x4a3438",
     "the screens call its slots 0 (load), 3 (release) and 7 (place); loading calls slots 3, 8 and 4"},
    {"The network screens' backgrounds are PCX files in SHELLDB1 (NETWORK, NETJOIN, NETHOST, LOBBY) and every "
     "arena of 1 to 9 shares one 302 x 228 picture, ARENA.PCX, named at 0x4ea400; the arenas 10 to 12, which typed "
     "codes unlock, share HIDDEN.PCX, named at 0x4ea480",
     "the file names are the executable's texts; one picture per arena is not needed to choose one, but a run must "
     "see when a hidden one is chosen"},
    {"The PCX shift tables put the three 8-bit planes at 8, 3, -3 (RGB565) and 7, 2, -3 (RGB555)",
     "each plane's top five bits land in its field of the pixel"},
    {"The network screens' default names DRIVER, ACE and VORRHAL GAME lie from 0x4ea420; their registry value "
     "names are NetConnection, NetSessionName and NetGameType; the lobby's state names (WAITING, READY, HOST, from "
     "0x4ea440), the lobby and join texts and the network results table's column heads are made up",
     "the host's settings name the player and the session by NetPlayerName, NetPlayerCallsign and NetSessionName"},
    {"The duel variant (pellvane-mkgame --duel), for the network rounds' cases only: level 1's ten start nodes lie "
     "300 apart on the line y = 2000 from x = 2600 to 5300, each linked only to node 0, moved to the line's middle "
     "(3950, 2000); every other file is the standard folder's",
     "with random start points 670 to 4000 apart facing random ways, a 10-unit bullet never meets the other car; "
     "on the line every car faces along it toward the middle, within the machine gun's reach of any other"},
    {"The set pieces stand on the line the player's car takes from its arena's first start point toward the next "
     "route node: DISH's remote drop (pickup 406) 300 units ahead, its kind-a landmark 1 (objects 4001, three legs "
     "and a top, pieces 1..4 at +16 of offset nodes) 800 ahead and 350 toward the floor's middle, landmarks 2..4 "
     "round (1500, 1500), (4500, 1500) and (1500, 4500), each landmark's rubble a two-step switch of kind 4000 in "
     "its slot; the burning object (3006, a pillar 400 high) 1500 ahead with a volume round it of code 3005 and its "
     "four burn points (3003, two-step switches) 220 off its corners",
     "a landmark breaks only at a remote drop's blast within 800 of a piece, the burning object only at a weapon's "
     "hit on a world volume of code 3005 or 3006: the player picks the drop up, fires the guns ahead and sets the "
     "drop off beside the landmark"},
    {"PARIS's tower (object 3201) is a transform node at (0, -6144, 0), 3000 high along its z axis, its three base "
     "parts (3202..3204) 400 round it; PARIS's remote drop (406) lies 300 ahead of the player's start",
     "the mount's code fixes the pivot (0, -6144, 240) and turns the tower about it; only a remote drop's blast "
     "within 1199 of the pivot starts the fall"},
    {"SWAMP's eastern ground zone (zone 1, where the player starts) is water (ground kind 3), its floor drawn blue; "
     "its model holds five pooled splashes (683, offset nodes, pool index 0..4 at +16, each carrying a two-step "
     "splash switch of kind 684 in the same slot) and the wake (681) as a root of its own",
     "a car standing on water splashes and draws the wake under it; kind 4 would sink the player's car"},
    {"LAVA's model holds five kind-B effect objects (690, offset nodes, pool index 0..4 at +16, each carrying a "
     "two-step switch of kind 691 in the same slot whose second step is a tongue of flame) and ICE's five pooled "
     "blasts (685, each with a two-step switch of kind 686 whose second step is a ball of fire, an animation of three "
     "frames 40 ticks apart whose last, reached in view, triggers the switch back to its first step); a kind-B "
     "effect's switch stays on its second step once placed",
     "a car that first stands on burning ground places the next kind-B object under it, a collapsing section the "
     "next blast; the blast code places a blast only in a slot whose switch is back on its first step and steps "
     "none back itself: that is the blast model's own animation"},
    {"The blow a ground fire deals an arena actor (the three words 0x4e6a5c) and the vector a level event's first "
     "stage hands its debris burst (the four int16 0x4e7ff4) point straight up: (0, 0, 4095) and (0, 0, 4095, 0)",
     "both are the game's data, read and never written by its code; an actor struck by fire is flung as by any "
     "blow, and the level object's debris flies up"},
    {"The input configuration's 16 rows bind, in order, actions 38, 37, 39, 35, 34, 41, 40, 36, 42, 43, 76, 45, 44, "
     "70, 71, 72, named by made-up words; the keys' names are the scan codes' usual ones (\"?\" where a code has none), "
     "the joystick's NONE, B1..B32, the six axes each way and the hat's four, the mouse's NONE and its four moves and "
     "three buttons; their texts lie from 0x4e9e00 and 0x4ea000; the key dialog's help and status lines are made up, a "
     "refusal's or clash's two texts the same words",
     "the screen shows the names and compares only the status texts with each other"},
    {"The input configuration's background is SHELLDB1\\INPUT.PCX (640 x 480), the key dialog's SHELLDB1\\KEYDLG.PCX "
     "(320 x 340, drawn at 160, 77), the audio dialog's SHELLDB1\\AUDIO.PCX (640 x 480), each a titled gradient",
     "the screens load PCX pictures by these names; their widgets are drawn over them"},
    {"The text button's slot 200 reads its check state with obj_get_c4; the image widget's class (0x4e50fc) creates a "
     "static control and takes its set-up flag with en2_nop; the combo box's class (0x4e5bd0) passes its "
     "notifications to en4_widget_fire_a; the trackbar's (0x4e5970) has only the common widget slots",
     "the screens call those slots; the common slots answer every other message as the network screens' classes do"},
    {"The text button's class (0x4e5d80) draws its owner-drawn window with en7_widget_draw_item (slot 160, "
     "0x4a4e00): its twelve pictures through slot 228 (en7_widget_draw_bitmap), the focus frame as the default "
     "picture (slot 232, en7_draw_focus_frame 0x4a5060, shown when the button has the focus) and its caption "
     "through slot 236; the picture button's class (0x4e5e70) draws with en7_text_button_draw_item (slot 160, "
     "0x4a45f4), which reads its four picture slots, with en2_button_state (slot 204) and the face for the "
     "disabled state (slot 172)",
     "the text buttons load their pictures into the twelve slots from +220 that only the first draws; the default "
     "picture takes the focus flag and the button's frame colours, as the focus frame does"},
    {"The executable holds a resource section at 0xca0000 with the bitmaps the screens load by id, 8 bits a pixel "
     "with two colours, each as large as the button or label it is drawn on: a frame a pixel wide and the button's "
     "word in the captions' 5 x 7 letters, centred (blue face and white ink; pressed or highlighted yellow with "
     "dark ink; disabled grey): 117, 118 TITLE and 119, 120 BACK (140 x 23, pressed and normal); the save screen's "
     "114, 116 GO ON and its slots' 211, 212 without a word (400 x 25); the connection and join screens' 121, 123 "
     "JOIN (122 disabled) and 124, 125 HOST (209 disabled); the host screen's 126, 127 GO, the arena arrows 128, "
     "129 and 130, 131 (40 x 100, a triangle), the game types 137, 138 DEATHMATCH, 135, 136 LAST CAR and 139, 140 "
     "EVERY ARENA (260 x 19, the second lit); the lobby's 144, 146 START (145 disabled), 147, 148 READY, 157, 158 "
     "NOT READY, 149, 150 REMOVE, 141, 142 OPEN, 155, 156 LOCKED, 151, 152 TO ALL and 153, 154 TO ONE (96 x 23), "
     "and its image list's 132, 133, 134, 173 (20 x 20, plain colours); the input configuration's device buttons "
     "180, 181 KEYBOARD and 176, 177 JOYSTICK (213 disabled; 135 x 23, off and on), 202, 199 OK, 179, 178 and 175, "
     "174 DEFAULTS, its rows' 183, 182 without a word (140 x 20) and the key dialog's 206, 205 OK, the first of each "
     "pair the normal face; the audio dialog's labels 224, 225 DEVICE "
     "(202), 220, 221 SPEAKERS and 218, 219 WAVE (252), 216, 217 CD (184), 214, 215 BASS (95), 226, 227 TREBLE "
     "(124) and 222, 223 DEFAULTS (242), 33 high, the first of each pair the highlight",
     "the ids, sizes and which picture of a pair is which state are the screens' own; the looks and words are "
     "made up, the network buttons having no caption of their own"},
    {"The application's window class (0x4e61d8) hands WM_KEYDOWN to en2_key_event (slot 44), WM_KEYUP to "
     "en2_key_release (slot 40) and WM_SYSKEYDOWN to en2_f10_key (slot 124); WM_CHAR and WM_SYSKEYUP stay unhandled",
     "the three are the main window's handlers of the window-message keys; which slot holds which is the game's data, "
     "and these are the messages whose words they read (the key's code; the F10 handler reads no word of the system "
     "key's and answers \"not handled\", as the system-key slots' rule expects)"},
    {"The join screen's player list formats each player's row from the text \"%s\" at 0x4e2f5a: the long name alone",
     "the row shows the player's name; the text is the game's own, and without one every row would be empty"},
    {"The mouse's swapped-buttons setting starts unread (the word 0x4e86a8 is 1)",
     "the first mouse object then assigns the primary button; with the word 0 no click on a front-end screen "
     "counts"},
};
// Taken from the table's own size, so an added or removed entry needs no change here. The line
// must stay below the table in this file, because the number of entries is known only once the
// initialiser has been seen.
const int GAME_CHOICE_COUNT = int(sizeof GAME_CHOICES / sizeof GAME_CHOICES[0]);

} // namespace mkgame
