#!/usr/bin/env bash
# Moves the tree into one top-level folder per layer, one CMake library each, and rewrites every
# path that names the old places. Run once, from a clean checkout, then build and test:
#   bash tools/relayout.sh && VEYROL_WERROR=ON bash tools/dev.sh test
# It refuses a tree that has been moved already or has changes not committed. Files it does not
# know go with their folder's default destination; it prints each of them, and every old path it
# could not rewrite, for a look by hand. Once it has run, this script has no further use.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -d platform ] || [ -e services ] || [ -e runtime ] || [ -e toolkit ] || [ -e engines ]; then
  echo "relayout: the tree is laid out already (no platform/, or services/ runtime/ toolkit/ engines/ exist)" >&2
  exit 1
fi
if ! git diff --quiet || ! git diff --cached --quiet; then
  echo "relayout: commit or stash the changes first, so the moves stand alone" >&2
  exit 1
fi

python3 - <<'PY'
import os, re, subprocess, sys
from pathlib import Path

def git(*args):
    return subprocess.run(["git", *args], check=True, capture_output=True, text=True).stdout

tracked = [p for p in git("ls-files").splitlines() if os.path.exists(p)]
tracked_set = set(tracked)
notes = []          # files placed by default, shown at the end

# --- Where the files go ---------------------------------------------------------------------
# platform/display by the stem of the file name. Anything else there goes to runtime/, except
# what the display list's own files include (that goes down with them) and what includes the
# toolkit (that goes up to it).
DISPLAY_TABLE = {
    "display": ["node", "render", "theme", "accessible_role", "accessible_roles", "role", "roles",
                "display_context", "canvas", "geometry"],
    "runtime": ["runtime", "scheduler", "animator", "animation", "transition", "transitions",
                "field_router", "input_router", "focus_ring", "accessibility", "native_anchor",
                "alert_stack", "scene_manager", "map_services", "metrics", "trace", "tracing"],
    "toolkit": ["button", "switch", "segmented_control", "tab_bar", "table_view", "effect_node",
                "effect_design"],
    "maps": ["map_tiles"],
}
stem_room = {s: room for room, stems in DISPLAY_TABLE.items() for s in stems}

def stem(path):
    return Path(path).name.split(".")[0]

INCLUDE = re.compile(r'#include\s+"([^"]+)"')
def includes(path):
    try:
        return INCLUDE.findall(Path(path).read_text(errors="replace"))
    except OSError:
        return []

# Renamed includes keep their runs in order: each run of adjacent quoted includes sorted.
QUOTED = re.compile(r'#include "[^"]+"')
def sort_include_runs(text):
    lines, out, run = text.split("\n"), [], []
    for l in lines + [None]:
        if l is not None and QUOTED.fullmatch(l):
            run.append(l)
            continue
        out += sorted(run)
        run = []
        if l is not None:
            out.append(l)
    return "\n".join(out)

display_files = [p for p in tracked if p.startswith("platform/display/")]
room_of = {}
unknown_display = []
for p in display_files:
    s = stem(p)
    if s in stem_room:
        room_of[p] = stem_room[s]
    else:
        room_of[p] = "runtime"
        unknown_display.append(p)
# A header and its source stay together: the pairs share a stem.
by_stem = {}
for p in display_files:
    by_stem.setdefault(stem(p), []).append(p)
changed = True
while changed:
    changed = False
    for p in unknown_display:
        if room_of[p] != "runtime":
            continue
        if any(inc.startswith("platform/display/") and room_of.get(inc) == "toolkit" for inc in includes(p)):
            for q in by_stem[stem(p)]:
                room_of[q] = "toolkit"
            changed = True
    for p in display_files:
        if room_of[p] != "display":
            continue
        for inc in includes(p):
            if inc not in room_of or room_of[inc] != "runtime":
                continue
            pair = by_stem[stem(inc)]
            # A file the table puts higher comes down only when nothing in it needs what stays up.
            if inc not in unknown_display and any(room_of.get(i) in ("runtime", "toolkit")
                                                  for q in pair for i in includes(q) if i not in pair):
                continue
            for q in pair:
                room_of[q] = "display"
                if q not in unknown_display:
                    notes.append(f"{q} -> display/ (the display list includes it, and it needs nothing above)")
            changed = True
for p in unknown_display:
    notes.append(f"{p} -> {room_of[p]}/ (not in the table)")

# The display list must stand without the runtime: an include from one of its files up into a
# file bound for runtime/ or toolkit/ has to be cut in the code first. Nothing is moved then.
upward = [f"{p} includes {inc} (bound for {room_of[inc]}/)"
          for p in display_files if room_of[p] == "display"
          for inc in includes(p) if room_of.get(inc) in ("runtime", "toolkit")]
if upward:
    sys.exit("relayout: nothing moved; the display list still includes what goes above it:\n  " +
             "\n  ".join(upward))

# Root-level tests by the part of the name before the first "_" (and a few by the whole name).
TEST_ROOM_BY_NAME = {
    "display_effect_design_test.cpp": "toolkit",
    "display_map_tiles_test.cpp": "maps",
    "navigation_bar_test.cpp": "toolkit",
    "map_fixture.h": "screens",
    "store_test_support.h": "store",
}
TEST_ROOM_BY_AREA = {
    "base": "base", "sms": "base", "window": "base", "nmea": "maps", "geocoding": "maps", "maps": "maps", "store": "store",
    "display": "runtime", "runtime": "runtime", "services": "services",
    "widgets": "toolkit", "toolkit": "toolkit", "messaging": "messaging", "state": "state",
    "script": "driver", "driver": "driver", "headless": "engines/headless",
    "app": "app", "navigation": "app",
    "home": "screens", "control": "screens", "settings": "screens", "map": "screens",
    "data": "screens", "about": "screens", "screens": "screens",
}

STRIPPED_PREFIXES = {"base", "store", "geocoding", "display", "widgets", "messaging", "script", "app"}
renamed_tests = {}   # old program name -> new one
moves = {}   # old path -> new path
removed = []
for p in tracked:
    parts = p.split("/")
    if p in ("platform/CMakeLists.txt", "nmea/CMakeLists.txt", "widgets/CMakeLists.txt"):
        removed.append(p)
    elif p.startswith("platform/api/"):
        moves[p] = "services/" + p[len("platform/api/"):]
    elif p.startswith("platform/display/"):
        moves[p] = room_of[p] + "/" + parts[-1]
    elif p.startswith("platform/geocoding/"):
        moves[p] = "maps/" + p[len("platform/geocoding/"):]
    elif p.startswith("platform/headless/"):
        moves[p] = "engines/headless/" + p[len("platform/headless/"):]
    elif p.startswith("platform/qt/"):
        moves[p] = "engines/qt/" + p[len("platform/qt/"):]
    elif p.startswith("platform/script/"):
        moves[p] = "driver/" + p[len("platform/script/"):]
    elif p.startswith("platform/maps/"):
        moves[p] = "maps/" + p[len("platform/maps/"):]
    elif p.startswith(("platform/sms/", "platform/window/")):
        # Plain text and arithmetic the Qt engine hands on: the bottom room, beside the text helpers.
        moves[p] = "base/" + parts[-1]
    elif p.startswith("platform/"):
        moves[p] = "runtime/" + p[len("platform/"):]
        notes.append(f"{p} -> {moves[p]} (platform/ had no such folder)")
    elif p.startswith("nmea/"):
        name = p[len("nmea/"):]
        moves[p] = "maps/" + (name if name.startswith("nmea") else "nmea_" + name)
    elif p.startswith("widgets/"):
        moves[p] = "toolkit/" + p[len("widgets/"):]
    elif p.startswith("tests/qt/"):
        moves[p] = "tests/engines/qt/" + p[len("tests/qt/"):]
    elif len(parts) == 2 and parts[0] == "tests" and re.search(r"\.(cpp|h)$", parts[1]):
        name = parts[1]
        room = TEST_ROOM_BY_NAME.get(name) or TEST_ROOM_BY_AREA.get(name.split("_")[0])
        if room is None:
            notes.append(f"{p} stays (no room for its name)")
            continue
        # The folder says the library now: a prefix that named it goes (widgets_switch_test.cpp
        # becomes toolkit/switch_test.cpp). Screens' tests keep the screen in their names.
        prefix = name.split("_")[0] + "_"
        if prefix[:-1] in STRIPPED_PREFIXES and name.endswith("_test.cpp"):
            renamed_tests[name[:-4]] = name[len(prefix):-4]
            name = name[len(prefix):]
        moves[p] = f"tests/{room}/{name}"

clash = [new for new in moves.values() if new in tracked_set and new not in moves]
if clash:
    sys.exit("relayout: these destinations exist already: " + ", ".join(clash))

programs = [Path(n).stem for n in moves.values() if n.endswith("_test.cpp")]
programs += [p.stem for p in Path("tests").glob("*/*_test.cpp") if str(p) not in moves]
same = sorted({n for n in programs if programs.count(n) > 1})
if same:
    sys.exit("relayout: nothing moved; two test programs would be named each of: " + ", ".join(same))
twice = sorted({new for new in moves.values() if list(moves.values()).count(new) > 1})
if twice:
    sys.exit("relayout: nothing moved; two files would go to each of: " + ", ".join(twice))
kept_cmake = []   # what the removed CMake files said beyond sources and links
for p in removed:
    for line in Path(p).read_text().split("\n"):
        if line.strip() and not re.match(r"\s*(#|add_library|target_link_libraries|target_include_directories|"
                                         r"file\(GLOB|if\(|endif|add_subdirectory|\)|[A-Za-z_/.${}]+\)?$)", line):
            kept_cmake.append(f"{p}: {line.strip()}")

# Includes found beside the including file rather than from the top: after the moves, one in
# the same folder stays a bare name, any other is named from the top.
relative = {}   # new path of the including file -> {old include text: new include text}
for p in tracked:
    if not p.endswith((".h", ".cpp")):
        continue
    here = os.path.dirname(p)
    for inc in includes(p):
        target = os.path.normpath(os.path.join(here, inc))
        if os.path.exists(inc) or not os.path.isfile(target) or (p not in moves and target not in moves):
            continue
        new_p, new_t = moves.get(p, p), moves.get(target, target)
        relative.setdefault(new_p, {})[inc] = (os.path.basename(new_t)
                                               if os.path.dirname(new_t) == os.path.dirname(new_p) else new_t)

# Paths in scripts and CMake files that climb with "../" to a place that moves: the same climb
# from the file's new folder to the place's new one.
def moved_place(path):
    if path in moves:
        return moves[path]
    for old_dir, new_dir in DIRECTORY_MOVES:
        if path == old_dir or path.startswith(old_dir + "/"):
            return new_dir + path[len(old_dir):]
    return path

DIRECTORY_MOVES = [("tests/qt", "tests/engines/qt"), ("platform/qt", "engines/qt"),
                   ("platform/headless", "engines/headless"), ("platform/script", "driver"),
                   ("platform/api", "services"), ("platform/geocoding", "maps")]
CLIMB = re.compile(r"((?:\.\./)+)([A-Za-z0-9_.@-]+(?:/[A-Za-z0-9_.@-]+)*)")
climbs = {}   # new path of the file -> {old text: new text}
for p in tracked:
    if p.endswith((".h", ".cpp")) or p == "tools/relayout.sh":
        continue
    try:
        text = Path(p).read_text()
    except (UnicodeDecodeError, OSError):
        continue
    here = os.path.dirname(p)
    for m in CLIMB.finditer(text):
        target = os.path.normpath(os.path.join(here, m.group(0)))
        if target.startswith("..") or not os.path.exists(target):
            continue
        new_here, new_target = os.path.dirname(moves.get(p, p)), moved_place(target)
        if new_target == target and new_here == here:
            continue
        climbs.setdefault(moves.get(p, p), {})[m.group(0)] = os.path.relpath(new_target, new_here or ".")

for old, new in sorted(moves.items()):
    Path(new).parent.mkdir(parents=True, exist_ok=True)
    git("mv", old, new)
for p in removed:
    git("rm", "-q", p)
# The sms: URI and the window scale join the bottom room's library.
joined = sorted(Path(new).name for old, new in moves.items()
                if old.startswith(("platform/sms/", "platform/window/")) and new.endswith(".cpp"))
if joined:
    base_cmake = Path("base/CMakeLists.txt")
    text = base_cmake.read_text()
    m = re.search(r"add_library\(veyrol_base ([^)]*)\)", text)
    if not m:
        sys.exit("relayout: base/CMakeLists.txt has no add_library(veyrol_base ...)")
    text = text[:m.end(1)] + " " + " ".join(joined) + text[m.end(1):]
    base_cmake.write_text(text)
for gone in ("platform", "widgets", "nmea", "tests/qt"):
    for d in sorted(Path(gone).rglob("*"), reverse=True) + [Path(gone)]:
        if d.is_dir() and not any(d.iterdir()):
            d.rmdir()
for p, renames in climbs.items():
    text = Path(p).read_text()
    for was, now in renames.items():
        text = re.sub(r"(?<![A-Za-z0-9_.-])" + re.escape(was) + r"(?![A-Za-z0-9_.@/-])", now, text)
    Path(p).write_text(text)
for p, renames in relative.items():
    text = Path(p).read_text(errors="surrogateescape")
    for inc, to in renames.items():
        text = text.replace(f'#include "{inc}"', f'#include "{to}"')
    Path(p).write_text(sort_include_runs(text), errors="surrogateescape")

# --- Every path that names an old place ------------------------------------------------------
pairs = dict(moves)
for old, new in [("platform/api", "services"), ("platform/headless", "engines/headless"),
                 ("platform/qt", "engines/qt"), ("platform/script", "driver"),
                 ("platform/geocoding", "maps"), ("platform/maps", "maps"), ("platform/sms", "base"),
                 ("platform/window", "base"), ("tests/qt", "tests/engines/qt")]:
    pairs[old + "/"] = new + "/"
    pairs[old] = new
keys = sorted(pairs, key=len, reverse=True)
path_re = re.compile(r"(?<![A-Za-z0-9_.\-])(" + "|".join(re.escape(k) for k in keys) + r")(?![A-Za-z0-9_])")

TARGETS = {"veyrol_platform_api": "veyrol_services", "veyrol_script": "veyrol_driver",
           "veyrol_widgets": "veyrol_toolkit", "veyrol_geocoding": "veyrol_maps",
           "veyrol_nmea": "veyrol_maps", "veyrol_display": "veyrol_toolkit",
           "veyrol_sms": "veyrol_base", "veyrol_window": "veyrol_base"}
target_re = re.compile(r"\b(" + "|".join(TARGETS) + r")\b")

def dedupe_words(line):
    seen, out = set(), []
    for w in line.split(" "):
        if w.startswith("veyrol_") and w in seen:
            continue
        seen.add(w)
        out.append(w)
    return " ".join(out)

# A folder named alone in backticks keeps its slash when its new name is one word (`services/`).
def rename(m):
    to = pairs[m.group(1)]
    if "/" not in to and m.string[m.end():m.end() + 1] == "`":
        to += "/"
    return to

this = "tools/relayout.sh"
current = [p for p in git("ls-files").splitlines() if os.path.exists(p) and p != this]
for p in current:
    f = Path(p)
    raw = f.read_bytes()
    if b"\0" in raw:
        continue
    text = raw.decode("utf-8", errors="surrogateescape")
    new = path_re.sub(rename, text)
    if f.name == "CMakeLists.txt" or f.suffix == ".cmake":
        new = "\n".join(dedupe_words(target_re.sub(lambda m: TARGETS[m.group(1)], l)) if target_re.search(l) else l
                         for l in new.split("\n"))
    if new != text and f.suffix in (".h", ".cpp"):
        new = sort_include_runs(new)
    if new != text:
        f.write_bytes(new.encode("utf-8", errors="surrogateescape"))

# --- CMake: one library per room, linking downward ------------------------------------------
def sources(room):
    return sorted(str(p.relative_to(room)) for p in Path(room).glob("*.cpp"))

ROOM_TARGET = {"base": "veyrol_base", "services": "veyrol_services", "maps": "veyrol_maps",
               "display": "veyrol_display", "store": "veyrol_store", "runtime": "veyrol_runtime",
               "toolkit": "veyrol_toolkit", "messaging": "veyrol_messaging", "state": "veyrol_state",
               "screens": "veyrol_screens", "app": "veyrol_shell", "driver": "veyrol_driver",
               "engines/headless": "veyrol_headless"}

def included_rooms(room):
    found = set()
    for f in Path(room).rglob("*"):
        if f.suffix not in (".h", ".cpp"):
            continue
        for inc in includes(f):
            first = inc.split("/")[0]
            key = "/".join(inc.split("/")[:2]) if first == "engines" else first
            if key != room and key in ROOM_TARGET:
                found.add(ROOM_TARGET[key])
    return found

def library(room, target, comment, public, private=""):
    # What the files include decides the links, on top of the layer's own.
    extra = sorted(included_rooms(room) - set(public.split()))
    if extra:
        public = " ".join(public.split() + extra)
    headers_json = any("nlohmann/" in f.read_text(errors="replace") for f in Path(room).glob("*.h"))
    if headers_json and JSON not in public:
        public = (public + " " + JSON).strip()
        private = " ".join(w for w in private.split() if w != JSON)
    srcs = sources(room)
    lines = [f"# {comment}"]
    if srcs:
        lines.append(f"add_library({target}\n  " + "\n  ".join(srcs) + ")")
        lines.append(f"target_include_directories({target} PUBLIC ${{PROJECT_SOURCE_DIR}})")
        link = f"target_link_libraries({target} PUBLIC {public}" if public else f"target_link_libraries({target}"
        if private:
            link += f" PRIVATE {private}"
        if public or private:
            lines.append(link + ")")
    else:
        lines.append(f"add_library({target} INTERFACE)")
        lines.append(f"target_include_directories({target} INTERFACE ${{PROJECT_SOURCE_DIR}})")
        if public:
            lines.append(f"target_link_libraries({target} INTERFACE {public})")
    Path(room, "CMakeLists.txt").write_text("\n".join(lines) + "\n")

JSON = "nlohmann_json::nlohmann_json"
library("services", "veyrol_services",
        "What the core asks of an engine: plain types and one interface per kind of service.", "")
library("maps", "veyrol_maps",
        "Engine-free map data: NMEA sentences to fixes, Nominatim's URLs and answers, tile definitions.",
        "veyrol_services veyrol_base", JSON)
library("display", "veyrol_display",
        "The display list: nodes, drawing to a canvas, the theme, a node's accessible role.",
        "veyrol_services veyrol_base", JSON)
library("runtime", "veyrol_runtime",
        "Runs the display list: time, transitions, input and focus, alerts, scenes, native anchors.",
        "veyrol_display veyrol_services veyrol_base", JSON)
library("toolkit", "veyrol_toolkit",
        "The widgets the screens are built of.", "veyrol_runtime veyrol_display veyrol_base", JSON)
library("driver", "veyrol_driver",
        "The script driver: commands in, transcript lines out, against either engine's host.",
        "veyrol_toolkit veyrol_runtime veyrol_base", JSON)
library("engines/headless", "veyrol_headless",
        "The in-memory engine and its host: exact virtual time, answers from fixed tables.",
        "veyrol_driver veyrol_toolkit veyrol_runtime veyrol_base", JSON)
Path("engines/CMakeLists.txt").write_text(
    "add_subdirectory(headless)\nif(VEYROL_QT)\n  add_subdirectory(qt)\nendif()\n")

# app/ last: its program joins the engines and the driver, and asks which engines were built.
ORDER = ["base", "services", "maps", "display", "store", "runtime", "toolkit", "messaging",
         "state", "screens", "driver", "engines", "app"]
OLD_ROOMS = {"base", "nmea", "platform", "store", "state", "messaging", "widgets", "screens", "app"}
top = Path("CMakeLists.txt").read_text().split("\n")
out, placed = [], False
for line in top:
    m = re.fullmatch(r"add_subdirectory\((\w+)\)", line)
    if m and (m.group(1) in OLD_ROOMS or m.group(1) in ORDER):
        if not placed:
            out += [f"add_subdirectory({r})" for r in ORDER]
            placed = True
        continue
    out.append(line)
if not placed:
    sys.exit("relayout: no add_subdirectory list of the libraries in CMakeLists.txt")
Path("CMakeLists.txt").write_text("\n".join(out))

# --- The tests: one folder per library, each program links the library it tests ---------------
TEST_LINKS = {
    "base": ("The base alone.", "veyrol_base veyrol_test_support"),
    "services": ("The service interfaces alone.", "veyrol_services veyrol_test_support"),
    "maps": ("The map data alone.", "veyrol_maps veyrol_test_support"),
    "store": ("The store alone.", "veyrol_store veyrol_test_support"),
    "display": ("The display list, on the headless engine.", "veyrol_display veyrol_headless veyrol_test_support"),
    "runtime": ("The runtime, on the headless engine.", "veyrol_runtime veyrol_headless veyrol_test_support"),
    "toolkit": ("The widgets, on the headless engine.", "veyrol_toolkit veyrol_headless veyrol_test_support"),
    "messaging": ("Messaging, on the headless engine.", "veyrol_messaging veyrol_headless veyrol_test_support"),
    "state": ("The app's records, in the whole app.", "veyrol_test_app"),
    "driver": ("The script driver, on the headless engine.", "veyrol_driver veyrol_headless veyrol_test_support"),
    "engines/headless": ("The headless engine.", "veyrol_headless veyrol_test_support"),
    "app": ("The app shell, whole on the headless engine.", "veyrol_test_app"),
    "screens": ("The screens, in the whole app on the headless engine.", "veyrol_test_app"),
}
test_rooms = []
for room, (comment, libs) in TEST_LINKS.items():
    names = sorted(p.stem for p in Path("tests", room).glob("*_test.cpp"))
    if not names:
        continue
    test_rooms.append((room, f"# {comment}\nforeach(name IN ITEMS\n    " + "\n    ".join(names) +
                             f")\n  veyrol_gtest(${{name}} {libs})\nendforeach()\n"))
for p in Path("tests").glob("*_test.cpp"):
    notes.append(f"{p} is built by no CMake file (no room for its name)")

tests_cmake = Path("tests/CMakeLists.txt").read_text()
# The per-area link sets and the loop that builds the root-level tests, with the comment above them.
area_block = re.compile(r"(?:#[^\n]*\n)*[^\n]*VEYROL_TEST_LIBS_.*?add_executable.*?\nendforeach\(\)\n", re.S)
if not area_block.search(tests_cmake):
    # Tests listed by name: each name now with its folder, the link sets as they stand.
    for old_path, new_path in moves.items():
        if old_path.startswith("tests/") and old_path.count("/") == 1 and old_path.endswith(".cpp"):
            name = old_path[len("tests/"):]
            tests_cmake = re.sub(r"(?<![A-Za-z0-9_/])" + re.escape(name), new_path[len("tests/"):], tests_cmake)
    for was, now in renamed_tests.items():
        tests_cmake = re.sub(r"(?<![A-Za-z0-9_/])" + re.escape(was) + r"(?![A-Za-z0-9_])", now, tests_cmake)
    tests_cmake = tests_cmake.replace("add_subdirectory(qt)", "add_subdirectory(engines/qt)")
    Path("tests/CMakeLists.txt").write_text(tests_cmake)
    notes.append("tests/CMakeLists.txt lists its tests by name: the moved files are named with their "
                 "folders there; check the link sets by hand")
else:
    for room, body in test_rooms:
        Path("tests", room, "CMakeLists.txt").write_text(body)
    rooms_text = "\n".join(f"add_subdirectory({room})" for room, _ in test_rooms)
    tests_cmake = area_block.sub(lambda _: (
        "# One folder per library, each test program linking only the library it tests and what that\n"
        "# needs, so a dependency that runs the wrong way fails to link.\n"
        "function(veyrol_gtest name)\n"
        "  add_executable(${name} ${name}.cpp)\n"
        "  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)\n"
        "  target_compile_definitions(${name} PRIVATE VEYROL_BINARY_DIR=\"${PROJECT_BINARY_DIR}\"\n"
        "                                             VEYROL_ASSET_DIR=\"${VEYROL_ASSET_DIR}\")\n"
        "  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)\n"
        "endfunction()\n" + rooms_text + "\n"), tests_cmake, count=1)
    for was, now in renamed_tests.items():
        tests_cmake = re.sub(r"(?<![A-Za-z0-9_/])" + re.escape(was) + r"(?![A-Za-z0-9_])", now, tests_cmake)
    tests_cmake = re.sub(r"if\(VEYROL_QT\)\n  add_subdirectory\(qt\)\nendif\(\)",
                         "if(VEYROL_QT)\n  add_subdirectory(engines/qt)\nendif()", tests_cmake)
    tests_cmake = tests_cmake.replace(
        "add_test(NAME build.layering COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-layering.sh ${PROJECT_SOURCE_DIR})",
        "add_test(NAME build.layering COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-layering.sh ${PROJECT_SOURCE_DIR})\n"
        "add_test(NAME build.layering_fails_upward COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check-layering.sh --self-test ${PROJECT_SOURCE_DIR})")
    Path("tests/CMakeLists.txt").write_text(tests_cmake)

# --- The README's map of the rooms ------------------------------------------------------------
LAYOUT = """base/       the number text form, the console writers (reallyPrint, print) and the escaping of
            outside text in lines (line_text)
services/   what the core asks of an engine: one small interface per kind of service
maps/       engine-free map data: NMEA sentences to fixes, Nominatim's URLs and answers, the
            tile provider definitions
display/    the display list: nodes, drawing to a canvas, the theme, a node's accessible role
store/      KeyValueFileStore, SettingsStore, UserDataStore and the notebook
runtime/    the runtime: time, transitions, input and focus, the accessibility walker, native
            anchors, the alert stack, the scene manager, the map services
toolkit/    button, switch, segmented control, tab bar, table view, effects, NavigationBar,
            LabelledTextField
messaging/  message bodies, SmsRequest, the senders, LiveClock
state/      AppState (myapp) and LocationRecord (common): the two process-wide records
screens/    menu (Home), control, mySettings, mapscene (Map), database (Data), help (About)
app/        main, start-up (init), navigation (tab bar, splash, screen switches), command line
driver/     the script driver: commands in, transcript lines out
engines/    headless/ (the in-memory engine), qt/ (the Qt window)
tests/      one folder per library (tests/toolkit links the toolkit, ...), scripts against the
            binary, the Qt tests in tests/engines/qt; tests/support holds the one test harness
bench/      Google Benchmark programs
"""
GRAPH = """base                      (bottom)
services
maps                      -> services, base
display                   -> services, base
store                     -> base
runtime                   -> display, services, base
toolkit                   -> runtime, display, base
messaging                 -> runtime, store, base
state                     -> toolkit, store
screens                   -> toolkit, messaging, state, store
app (shell)               -> screens
driver                    -> toolkit, runtime
engines/headless          -> driver, toolkit, base
engines/qt                -> driver, toolkit, maps, base, Qt
app/main                  -> app, engines/headless, engines/qt, driver
"""
readme_path = Path("README.md")
if readme_path.exists():
    lines = readme_path.read_text().split("\n")
    def replace_block(after, keep_from=None, body=""):
        try:
            start = next(i for i, l in enumerate(lines) if l.startswith(after))
            open_ = next(i for i in range(start, len(lines)) if lines[i] == "```")
            close = next(i for i in range(open_ + 1, len(lines)) if lines[i] == "```")
        except StopIteration:
            notes.append(f"README.md: no block after '{after}'; its text is left as it was")
            return
        keep = []
        if keep_from:
            k = next((i for i in range(open_ + 1, close) if lines[i].startswith(keep_from)), close)
            keep = lines[k:close]
        lines[open_ + 1:close] = body.rstrip("\n").split("\n") + keep
    replace_block("## Layout", "assets-src/", LAYOUT)
    replace_block("Libraries depend downwards only", None, GRAPH)
    text = "\n".join(lines).replace(
        "`tests/check-layering.sh` (the test `build.layering`) fails when an include reaches up or Qt\n"
        "appears outside `engines/qt` and `app/main.cpp`.",
        "`tests/check-layering.sh` (the test `build.layering`) fails when an include reaches up or Qt\n"
        "appears outside `engines/qt` and `app/main.cpp`; `build.layering_fails_upward` proves that on\n"
        "a copy of the tree with such includes planted.")
    readme_path.write_text(text)

git("add", "-A", ".")
print("relayout: moved %d files" % len(moves))
for n in kept_cmake:
    print("relayout: a removed CMake file said (carry it over by hand if still needed): " + n)
for n in notes:
    print("relayout: " + n)
PY

# The layering check for the new rooms.
cat > tests/check-layering.sh <<'SH'
#!/usr/bin/env bash
# Fails when a library includes from one above it, or when Qt appears outside engines/qt and
# app/main.cpp. `--self-test ROOT` proves it: on a copy of the tree with one include planted that
# runs upward, the check must fail.
set -uo pipefail

if [ "${1:-}" = --self-test ]; then
  root="${2:-$(dirname "$0")/..}"
  copy=$(mktemp -d)
  trap 'rm -rf "$copy"' EXIT
  (cd "$root" && tar cf - --exclude=./build --exclude=./.git .) | (cd "$copy" && tar xf -)
  bash "$0" "$copy" >/dev/null || { echo "the tree as it is fails the check"; exit 1; }
  echo '#include "toolkit/button.h"' >>"$copy/display/node.h"
  if bash "$0" "$copy" >"$copy/out"; then
    echo "an include from display/ up into toolkit/ went unnoticed"
    exit 1
  fi
  grep -q 'display must not include from toolkit/' "$copy/out" || { cat "$copy/out"; exit 1; }
  echo '#include <QString>' >"$copy/runtime/planted.h"
  sed -i '$d' "$copy/display/node.h"
  if bash "$0" "$copy" >"$copy/out"; then
    echo "Qt in runtime/ went unnoticed"
    exit 1
  fi
  echo "the check fails an upward include and Qt outside its engine"
  exit 0
fi

root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
status=0

# The libraries, bottom up; each may include only from itself and those before it. The engines
# and the driver sit at the top beside app/; only app/main.cpp includes them.
rooms=(base services maps display store runtime toolkit messaging state screens app driver engines/headless engines/qt)
# Rooms side by side, neither including the other (but the Qt engine draws a headless run's
# picture, so it may include the headless engine).
declare -A beside=([maps]="display store" [display]="maps" [store]="maps display" [messaging]="state"
                   [state]="messaging" [app]="driver engines/headless engines/qt"
                   [driver]="app" [engines/headless]="app engines/qt" [engines/qt]="app")

for ((i = 0; i < ${#rooms[@]}; i++)); do
  room=${rooms[i]}
  [ -d "$room" ] || continue
  forbidden=("${rooms[@]:i+1}" ${beside[$room]:-})
  for target in "${forbidden[@]}"; do
    found=$(grep -rnE "#include [<\"]${target}/" "$room" --include='*.h' --include='*.cpp' 2>/dev/null |
            grep -v '^app/main.cpp:')
    if [ -n "$found" ]; then
      echo "$room must not include from $target/:"
      echo "$found"
      status=1
    fi
  done
done
# The old folders stay gone.
for old in platform widgets nmea; do
  if [ -d "$old" ] && [ -n "$(find "$old" -name '*.h' -o -name '*.cpp' | head -1)" ]; then
    echo "$old/ holds code again: it belongs in one of: ${rooms[*]}"
    status=1
  fi
done

# Qt only in engines/qt and app/main.cpp.
core=()
for room in "${rooms[@]}"; do [ "$room" != engines/qt ] && [ -d "$room" ] && core+=("$room"); done
qt=$(grep -rnE '#include <(Q[A-Za-z]+|qt[a-z]*/|Qt[A-Za-z]+/)' "${core[@]}" --include='*.h' --include='*.cpp' 2>/dev/null |
     grep -v '^app/main.cpp:')
if [ -n "$qt" ]; then
  echo "Qt outside engines/qt and app/main.cpp:"
  echo "$qt"
  status=1
fi

# Transcript lines are the driver's alone: the core reports typed events, and nothing outside
# driver/ quotes text for a line or writes an "@..." line.
formatters=()
for room in "${rooms[@]}"; do [ "$room" != driver ] && [ -d "$room" ] && formatters+=("$room"); done
lines=$(grep -rnE 'quoteText|"@[a-z]' "${formatters[@]}" bench --include='*.h' --include='*.cpp' 2>/dev/null)
if [ -n "$lines" ]; then
  echo "Transcript lines formatted outside driver/:"
  echo "$lines"
  status=1
fi

[ $status = 0 ] && echo "layering holds"
exit $status
SH
git add tests/check-layering.sh

# What still names an old place.
left=$(git grep -nE '(^|[^A-Za-z0-9_.-])(platform/|widgets/|nmea/reader|tests/qt/)' -- . ':!tools/relayout.sh' || true)
if [ -n "$left" ]; then
  echo "relayout: old paths left (look at them by hand):"
  echo "$left"
fi
if bash tests/check-layering.sh .; then :; else
  echo "relayout: the layering check fails on the moved tree (see above)" >&2
  exit 1
fi
echo "relayout: done; now build and test: VEYROL_WERROR=ON bash tools/dev.sh test"
