#!/usr/bin/env python3
"""The install benchmark (./quil bench install [--runs N] [--quick] [--profile]).

Builds the benchmark's payloads from a fixed seed, an installer of ours for each (the real
build's code and link options, only the payload resource differs), the matching NSIS
installers (stored and LZMA, with their uninstallers), and runs them interleaved under Wine
together with the CopyFileW floor, an empty NSIS installer and a program that does nothing.
Every run is timed on the Windows side by bench_measure, which also samples the peak memory
figures of GetProcessMemoryInfo. Prints the table with medians, ratios and peak memory, the
scaling series, the cost of -logfile, the phases of a logged installation and the size of the
installer by section; everything is kept under out/bench/.
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "out")
BENCH = os.path.join(OUT, "bench")
BIN = os.path.join(OUT, "build-win", "bin")
SEED = "quillavon-bench-2"
MODULE = "kvt-1401100-0-"
LAUNCHER = "QuillavonClient.exe"
MB = 1024 * 1024
FIXED_TIME = 1389343846  # the payload files' modification time (seconds since 1970)

# The files of the shipped sample payload: name and size; the launcher is the do-nothing program
# padded to the launcher's size.
SHIPPED_LIKE = [
    ("apquillavon.dll", 128280), ("dynfiles.zip", 34095), ("libQuillavonClient.dll", 440832),
    ("libQuillavonClient.sig", 73), ("marker.txt", 0), ("npquillavon.dll", 73496),
    ("confirmed.txt", 0), ("kvtpack-versions.txt", 199),
]
SHIPPED_LAUNCHER_SIZE = 500016


class Case:
    def __init__(self, key, title, files, launcher_size=None, table=True, nsis=True):
        self.key, self.title, self.files = key, title, files  # files: [(module file name, size)]
        self.launcher_size, self.table, self.nsis = launcher_size, table, nsis
        self.sample = False

    def payload_bytes(self):
        return sum(size for _, size in self.files)

    def file_count(self):
        return len(self.files) + 2  # the module description and the launcher


def data_files(count, size):
    return [("data-%04d.bin" % i, size) for i in range(count)]


def all_cases():
    sample = Case("sample", "shipped sample", [])
    sample.sample = True
    return [
        sample,
        Case("files10", "10 files, 1.2 MB", SHIPPED_LIKE, SHIPPED_LAUNCHER_SIZE),
        Case("mb50", "1 file, 50 MB", data_files(1, 50 * MB)),
        Case("mb200", "20 files, 200 MB", data_files(20, 10 * MB)),
        Case("files2000", "2,000 files of 4 KB", data_files(1998, 4096)),
        # The scaling series: one file growing, many files of 4 KB.
        Case("mb1", "1 file, 1 MB", data_files(1, 1 * MB), table=False, nsis=False),
        Case("mb10", "1 file, 10 MB", data_files(1, 10 * MB), table=False, nsis=False),
        Case("mb200x1", "1 file, 200 MB", data_files(1, 200 * MB), table=False, nsis=False),
        Case("files10s", "10 files of 4 KB", data_files(8, 4096), table=False, nsis=False),
        Case("files100", "100 files of 4 KB", data_files(98, 4096), table=False, nsis=False),
        Case("files1000", "1,000 files of 4 KB", data_files(998, 4096), table=False, nsis=False),
        Case("files8000", "8,000 files of 4 KB", data_files(7998, 4096), table=False, nsis=False),
    ]


SCALING_MB = ["mb1", "mb10", "mb50", "mb200x1"]
SCALING_FILES = ["files10s", "files100", "files1000", "files2000", "files8000"]


def log(message):
    print(message, file=sys.stderr, flush=True)


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def quote(text):
    return '"' + text + '"'


# ---------------------------------------------------------------------------------------------
# Payloads

def content(case_key, name, size):
    """Bytes that LZMA halves, as it does the client's programs: each 4 KB block is 2 KB of
    random bytes and 2 KB repeated from a pool (repeats LZMA finds quickly, so that making
    the NSIS installers stays quick)."""
    rng = random.Random("%s:%s:%s" % (SEED, case_key, name))
    pool = rng.randbytes(65536)
    parts = []
    for _ in range((size + 4095) // 4096):
        at = rng.randrange(0, 65536 - 2048)
        parts.append(rng.randbytes(2048))
        parts.append(pool[at:at + 2048])
    return b"".join(parts)[:size]


def module_description(files):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<module name="kvt" version="1401100" description="benchmark payload" totalsize="%d">'
             % sum(size for _, size in files)]
    for name, size in files:
        lines.append('  <file name="%s" size="%d" time="%d000" version="1.4.11.0" description="" '
                     'exec="false" create="true" createonnofile="false" launcher3only="false" '
                     'optional="false"/>' % (name, size, FIXED_TIME))
    return ("\n".join(lines) + "\n</module>\n").encode()


def make_payload_folder(case, nothing_exe):
    """The case's files in out/bench/payloads/KEY/files, made once per generator version."""
    folder = os.path.join(BENCH, "payloads", case.key, "files")
    stamp = os.path.join(BENCH, "payloads", case.key, "stamp")
    want = "%s %d %s" % (SEED, len(case.files), case.payload_bytes())
    if os.path.exists(stamp) and open(stamp).read() == want and os.path.isdir(folder):
        return folder
    log("bench: generating the payload %s" % case.title)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, size in case.files:
        with open(os.path.join(folder, MODULE + name), "wb") as out:
            out.write(content(case.key, name, size))
    with open(os.path.join(folder, MODULE + "module.xml"), "wb") as out:
        out.write(module_description(case.files))
    launcher = open(nothing_exe, "rb").read()
    if case.launcher_size and case.launcher_size > len(launcher):
        launcher += content(case.key, LAUNCHER, case.launcher_size - len(launcher))
    with open(os.path.join(folder, LAUNCHER), "wb") as out:
        out.write(launcher)
    for name in os.listdir(folder):
        os.utime(os.path.join(folder, name), (FIXED_TIME, FIXED_TIME))
    open(stamp, "w").write(want)
    return folder


def sample_payload_folder(stamp):
    """The files of the build's sample payload: the content folder's and the client launcher."""
    folder = os.path.join(BENCH, "payloads", "sample", "files")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    sources = [os.path.join(ROOT, "content", "payload", n) for n in os.listdir(os.path.join(ROOT, "content", "payload"))]
    for source in sources + [os.path.join(OUT, "win", LAUNCHER)]:
        shutil.copyfile(source, os.path.join(folder, os.path.basename(source)))
    want = "sample " + " ".join("%s:%d" % (os.path.basename(s), os.path.getsize(s)) for s in sources)
    if not os.path.exists(stamp) or open(stamp).read() != want:
        open(stamp, "w").write(want)
    return folder


def newer(path, *sources):
    if not os.path.exists(path):
        return False
    return all(os.path.getmtime(path) >= os.path.getmtime(s) for s in sources if os.path.exists(s))


def build_our_installer(case, folder):
    """Our installer with the case's payload: the build's QuillavonSetupBench target."""
    target = os.path.join(BENCH, "installers", case.key, "QuillavonSetup.exe")
    shipped = os.path.join(OUT, "win", "QuillavonSetup.exe")
    stamp = os.path.join(BENCH, "payloads", case.key, "stamp")
    if newer(target, shipped, stamp):
        return target
    log("bench: building our installer for %s" % case.title)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    payload = os.path.join(BENCH, "payloads", case.key, "payload.bin")
    run([os.path.join(OUT, "host", "quil-pack"), "payload", payload, folder])
    bench_payload = os.path.join(OUT, "build-win", "bench", "payload.bin")
    os.makedirs(os.path.dirname(bench_payload), exist_ok=True)
    shutil.copyfile(payload, bench_payload)
    run(["cmake", "--build", os.path.join(OUT, "build-win"), "--target", "QuillavonSetupBench"],
        stdout=subprocess.DEVNULL)
    shutil.copyfile(os.path.join(BIN, "QuillavonSetupBench.exe"), target)
    os.remove(payload)
    return target


NSIS_DIR = r"$APPDATA\Quillavon\Quillavon Bench NSIS"
# Our installation folder under Application Data.
OURS_DIR = r"\Quillavon\Quillavon Streaming Services"
NSIS_KEY = r"Software\Quillavon\Quillavon Bench NSIS"
NSIS_UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillavon Bench NSIS"


def nsis_script(out_file, compression, folder):
    lines = ["Unicode true", 'Name "Quillavon Bench"', 'OutFile "%s"' % out_file,
             "RequestExecutionLevel user", 'InstallDir "%s"' % NSIS_DIR]
    lines += ["SetCompress off"] if compression == "stored" else ["SetCompressor /SOLID lzma"]
    lines += ["Section"]
    if folder:
        lines += ['  SetOutPath "$INSTDIR"', '  File "%s/*.*"' % folder,
                  '  WriteRegStr HKCU "%s" "InstallDir" "$INSTDIR"' % NSIS_KEY,
                  '  WriteRegStr HKCU "%s" "Language" "en"' % NSIS_KEY,
                  '  WriteRegStr HKCU "%s" "DisplayName" "Quillavon Bench NSIS"' % NSIS_UNINSTALL_KEY,
                  '  WriteRegStr HKCU "%s" "UninstallString" \'"$INSTDIR\\uninstall.exe"\''
                  % NSIS_UNINSTALL_KEY,
                  '  WriteRegStr HKCU "%s" "DisplayIcon" "$INSTDIR\\%s"' % (NSIS_UNINSTALL_KEY, LAUNCHER),
                  '  WriteUninstaller "$INSTDIR\\uninstall.exe"']
    lines += ["SectionEnd"]
    if folder:
        lines += ['Section "Uninstall"', '  Delete "$INSTDIR\\*.*"', '  RMDir "$INSTDIR"',
                  '  DeleteRegKey HKCU "%s"' % NSIS_KEY, '  DeleteRegKey HKCU "%s"' % NSIS_UNINSTALL_KEY,
                  "SectionEnd"]
    return "\n".join(lines) + "\n"


def build_nsis(name, compression, folder, stamp_sources):
    target_dir = os.path.join(BENCH, "nsis")
    os.makedirs(target_dir, exist_ok=True)
    target = os.path.join(target_dir, name + ".exe")
    script = os.path.join(target_dir, name + ".nsi")
    text = nsis_script(target, compression, folder)
    if newer(target, *stamp_sources) and os.path.exists(script) and open(script).read() == text:
        return target
    log("bench: makensis %s" % name)
    open(script, "w").write(text)
    run(["makensis", "-V1", script], stdout=subprocess.DEVNULL)
    return target


# ---------------------------------------------------------------------------------------------
# Running

def wine_env():
    env = dict(os.environ)
    env.update(WINEPREFIX=os.path.join(OUT, "wine"), WINEARCH="win32", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    return env


def appdata(env):
    text = subprocess.run(["wine", "cmd", "/c", "echo", "%APPDATA%"], env=env, check=True,
                          capture_output=True, text=True).stdout
    return text.strip()


def measure(plan, env, name):
    plan_file = os.path.join(BENCH, name + "-plan.txt")
    results_file = os.path.join(BENCH, name + "-results.txt")
    with open(plan_file, "w", encoding="utf-8") as out:
        for label, folder, command in plan:
            out.write("%s\t%s\t%s\n" % (label, folder, command))
    subprocess.run(["wine", os.path.join(BIN, "bench_measure.exe"), winpath(plan_file),
                    winpath(results_file)], env=env, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    results = []
    for line in open(results_file, encoding="utf-8"):
        label, code, ms, private, working = line.rstrip("\n").split("\t")
        results.append((label, int(code), float(ms), int(private), int(working)))
    return results


class Programs:
    """The command lines of one case."""

    def __init__(self, case, ours, payload_folder, nsis_stored, nsis_lzma, app_data):
        self.case, self.ours, self.ours_file = case, winpath(ours), ours
        self.payload_folder = winpath(payload_folder) if payload_folder else None
        self.nsis_stored = winpath(nsis_stored) if nsis_stored else None
        self.nsis_lzma = winpath(nsis_lzma) if nsis_lzma else None
        self.floor_dir = app_data + r"\Quillavon\Quillavon Bench Floor"
        self.nsis_dir = app_data + r"\Quillavon\Quillavon Bench NSIS"
        self.ours_dir = app_data + OURS_DIR


def case_steps(p, with_nsis, with_lzma, run_index):
    """The timed steps of one case in one round, each followed by what undoes it."""
    k = p.case.key
    ours = quote(p.ours)
    floor = quote(winpath(os.path.join(BIN, "bench_floor.exe")))
    log_folder = os.path.join(BENCH, "logs", "%s-%d" % (k, run_index))
    os.makedirs(log_folder, exist_ok=True)
    # An uninstallation leaves what it does not know in the installation folder (the sample
    # client's record of its calls, written after the installer ended): the folder goes too, so
    # that every installation is a fresh one, as NSIS's and the floor's are.
    remove_ours = ("cleanup", "", "%s remove %s" % (floor, quote(p.ours_dir)))
    steps = [
        [("ours.install." + k, "", ours + " -silent -accepteulaalways"),
         ("ours.uninstall." + k, "", ours + " -uninstall -silent -accepteulaalways"), remove_ours],
    ]
    if p.case.table:
        steps.append([("ours.log." + k, winpath(log_folder),
                       ours + " -silent -accepteulaalways -logfile"),
                      ("cleanup", "", ours + " -uninstall -silent -accepteulaalways"), remove_ours])
    if p.payload_folder:
        steps.append([("floor.copy." + k, "", "%s copy %s %s" % (floor, quote(p.payload_folder),
                                                               quote(p.floor_dir))),
                      ("floor.remove." + k, "", "%s remove %s" % (floor, quote(p.floor_dir)))])
    uninstall_nsis = '%s /S _?=%s' % (quote(p.nsis_dir + "\\uninstall.exe"), p.nsis_dir)
    remove_nsis = "%s remove %s" % (floor, quote(p.nsis_dir))
    if with_nsis and p.nsis_stored:
        steps.append([("nsis.stored." + k, "", quote(p.nsis_stored) + " /S"),
                      ("nsis.uninstall." + k, "", uninstall_nsis), ("cleanup", "", remove_nsis)])
    if with_lzma and p.nsis_lzma:
        steps.append([("nsis.lzma." + k, "", quote(p.nsis_lzma) + " /S"),
                      ("cleanup", "", uninstall_nsis), ("cleanup", "", remove_nsis)])
    return steps


def median(values):
    return statistics.median(values) if values else None


def load_average():
    try:
        return open("/proc/loadavg").read().split()[:3]
    except OSError:
        return ["?", "?", "?"]


# ---------------------------------------------------------------------------------------------
# Reports

def fmt_ms(ms):
    if ms is None:
        return "–"
    return "%.2f s" % (ms / 1000) if ms >= 2000 else "%d ms" % round(ms)


def fmt_ratio(a, b):
    return "%.2f×" % (a / b) if a is not None and b else "–"


def fmt_mb(value):
    return "%.1f MB" % (value / MB) if value is not None else "–"


def section_sizes(exe):
    """(name, size in memory, size in the file) of every section of a PE file."""
    text = subprocess.run(["i686-w64-mingw32-objdump", "-h", exe], capture_output=True, text=True,
                          check=True).stdout
    sections = []
    for line in text.splitlines():
        m = re.match(r"\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)", line)
        if m:
            sections.append([m.group(1), int(m.group(2), 16), int(m.group(3), 16)])
    # The file bytes of a section run up to the next section's file offset.
    file_size = os.path.getsize(exe)
    with_data = [s for s in sections if s[2] != 0]
    for i, s in enumerate(with_data):
        s.append((with_data[i + 1][2] if i + 1 < len(with_data) else file_size) - s[2])
    for s in sections:
        if len(s) == 3:
            s.append(0)
    return [(name, virtual, raw) for name, virtual, _, raw in sections]


def size_report(exe):
    rows = section_sizes(exe)
    lines = ["| section | in memory | in the file |", "|---|---|---|"]
    for name, virtual, raw in rows:
        lines.append("| %s | %d | %d |" % (name, virtual, raw))
    file_size = os.path.getsize(exe)
    rsrc = sum(raw for name, _, raw in rows if name == ".rsrc")
    lines.append("| **file without .rsrc** | | **%d (%.0f KB)** |" % (file_size - rsrc, (file_size - rsrc) / 1024))
    return "\n".join(lines), file_size - rsrc


def phases(log_folder):
    """The largest gaps between consecutive records of the first log file in the folder."""
    strings = os.path.join(OUT, "win", "setupwinnative-1406191.strings")
    logs = sorted(f for f in os.listdir(log_folder) if f.startswith("log_")) if os.path.isdir(log_folder) else []
    if not logs:
        return []
    text = subprocess.run([os.path.join(OUT, "host", "quil-logread"), "--strings", strings,
                           os.path.join(log_folder, logs[0])], capture_output=True, text=True).stdout
    records = []
    for block in re.split(r"\r?\n(?=\[[^\]]*\]  #:)", text):
        m = re.search(r"#:(\d+) \| \d{4}-\d\d-\d\d (\d\d):(\d\d):(\d\d)\.(\d{3})", block)
        if not m:
            continue
        ms = ((int(m.group(2)) * 60 + int(m.group(3))) * 60 + int(m.group(4))) * 1000 + int(m.group(5))
        body = [re.sub(r"^\[[^\]]*\]  ", "", l) for l in block.splitlines()[1:]]
        first = next((l.strip() for l in body if l.strip()), "")
        records.append((ms, first[:90]))
    gaps = []
    for (t0, what0), (t1, _) in zip(records, records[1:]):
        gaps.append((t1 - t0, what0))
    return records, sorted(gaps, reverse=True)[:8]


def image_mapping(exe, env):
    """How Wine holds the installer's image: started without a licence acceptance, the
    installer waits in its licence dialog, and its mappings of the program file are read from
    /proc. Returns (bytes mapped from the file, private resident bytes) or None."""
    path = os.path.realpath(exe)
    started = subprocess.Popen(["wine", exe], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = None
    pids = []
    try:
        deadline = time.time() + 30
        while time.time() < deadline and found is None:
            time.sleep(0.5)
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    maps = open("/proc/%s/maps" % pid).read().splitlines()
                    status = open("/proc/%s/status" % pid).read()
                except OSError:
                    continue
                spans = [l.split()[0] for l in maps if l.endswith(" " + path)]
                if not spans:
                    continue
                pids.append(int(pid))
                mapped = sum(int(b, 16) - int(a, 16) for a, b in (s.split("-") for s in spans))
                anon = re.search(r"RssAnon:\s+(\d+) kB", status)
                # Wait until the payload is located (the licence dialog comes after it).
                if mapped >= os.path.getsize(path) * 0.9:
                    found = (mapped, int(anon.group(1)) * 1024 if anon else 0)
    finally:
        for pid in pids:
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        try:
            started.wait(timeout=30)
        except subprocess.TimeoutExpired:
            started.kill()
    return found


def scaling_rows(programs, t, keys, unit, amount):
    """The table of one scaling series: each payload's median and the time each added `unit`
    cost from the row above, ours and the floor's."""
    rows = ["| payload | ours | step per %s | floor | floor step per %s |" % (unit, unit),
            "|---|---|---|---|---|"]
    previous = None
    for key in keys:
        if key not in programs:
            continue
        c = programs[key].case
        ours, floor = t("ours.install." + key), t("floor.copy." + key)
        step = floor_step = "–"
        if previous and ours and previous[1]:
            added = amount(c) - previous[0]
            step = "%.2f ms" % ((ours - previous[1]) / added)
            if floor and previous[2]:
                floor_step = "%.2f ms" % ((floor - previous[2]) / added)
        rows.append("| %s | %s | %s | %s | %s |" % (c.title, fmt_ms(ours), step, fmt_ms(floor),
                                                  floor_step))
        previous = (amount(c), ours, floor)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="rounds of interleaved runs (default 5)")
    parser.add_argument("--quick", action="store_true",
                        help="3 rounds, the table's cases only, no NSIS LZMA of the large payloads")
    parser.add_argument("--no-scaling", action="store_true", help="leave out the scaling series")
    parser.add_argument("--profile", action="store_true",
                        help="also profile one installation of the 50 MB case with perf")
    args = parser.parse_args()
    runs = 3 if args.quick else max(1, args.runs)
    lzma_runs = min(runs, 3)
    scaling_runs = min(runs, 3)
    os.makedirs(BENCH, exist_ok=True)
    env = wine_env()
    nothing = os.path.join(BIN, "bench_nothing.exe")
    started = time.time()
    load_before = load_average()

    cases = all_cases()
    if args.quick or args.no_scaling:
        cases = [c for c in cases if c.table]
    programs = {}
    for case in cases:
        stamp = os.path.join(BENCH, "payloads", case.key, "stamp")
        if case.sample:
            # The build's own installer; its files, for the floor and NSIS, from the build.
            ours = os.path.join(OUT, "win", "QuillavonSetup.exe")
            folder = sample_payload_folder(stamp)
        else:
            folder = make_payload_folder(case, nothing)
            ours = build_our_installer(case, folder)
        stored = lzma = None
        if case.nsis:
            stored = build_nsis(case.key + "-stored", "stored", folder, [stamp])
            if not (args.quick and case.payload_bytes() > 10 * MB):
                lzma = build_nsis(case.key + "-lzma", "lzma", folder, [stamp])
        programs[case.key] = Programs(case, ours, folder, stored, lzma, "")
    empty_nsis = build_nsis("empty", "stored", None, [])

    app_data = appdata(env)
    for p in programs.values():
        p.floor_dir = app_data + r"\Quillavon\Quillavon Bench Floor"
        p.nsis_dir = app_data + r"\Quillavon\Quillavon Bench NSIS"
        p.ours_dir = app_data + OURS_DIR
    shutil.rmtree(os.path.join(BENCH, "logs"), ignore_errors=True)

    big = "mb200" if "mb200" in programs else max(programs, key=lambda k: programs[k].case.payload_bytes())
    plan = [("cleanup", "", quote(programs["sample"].ours) + " -uninstall -silent -accepteulaalways"),
            ("cleanup", "", "%s remove %s" % (quote(winpath(os.path.join(BIN, "bench_floor.exe"))),
                                              quote(app_data + OURS_DIR)))]
    rng = random.Random(SEED)
    for r in range(runs):
        rounds = []
        for key, p in programs.items():
            # The scaling series' largest case takes long: two rounds tell its step.
            if p.case.table or r < (2 if p.case.file_count() > 4000 else scaling_runs):
                rounds += case_steps(p, True, r < lzma_runs, r)
        rounds.append([("exit.ours.sample", "", quote(programs["sample"].ours) + " -silent")])
        rounds.append([("exit.ours.big", "", quote(programs[big].ours) + " -silent")])
        rounds.append([("exit.nsis", "", quote(winpath(empty_nsis)) + " /S")])
        rounds.append([("exit.nothing", "", quote(winpath(nothing)))])
        rng.shuffle(rounds)
        for steps in rounds:
            plan += steps
    mapping = image_mapping(programs[big].ours_file, env)
    log("bench: %d runs under Wine (load average %s)" % (len(plan), " ".join(load_before)))
    results = measure(plan, env, "install")
    load_after = load_average()

    expected = {"ours.install": 3010, "ours.uninstall": 3010, "ours.log": 3010, "exit.ours": 3020}
    times, private, working, failures = {}, {}, {}, []
    for label, code, ms, priv, ws in results:
        if label == "cleanup":
            continue
        prefix = ".".join(label.split(".")[:2])
        want = expected.get(prefix, 0)
        if code != want:
            failures.append("%s ended with %d (expected %d)" % (label, code, want))
            continue
        times.setdefault(label, []).append(ms)
        private.setdefault(label, []).append(priv)
        working.setdefault(label, []).append(ws)

    def t(label):
        return median(times.get(label, []))

    def peak(label):
        values = private.get(label, [])
        return max(values) if values else None

    out = []
    out.append("Medians of %d interleaved runs under Wine (NSIS LZMA and the scaling series: %d, 8,000 files: 2);"
               " load average %s before, %s after; %d cores."
               % (runs, lzma_runs, " ".join(load_before), " ".join(load_after), os.cpu_count()))
    out.append("")
    out.append("| payload | ours | floor | NSIS stored | NSIS LZMA | ours / floor | ours / NSIS stored | our peak private memory | NSIS stored peak |")
    out.append("|---|---|---|---|---|---|---|---|---|")
    for key, p in programs.items():
        if not p.case.table:
            continue
        title = p.case.title
        if p.case.sample:
            title += " (%.2f MB)" % (os.path.getsize(os.path.join(OUT, "build-win", "resources", "payload.bin")) / MB)
        ours, floor = t("ours.install." + key), t("floor.copy." + key)
        stored, lzma = t("nsis.stored." + key), t("nsis.lzma." + key)
        out.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            title, fmt_ms(ours), fmt_ms(floor), fmt_ms(stored), fmt_ms(lzma), fmt_ratio(ours, floor),
            fmt_ratio(ours, stored), fmt_mb(peak("ours.install." + key)), fmt_mb(peak("nsis.stored." + key))))
    out.append("")
    out.append("| uninstallation | ours | NSIS's uninstaller | deleting the files | ours / NSIS | our peak private memory | NSIS peak |")
    out.append("|---|---|---|---|---|---|---|")
    for key, p in programs.items():
        if not p.case.table or p.case.sample:
            continue
        ours, nsis, floor = t("ours.uninstall." + key), t("nsis.uninstall." + key), t("floor.remove." + key)
        out.append("| %s | %s | %s | %s | %s | %s | %s |" % (
            p.case.title, fmt_ms(ours), fmt_ms(nsis), fmt_ms(floor), fmt_ratio(ours, nsis),
            fmt_mb(peak("ours.uninstall." + key)), fmt_mb(peak("nsis.uninstall." + key))))
    out.append("")
    nothing_ms = t("exit.nothing")
    out.append("| a run that ends at once | time | / do-nothing | peak private memory |")
    out.append("|---|---|---|---|")
    for label, title in [("exit.ours.sample", "ours, silent without acceptance (3020)"),
                         ("exit.ours.big", "the same, %s build" % programs[big].case.title),
                         ("exit.nsis", "NSIS's empty installer"), ("exit.nothing", "a program that does nothing")]:
        out.append("| %s | %s | %s | %s |" % (title, fmt_ms(t(label)), fmt_ratio(t(label), nothing_ms),
                                              fmt_mb(peak(label))))
    out.append("")
    out.append("| with -logfile | without | with | cost |")
    out.append("|---|---|---|---|")
    for key, p in programs.items():
        a, b = t("ours.install." + key), t("ours.log." + key)
        if a and b:
            out.append("| %s | %s | %s | %+.0f %% |" % (p.case.title, fmt_ms(a), fmt_ms(b), (b / a - 1) * 100))
    if not (args.quick or args.no_scaling):
        out.append("")
        out.append("Scaling (ours; the step is the time added per MB or per file from the row above):")
        out.append("")
        out += scaling_rows(programs, t, SCALING_MB, "MB", lambda c: c.payload_bytes() / MB)
        out.append("")
        out += scaling_rows(programs, t, SCALING_FILES, "file", lambda c: c.file_count())

    out.append("")
    big_size = os.path.getsize(programs[big].ours_file)
    if mapping:
        out.append("Wine maps the image: %.1f MB of the %.1f MB program file (%s build) are mapped from the file;"
                   " private resident memory %.1f MB while its licence dialog waits."
                   % (mapping[0] / MB, big_size / MB, programs[big].case.title, mapping[1] / MB))
    else:
        out.append("Wine does not map the image of the %s build (or the check could not see it)."
                   % programs[big].case.title)
    out.append("")
    sizes, without = size_report(os.path.join(OUT, "win", "QuillavonSetup.exe"))
    out.append("Size of out/win/QuillavonSetup.exe by section (bytes):")
    out.append("")
    out.append(sizes)
    for key in ["sample", "mb50"]:
        if key not in programs:
            continue
        found = phases(os.path.join(BENCH, "logs", "%s-0" % key))
        if found:
            records, gaps = found
            out.append("")
            out.append("Phases of the logged installation, %s: %d records over %d ms; largest gaps after:"
                       % (programs[key].case.title, len(records), records[-1][0] - records[0][0]))
            out.append("")
            for gap, what in gaps:
                out.append("    %5d ms  %s" % (gap, what))
    if failures:
        out.append("")
        out.append("Runs with an unexpected exit code (left out of the figures):")
        out += ["    " + f for f in failures]
    out.append("")
    out.append("(%.0f s in all; the runs: out/bench/install-results.txt)" % (time.time() - started))
    report = "\n".join(out)
    open(os.path.join(BENCH, "table.md"), "w").write(report + "\n")
    print(report)

    if args.profile and "mb50" in programs:
        profile(programs["mb50"], env)
    return 1 if failures else 0


def without_parameters(name):
    """A demangled function name without its parameter list (the first "(" outside "<>")."""
    depth = 0
    for i, c in enumerate(name):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0 and i > 0:
            return name[:i]
    return name


def program_symbols(exe):
    """(address, name) of the functions in a program's symbol table, local ones included,
    sorted."""
    text = subprocess.run(["i686-w64-mingw32-nm", "-C", "--defined-only", exe],
                          capture_output=True, text=True, check=True).stdout
    symbols = []
    for line in text.splitlines():
        m = re.match(r"^([0-9a-f]{8}) [Tt] (.+)$", line)
        if m and not m.group(2).startswith("."):
            symbols.append((int(m.group(1), 16), without_parameters(m.group(2))))
    symbols.sort()
    return symbols


def profile(p, env):
    """One installation of the 50 MB case under perf: where the installer's process spends its
    time, by kind of code, and inside our own program by function (frame-pointer chains,
    named from the symbol table of the bench installer's twin)."""
    data = os.path.join(BENCH, "perf.data")
    plan = os.path.join(BENCH, "profile-plan.txt")
    results = os.path.join(BENCH, "profile-results.txt")
    with open(plan, "w") as out:
        out.write("cleanup\t\t%s -uninstall -silent -accepteulaalways\n" % quote(p.ours))
        out.write("ours.install.mb50\t\t%s -silent -accepteulaalways\n" % quote(p.ours))
        out.write("cleanup\t\t%s -uninstall -silent -accepteulaalways\n" % quote(p.ours))
    subprocess.run(["perf", "record", "-q", "-F", "9999", "-g", "-o", data, "--", "wine",
                    os.path.join(BIN, "bench_measure.exe"), winpath(plan), winpath(results)],
                   env=env, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    script = subprocess.run(["perf", "script", "-i", data, "-F", "comm,tid,time,ip,sym,dso"],
                            capture_output=True, text=True).stdout
    # The installation is the second run of the installer's program in the plan.
    runs, last_tid = [], None
    for block in script.split("\n\n"):
        lines = block.strip().splitlines()
        if not lines or not lines[0].startswith("QuillavonSetup"):
            continue
        tid = lines[0].split()[1]
        if tid != last_tid:
            runs.append([])
            last_tid = tid
        frames = []
        for l in lines[1:]:
            m = re.match(r"\s*([0-9a-f]+) (.*) \((.*)\)$", l)
            if m:
                frames.append((int(m.group(1), 16), m.group(2), m.group(3)))
        if frames:
            runs[-1].append(frames)
    samples = runs[1] if len(runs) == 3 else (max(runs, key=len) if runs else [])
    if not samples:
        print("\n(no profile: perf recorded nothing for the installer)")
        return
    # Named from the bench installer's twin with a symbol table (cmake/windows.cmake), built with
    # the payload the last case left: the code lies at the same addresses with any payload.
    run(["cmake", "--build", os.path.join(OUT, "build-win"), "--target",
         "QuillavonSetupBenchSymbols"], stdout=subprocess.DEVNULL)
    symbols = program_symbols(os.path.join(BIN, "QuillavonSetupBenchSymbols.exe"))
    keys = [a for a, _ in symbols]

    def ours(address):
        i = __import__("bisect").bisect_right(keys, address + 0x400000) - 1
        return symbols[i][1] if i >= 0 else "?"

    kinds, kernel, inclusive = {}, {}, {}
    for frames in samples:
        address, name, dso = frames[0]
        if "kernel" in dso:
            kind = "Linux kernel"
            kernel[name] = kernel.get(name, 0) + 1
        elif dso.endswith("QuillavonSetup.exe"):
            kind = "our program"
        elif dso.endswith(".so") or ".so." in dso or "vdso" in dso:
            kind = "Wine's Unix side and Linux libraries (%s)" % os.path.basename(dso) if "ntdll" in dso else "Linux libraries"
        else:
            kind = "Windows DLLs of Wine"
        kinds[kind] = kinds.get(kind, 0) + 1
        for name in set(ours(a) for a, _, d in frames if d.endswith("QuillavonSetup.exe")):
            inclusive[name] = inclusive.get(name, 0) + 1
    n = len(samples)
    print("\nProfile of one installation of the 50 MB case: %d samples (perf at 9999 Hz) of the"
          " installer's process.\n" % n)
    print("By the code that ran:")
    for kind, count in sorted(kinds.items(), key=lambda kv: -kv[1]):
        print("  %5.1f %%  %s" % (100.0 * count / n, kind))
    print("\nIn the kernel, the most frequent functions:")
    for name, count in sorted(kernel.items(), key=lambda kv: -kv[1])[:8]:
        print("  %5.1f %%  %s" % (100.0 * count / n, name))
    print("\nOur functions on the stack (inclusive: the share of samples in which they were running"
          " or waiting for what they called):")
    for name, count in sorted(inclusive.items(), key=lambda kv: -kv[1])[:16]:
        print("  %5.1f %%  %s" % (100.0 * count / n, name))


if __name__ == "__main__":
    sys.exit(main())
