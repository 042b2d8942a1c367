#!/usr/bin/env python3
"""The install benchmark (./quil bench install [--runs N] [--quick] [--profile]).

Builds the benchmark's payloads from a fixed seed, an installer of ours for each (the real
build's code and link options, only the payload resource differs), the matching NSIS
installers (stored and LZMA, with their uninstallers, and the equal-work one, which does what
ours does), and runs them interleaved under Wine together with the CopyFileW floor, the lower
bound (our installer's system work with nothing else), an empty NSIS installer and a program
that does nothing. Every timed run follows the same predecessor as the other variants of its
payload and is timed on the Windows side by bench_measure, which also samples the peak memory
figures of GetProcessMemoryInfo. Prints the table with medians and their spread, ratios and peak
memory, the scaling series, the cost of -logfile, the phases of a logged installation and the
size of the installer by section; everything is kept under out/bench/.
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
# Our installation folder under Application Data, and our product's name in it.
OURS_PRODUCT = "Quillavon Streaming Services"
OURS_DIR = "\\Quillavon\\" + OURS_PRODUCT
NSIS_KEY = r"Software\Quillavon\Quillavon Bench NSIS"
NSIS_UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillavon Bench NSIS"
# The lower bound's and the equal-work NSIS installer's products: the names in their folders and
# keys where ours has its product name.
LOWER_PRODUCT = "Quillavon Bench Lower"
EQUAL_PRODUCT = "Quillavon Bench NSIS Equal"
SETTLE_DIR = r"\Quillavon\Quillavon Bench Settle"


def nsis_script(out_file, compression, folder):
    """Today's NSIS installer: the payload's files, five HKCU values, its uninstaller."""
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


def nsis_text(text):
    """A text as an NSIS string in double quotes."""
    return '"%s"' % text.replace("$", "$$").replace('"', '$\\"')


def nsis_equal_script(out_file, folder, values, target):
    """The NSIS installer that does our installer's work: the same files (the payload and the
    licence text), the same HKCU values under its own product name, its uninstaller, and the
    client started as ours starts it, without waiting."""
    lines = ["Unicode true", 'Name "Quillavon Bench"', 'OutFile "%s"' % out_file,
             "RequestExecutionLevel user", "InstallDir %s" % nsis_text(target), "SetCompress off",
             "Section", '  SetOutPath "$INSTDIR"', '  File "%s/*.*"' % folder]
    for key, name, kind, data in values.values:
        if kind == "dword":
            lines.append("  WriteRegDWORD HKCU %s %s %d" % (nsis_text(key), nsis_text(name), data))
        else:
            lines.append("  WriteRegStr HKCU %s %s %s" % (nsis_text(key), nsis_text(name), nsis_text(data)))
    lines += ['  WriteUninstaller "$INSTDIR\\uninstall.exe"',
              "  Exec %s" % nsis_text(client_command_line(target)), "SectionEnd",
              'Section "Uninstall"', '  Delete "$INSTDIR\\*.*"', '  RMDir "$INSTDIR"']
    lines += ["  DeleteRegKey HKCU %s" % nsis_text(key) for key in values.trees]
    lines += ["SectionEnd"]
    return "\n".join(lines) + "\n"


def client_command_line(folder):
    """Our installer's command line for its client in an ordinary run."""
    return '"%s\\%s" -inv:installer' % (folder, LAUNCHER)


def build_nsis(name, text, stamp_sources):
    target_dir = os.path.join(BENCH, "nsis")
    os.makedirs(target_dir, exist_ok=True)
    target = os.path.join(target_dir, name + ".exe")
    script = os.path.join(target_dir, name + ".nsi")
    text = text(target)
    # With a byte-order mark, makensis reads the script as UTF-8 (the product's display name).
    if newer(target, *stamp_sources) and os.path.exists(script) and \
            open(script, encoding="utf-8-sig").read() == text:
        return target
    log("bench: makensis %s" % name)
    open(script, "w", encoding="utf-8-sig").write(text)
    run(["makensis", "-V1", script], stdout=subprocess.DEVNULL)
    return target


# ---------------------------------------------------------------------------------------------
# What our installer writes

class Values:
    """The HKCU values of one product, in the order of the registry's export: (key, name, "sz" or
    "dword", data), and the key trees its removal deletes."""

    def __init__(self, values, trees):
        self.values, self.trees = values, trees

    def for_product(self, product, folder, our_folder):
        """The same values under another product's name and folder."""
        def key_of(key):
            return "\\".join(product if part == OURS_PRODUCT else part for part in key.split("\\"))
        values = [(key_of(k), n, kind, d.replace(our_folder, folder) if kind == "sz" else d)
                  for k, n, kind, d in self.values]
        return Values(values, [key_of(k) for k in self.trees])

    def file_text(self):
        """The values file of bench_lower."""
        lines = ["V\t%s\t%s\t%s\t%s" % (k, n, kind, d) for k, n, kind, d in self.values]
        lines += ["D\t%s" % k for k in self.trees]
        return "\n".join(lines) + "\n"

    def summary(self):
        keys = []
        for k, n, _, _ in self.values:
            if not keys or keys[-1][0] != k:
                keys.append((k, []))
            keys[-1][1].append(n or "(default)")
        return "; ".join("%s: %s" % (k, ", ".join(names)) for k, names in keys)


def reg_unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "0": "\0"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def read_reg_export(path):
    """{(key, name): (kind, data)} of a file of `reg export`, in the file's order."""
    text = open(path, "rb").read().decode("utf-16")
    text = re.sub(r"\\\r?\n\s*", "", text)  # continued lines
    values, key = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1].split("\\", 1)[1] if "\\" in line else ""
            continue
        m = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
        if not m or key is None:
            continue
        name = "" if m.group(1) == "@" else reg_unescape(m.group(2))
        data = m.group(3)
        if data.startswith('"') and data.endswith('"'):
            values[(key, name)] = ("sz", reg_unescape(data[1:-1]))
        elif data.startswith("dword:"):
            values[(key, name)] = ("dword", int(data[6:], 16))
        else:
            values[(key, name)] = ("other", data)
    return values


def registry_snapshot(env, name):
    path = os.path.join(BENCH, name + ".reg")
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["wine", "reg", "export", r"HKCU\Software", winpath(path)], env=env, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return read_reg_export(path)


def our_installation(env, ours, app_data):
    """One silent installation of ours, looked at: the HKCU values it writes (the difference of
    the user's registry before and after it) and its licence text, which the lower bound and the
    equal-work NSIS installer write too. Then it is uninstalled."""
    floor = os.path.join(BIN, "bench_floor.exe")
    folder = app_data + OURS_DIR
    unix_folder = unix_path(env, folder)

    def wine(*command, expected=0):
        code = subprocess.run(["wine"] + list(command), env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        if code != expected % 256:
            raise SystemExit("bench: %s ended with %d" % (" ".join(command), code))

    wine(ours, "-uninstall", "-silent", "-accepteulaalways", expected=3010)
    wine(floor, "remove", folder)
    before = registry_snapshot(env, "registry-before")
    wine(ours, "-silent", "-accepteulaalways", expected=3010)
    after = registry_snapshot(env, "registry-after")
    licence = open(os.path.join(unix_folder, "eula.rtf"), "rb").read()
    wine(ours, "-uninstall", "-silent", "-accepteulaalways", expected=3010)
    wine(floor, "remove", folder)
    written = [(k, n, kind, d) for (k, n), (kind, d) in after.items() if before.get((k, n)) != (kind, d)]
    if not written:
        raise SystemExit("bench: our installation wrote no HKCU value")
    odd = [(k, n) for k, n, kind, _ in written if kind == "other"]
    if odd:
        raise SystemExit("bench: the lower bound writes only text and number values, ours wrote %s" % odd)
    # Removing the product's keys removes the trees whose root is the key named for the product.
    trees = []
    for k, n, _, _ in written:
        parts = k.split("\\")
        if OURS_PRODUCT not in parts:
            raise SystemExit("bench: our installation wrote %s\\%s, outside the product's keys" % (k, n))
        tree = "\\".join(parts[:parts.index(OURS_PRODUCT) + 1])
        if tree not in trees:
            trees.append(tree)
    return Values(written, trees), licence


def unix_path(env, windows_path):
    return subprocess.run(["winepath", "-u", windows_path], env=env, check=True,
                          capture_output=True, text=True).stdout.strip()


def installed_folder(case, payload_folder, licence):
    """What our installation leaves in its folder: the payload's files and the licence text."""
    folder = os.path.join(BENCH, "payloads", case.key, "installed")
    want = sorted(os.listdir(payload_folder)) + ["eula.rtf"]
    if os.path.isdir(folder) and sorted(os.listdir(folder)) == sorted(want) and \
            open(os.path.join(folder, "eula.rtf"), "rb").read() == licence and \
            all(newer(os.path.join(folder, n), os.path.join(payload_folder, n)) for n in want[:-1]):
        return folder
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name in want[:-1]:
        shutil.copy2(os.path.join(payload_folder, name), os.path.join(folder, name))
    open(os.path.join(folder, "eula.rtf"), "wb").write(licence)
    return folder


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
    """Runs the plan's steps (label, current folder, command line, expected exit code) and returns
    (label, exit code, ms, peak private, peak working set, expected exit code) for each."""
    plan_file = os.path.join(BENCH, name + "-plan.txt")
    results_file = os.path.join(BENCH, name + "-results.txt")
    with open(plan_file, "w", encoding="utf-8") as out:
        for label, folder, command, _ in plan:
            out.write("%s\t%s\t%s\n" % (label, folder, command))
    subprocess.run(["wine", os.path.join(BIN, "bench_measure.exe"), winpath(plan_file),
                    winpath(results_file)], env=env, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    results = []
    for line, step in zip(open(results_file, encoding="utf-8"), plan):
        label, code, ms, private, working = line.rstrip("\n").split("\t")
        results.append((label, int(code), float(ms), int(private), int(working), step[3]))
    if len(results) != len(plan):
        raise SystemExit("bench: %d of the %d runs have results" % (len(results), len(plan)))
    return results


class Programs:
    """The command lines of one case."""

    def __init__(self, case, ours, payload_folder, installed, nsis_stored, nsis_lzma, nsis_equal,
                 app_data, values_file):
        self.case, self.ours, self.ours_file = case, winpath(ours), ours
        self.payload_folder = winpath(payload_folder)
        self.installed = winpath(installed)
        self.installed_bytes = sum(os.path.getsize(os.path.join(installed, n)) for n in os.listdir(installed))
        self.nsis_stored = winpath(nsis_stored) if nsis_stored else None
        self.nsis_lzma = winpath(nsis_lzma) if nsis_lzma else None
        self.nsis_equal = winpath(nsis_equal) if nsis_equal else None
        self.floor_dir = app_data + r"\Quillavon\Quillavon Bench Floor"
        self.nsis_dir = app_data + r"\Quillavon\Quillavon Bench NSIS"
        self.equal_dir = app_data + "\\Quillavon\\" + EQUAL_PRODUCT
        self.ours_dir = app_data + OURS_DIR
        self.settle_dir = app_data + SETTLE_DIR
        self.values_file = winpath(values_file)


def tool(name):
    return quote(winpath(os.path.join(BIN, name + ".exe")))


def case_steps(p, with_nsis, with_lzma, run_index):
    """The timed steps of one case in one round, each variant a block: the same predecessor for
    every variant (the settling write of the case's size), its timed run, what undoes it."""
    k = p.case.key
    ours = quote(p.ours)
    floor, lower = tool("bench_floor"), tool("bench_lower")
    settle = ("cleanup", "", "%s settle %s %d" % (floor, quote(p.settle_dir), p.installed_bytes), 0)
    log_folder = os.path.join(BENCH, "logs", "%s-%d" % (k, run_index))
    os.makedirs(log_folder, exist_ok=True)
    # An uninstallation leaves what it does not know in the installation folder (the sample
    # client's record of its calls, written after the installer ended): the folder goes too, so
    # that every installation is a fresh one, as NSIS's and the floor's are.
    remove_ours = ("cleanup", "", "%s remove %s" % (floor, quote(p.ours_dir)), 0)
    uninstall_ours = ours + " -uninstall -silent -accepteulaalways"
    steps = [
        [("ours.install." + k, "", ours + " -silent -accepteulaalways", 3010),
         ("ours.uninstall." + k, "", uninstall_ours, 3010), remove_ours],
    ]
    if p.case.table:
        steps.append([("ours.log." + k, winpath(log_folder), ours + " -silent -accepteulaalways -logfile", 3010),
                      ("cleanup", "", uninstall_ours, 3010), remove_ours])
    steps.append([("floor.copy." + k, "", "%s copy %s %s" % (floor, quote(p.payload_folder),
                                                           quote(p.floor_dir)), 0),
                  ("floor.remove." + k, "", "%s remove %s" % (floor, quote(p.floor_dir)), 0)])
    if p.case.table:
        lower_folder = quote("Quillavon\\" + LOWER_PRODUCT)
        steps.append([("lower.install." + k, "", "%s install %s %s %s %s" % (
                           lower, quote(p.installed), lower_folder, quote(p.values_file), LAUNCHER), 0),
                      ("cleanup", "", "%s remove %s %s %s" % (lower, lower_folder, quote(p.values_file),
                                                              LAUNCHER), 0)])
    uninstall_nsis = '%s /S _?=%s' % (quote(p.nsis_dir + "\\uninstall.exe"), p.nsis_dir)
    remove_nsis = ("cleanup", "", "%s remove %s" % (floor, quote(p.nsis_dir)), 0)
    if with_nsis and p.nsis_stored:
        steps.append([("nsis.stored." + k, "", quote(p.nsis_stored) + " /S", 0),
                      ("nsis.uninstall." + k, "", uninstall_nsis, 0), remove_nsis])
    if with_nsis and p.nsis_equal:
        # The sample client runs until it is asked to end, as our uninstallation asks it.
        steps.append([("nsis.equal." + k, "", quote(p.nsis_equal) + " /S", 0),
                      ("cleanup", "", "%s stopclient %s" % (lower, LAUNCHER), 0),
                      ("nsis.equal-uninstall." + k, "", '%s /S _?=%s' % (
                          quote(p.equal_dir + "\\uninstall.exe"), p.equal_dir), 0),
                      ("cleanup", "", "%s remove %s" % (floor, quote(p.equal_dir)), 0)])
    if with_lzma and p.nsis_lzma:
        steps.append([("nsis.lzma." + k, "", quote(p.nsis_lzma) + " /S", 0),
                      ("cleanup", "", uninstall_nsis, 0), remove_nsis])
    return [[settle] + block for block in steps]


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

    app_data = appdata(env)
    # The values and the licence text come from a real installation of ours.
    values, licence = our_installation(env, os.path.join(OUT, "win", "QuillavonSetup.exe"), app_data)
    lower_values = values.for_product(LOWER_PRODUCT, app_data + "\\Quillavon\\" + LOWER_PRODUCT,
                                      app_data + OURS_DIR)
    equal_dir = app_data + "\\Quillavon\\" + EQUAL_PRODUCT
    equal_values = values.for_product(EQUAL_PRODUCT, equal_dir, app_data + OURS_DIR)
    values_file = os.path.join(BENCH, "lower-values.txt")
    open(values_file, "w", encoding="utf-8").write(lower_values.file_text())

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
        installed = installed_folder(case, folder, licence)
        stored = lzma = equal = None
        if case.nsis:
            stored = build_nsis(case.key + "-stored", lambda t: nsis_script(t, "stored", folder), [stamp])
            equal = build_nsis(case.key + "-equal",
                               lambda t: nsis_equal_script(t, installed, equal_values, equal_dir),
                               [stamp, os.path.join(installed, "eula.rtf")])
            if not (args.quick and case.payload_bytes() > 10 * MB):
                lzma = build_nsis(case.key + "-lzma", lambda t: nsis_script(t, "lzma", folder), [stamp])
        programs[case.key] = Programs(case, ours, folder, installed, stored, lzma, equal, app_data,
                                      values_file)
    empty_nsis = build_nsis("empty", lambda t: nsis_script(t, "stored", None), [])
    shutil.rmtree(os.path.join(BENCH, "logs"), ignore_errors=True)

    big = "mb200" if "mb200" in programs else max(programs, key=lambda k: programs[k].case.payload_bytes())
    sample = programs["sample"]
    plan = []
    rng = random.Random(SEED)
    for r in range(runs):
        blocks = []
        for key, p in programs.items():
            # The scaling series' largest case takes long: two rounds tell its step.
            if p.case.table or r < (2 if p.case.file_count() > 4000 else scaling_runs):
                blocks += case_steps(p, True, r < lzma_runs, r)
        settle = ("cleanup", "", "%s settle %s %d" % (tool("bench_floor"), quote(sample.settle_dir),
                                                      sample.installed_bytes), 0)
        for label, command, code in [
                ("exit.ours.sample", quote(sample.ours) + " -silent", 3020),
                ("exit.ours.big", quote(programs[big].ours) + " -silent", 3020),
                ("exit.nsis", quote(winpath(empty_nsis)) + " /S", 0),
                # The lower bound's program without arguments: only its start with the libraries
                # it imports (shell32, user32, advapi32), as every installer needs them.
                ("exit.lower", tool("bench_lower"), 2),
                ("exit.nothing", quote(winpath(nothing)), 0)]:
            blocks.append([settle, (label, "", command, code)])
        rng.shuffle(blocks)
        for block in blocks:
            plan += [(s[0] if s[0] == "cleanup" else "%s#%d" % (s[0], r),) + s[1:] for s in block]
    mapping = image_mapping(programs[big].ours_file, env)
    log("bench: %d runs under Wine (load average %s)" % (len(plan), " ".join(load_before)))
    results = measure(plan, env, "install")
    load_after = load_average()

    times, private, failures = {}, {}, []
    by_round = {}
    for label, code, ms, priv, ws, want in results:
        if code != want:
            failures.append("%s ended with %d (expected %d)" % (label, code, want))
            continue
        if label == "cleanup":
            continue
        name, r = label.rsplit("#", 1)
        times.setdefault(name, []).append(ms)
        private.setdefault(name, []).append(priv)
        by_round[(name, int(r))] = ms

    def t(label):
        return median(times.get(label, []))

    def spread(label):
        """The median with the smallest and the largest time."""
        values = times.get(label, [])
        if not values:
            return "–"
        if len(values) == 1:
            return fmt_ms(values[0])
        return "%s (%s–%s)" % (fmt_ms(median(values)), fmt_ms(min(values)).replace(" ms", ""),
                               fmt_ms(max(values)))

    def ratio(a, b):
        """The median of the ratios of the rounds (the two runs of a round ran close together,
        after the same predecessor), with the smallest and the largest."""
        pairs = [by_round[(a, r)] / by_round[(b, r)] for r in range(runs)
                 if (a, r) in by_round and (b, r) in by_round and by_round[(b, r)]]
        if not pairs:
            return "–"
        if len(pairs) == 1:
            return "%.2f×" % pairs[0]
        return "%.2f× (%.2f–%.2f)" % (median(pairs), min(pairs), max(pairs))

    def peak(label):
        values = private.get(label, [])
        return max(values) if values else None

    out = []
    out.append("Medians of %d interleaved runs under Wine, with the smallest and the largest (NSIS LZMA"
               " and the scaling series: %d, 8,000 files: 2); load average %s before, %s after; %d cores."
               % (runs, lzma_runs, " ".join(load_before), " ".join(load_after), os.cpu_count()))
    out.append("")
    out.append("| payload | ours | floor | lower bound | NSIS stored | NSIS equal work | NSIS LZMA |")
    out.append("|---|---|---|---|---|---|---|")
    table_cases = [(key, p) for key, p in programs.items() if p.case.table]

    def title(p):
        if p.case.sample:
            return p.case.title + " (%.2f MB)" % (os.path.getsize(
                os.path.join(OUT, "build-win", "resources", "payload.bin")) / MB)
        return p.case.title

    for key, p in table_cases:
        out.append("| %s | %s | %s | %s | %s | %s | %s |" % (
            title(p), spread("ours.install." + key), spread("floor.copy." + key),
            spread("lower.install." + key), spread("nsis.stored." + key),
            spread("nsis.equal." + key), spread("nsis.lzma." + key)))
    out.append("")
    out.append("Ratios: the median of the rounds' ratios, with the smallest and the largest.")
    out.append("")
    out.append("| payload | ours / floor | ours / lower bound | ours / NSIS stored | ours / NSIS equal work | our peak private memory | NSIS stored peak | NSIS equal-work peak |")
    out.append("|---|---|---|---|---|---|---|---|")
    for key, p in table_cases:
        ours = "ours.install." + key
        out.append("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
            title(p), ratio(ours, "floor.copy." + key), ratio(ours, "lower.install." + key),
            ratio(ours, "nsis.stored." + key), ratio(ours, "nsis.equal." + key), fmt_mb(peak(ours)),
            fmt_mb(peak("nsis.stored." + key)), fmt_mb(peak("nsis.equal." + key))))
    out.append("")
    out.append("| uninstallation | ours | NSIS stored's uninstaller | NSIS equal work's uninstaller | deleting the files | ours / NSIS stored | ours / NSIS equal work | our peak private memory | NSIS peak |")
    out.append("|---|---|---|---|---|---|---|---|---|")
    for key, p in table_cases:
        if p.case.sample:
            continue
        ours = "ours.uninstall." + key
        out.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            p.case.title, spread(ours), spread("nsis.uninstall." + key),
            spread("nsis.equal-uninstall." + key), spread("floor.remove." + key),
            ratio(ours, "nsis.uninstall." + key), ratio(ours, "nsis.equal-uninstall." + key),
            fmt_mb(peak(ours)), fmt_mb(peak("nsis.uninstall." + key))))
    out.append("")
    out.append("| a run that ends at once | time | / do-nothing | peak private memory |")
    out.append("|---|---|---|---|")
    for label, text in [("exit.ours.sample", "ours, silent without acceptance (3020)"),
                        ("exit.ours.big", "the same, %s build" % programs[big].case.title),
                        ("exit.nsis", "NSIS's empty installer"),
                        ("exit.lower", "the lower bound's program, started only (its libraries)"),
                        ("exit.nothing", "a program that does nothing")]:
        out.append("| %s | %s | %s | %s |" % (text, spread(label), ratio(label, "exit.nothing"),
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
    out.append("The HKCU values ours writes, which the lower bound and the equal-work NSIS installer write"
               " under their own product names: " + values.summary() + ".")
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
