#!/usr/bin/env python3
"""Tornavel against its references, side by side in one run.

Every measure is taken in pairs, Tornavel and its reference one right after
the other, with the order swapped from pair to pair, so that whatever else
the machine does weighs on both alike. The table gives each side's median
and the ratio's minimum, median and maximum over the pairs.

Run through scripts/bench, which builds, starts the private server and an X
server, and exports where they are (TORNAVEL_FB_*, TORNAVEL_BENCH_DISPLAY).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HOST = os.environ["TORNAVEL_FB_HOST"]  # 127.0.0.1/PORT
PASSWORD = os.environ["TORNAVEL_FB_PASSWORD"]
DATADIR = os.environ["TORNAVEL_FB_DATADIR"]
# What writes Sondel's folder and Microsip's catalogue for every script.
SONDEL_SH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "lib", "sondel.sh")
DISPLAY = os.environ.get("TORNAVEL_BENCH_DISPLAY", "")

SCHEMA = """
CREATE TABLE almacenes (almacen_id INTEGER NOT NULL PRIMARY KEY, nombre VARCHAR(120), es_predet CHAR(1));
CREATE TABLE conceptos_in (concepto_in_id INTEGER NOT NULL PRIMARY KEY, naturaleza CHAR(1), nombre VARCHAR(80));
CREATE TABLE doctos_in (docto_in_id INTEGER NOT NULL PRIMARY KEY, fecha DATE NOT NULL,
  concepto_in_id INTEGER, almacen_id INTEGER);
CREATE TABLE exp_sync_id (tabla_id INTEGER NOT NULL, id INTEGER NOT NULL, d_tipo CHAR(1));
CREATE INDEX doctos_in_fecha ON doctos_in (fecha);
CREATE ROLE USUARIO_MICROSIP;
COMMIT;
"""

# The statements the two buttons run, as the operator's default filters give them.
ENVIAR = ("insert into exp_sync_id (tabla_id,id,d_tipo) select 1012,d.docto_in_id,'U' from doctos_in d "
          "where d.fecha between '2026-01-01' and '2026-12-31' order by d.docto_in_id;")
NO_ENVIAR = "delete from exp_sync_id where tabla_id=1012;"

# n numbers from a cross join of a system table.
def numbers(n):
    # The limit goes inside: a window over the whole join would number it all first.
    return ("(SELECT ROW_NUMBER() OVER () AS n FROM (SELECT 1 AS x FROM rdb$types a CROSS JOIN rdb$types b "
            f"CROSS JOIN rdb$types c ROWS {n}))")


def isql(script, database=None):
    cmd = ["isql-fb", "-q", "-b", "-user", "SYSDBA", "-password", PASSWORD]
    if database:
        cmd.append(database)
    r = subprocess.run(cmd, input=script.encode("cp1252"), capture_output=True)
    if r.returncode != 0:
        sys.exit(f"compare: isql failed: {r.stdout.decode(errors='replace')} {r.stderr.decode(errors='replace')}")


def company(name, fill):
    path = f"{DATADIR}/{name}.fdb"
    if os.path.exists(path):
        os.remove(path)
    dsn = f"{HOST}:{path}"
    isql(f"CREATE DATABASE '{dsn}' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;\n{SCHEMA}")
    isql(fill + "\nCOMMIT;\n", dsn)
    return dsn


def stats(xs):
    return min(xs), statistics.median(xs), max(xs)


ROWS = []


def row(measure, ours, refs, unit, ratio_goal=None, ours_goal=None):
    """One line of the table. A goal is met by the medians: the ratio's at
    most `ratio_goal`, or Tornavel's own figure at most `ours_goal` units."""
    ratios = [o / r for o, r in zip(ours, refs)]
    lo, med, hi = stats(ratios)
    goal, met = "", ""
    if ratio_goal is not None:
        goal, met = f"<= {ratio_goal:g}x", "yes" if med <= ratio_goal else "no"
    elif ours_goal is not None:
        goal, met = f"<= {ours_goal:g} {unit}", "yes" if statistics.median(ours) <= ours_goal else "no"
    ROWS.append((measure, f"{statistics.median(ours):.1f} {unit}", f"{statistics.median(refs):.1f} {unit}",
                 f"{med:.2f}x ({lo:.2f}-{hi:.2f})", goal, met, str(len(ratios))))
    print(f"  {measure}: ratio median {med:.2f} over {len(ratios)} pairs", file=sys.stderr)


def run(cmd, env=None, cwd=None):
    r = subprocess.run(cmd, capture_output=True, text=True, env=env, cwd=cwd, timeout=600)
    if r.returncode != 0:
        sys.exit(f"compare: {' '.join(cmd)} failed ({r.returncode}): {r.stdout} {r.stderr}")
    return r.stdout.split()


def alternate(pairs, ours, reference):
    """Runs `pairs` pairs, swapping who goes first; returns both lists."""
    a, b = [], []
    for i in range(pairs):
        if i % 2 == 0:
            a.append(ours())
            b.append(reference())
        else:
            b.append(reference())
            a.append(ours())
    return a, b


def rotate(rounds, *programs):
    """Runs every program once a round, each round starting one further on;
    returns one list per program."""
    out = [[] for _ in programs]
    for i in range(rounds):
        for k in range(len(programs)):
            j = (i + k) % len(programs)
            out[j].append(programs[j]())
    return out


class Isql:
    """One isql session kept open, so that a statement is timed from sending
    it until its commit is done, like a press of the program."""

    def __init__(self, dsn):
        self.p = subprocess.Popen(["stdbuf", "-o0", "isql-fb", "-q", "-user", "SYSDBA", "-password", PASSWORD, dsn],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  bufsize=0)
        self.send("SET COUNT ON;")

    def send(self, text):
        # SHOW SQL DIALECT answers without a transaction: it marks the end.
        t0 = time.perf_counter()
        self.p.stdin.write((text + "\nSHOW SQL DIALECT;\n").encode())
        self.p.stdin.flush()
        out = b""
        while b"Client SQL dialect" not in out:
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                sys.exit("compare: isql ended: " + out.decode(errors="replace"))
            out += chunk
        return (time.perf_counter() - t0) * 1e3, out.decode(errors="replace")

    def close(self):
        self.p.stdin.close()
        self.p.wait()


def queue(documents, pairs, build):
    dsn = company(f"BENCHQUEUE{documents}",
                  f"INSERT INTO doctos_in SELECT n, DATEADD(MOD(n, 365) DAY TO DATE '2026-01-01'), MOD(n, 9), "
                  f"MOD(n, 4) FROM {numbers(documents)};")
    press = subprocess.Popen([f"{build}/bench/queue_press", dsn, PASSWORD], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True, bufsize=1)
    ref = Isql(dsn)

    def ours(what):
        press.stdin.write(what + "\n")
        press.stdin.flush()
        ms, text = press.stdout.readline().split(" ", 1)
        if str(documents) not in text:
            sys.exit(f"compare: {what} said {text!r}")
        return float(ms)

    def theirs(statement):
        ms, out = ref.send(statement + "\nCOMMIT;")
        if f"Records affected: {documents}" not in out:
            sys.exit(f"compare: isql said {out!r}")
        return ms

    env, noenv, renv, rnoenv = [], [], [], []
    for i in range(pairs):
        if i % 2 == 0:
            env.append(ours("enviar"))
            noenv.append(ours("noenviar"))
            renv.append(theirs(ENVIAR))
            rnoenv.append(theirs(NO_ENVIAR))
        else:
            renv.append(theirs(ENVIAR))
            rnoenv.append(theirs(NO_ENVIAR))
            env.append(ours("enviar"))
            noenv.append(ours("noenviar"))
    press.stdin.close()
    press.wait()
    ref.close()
    goal = 1.05 if documents >= 1000000 else None
    row(f'"Enviar", {label(documents)} documents, vs isql', env, renv, "ms", goal)
    row(f'"NO Enviar", {label(documents)} documents, vs isql', noenv, rnoenv, "ms", goal)


def label(n):
    return f"{n // 1000}k" if n < 1000000 else f"{n // 1000000}M"


def command_line(documents, pairs, build, cwd, env):
    """`tornavel enviar` as a script runs it, the whole process from exec to
    exit, against isql run the same way on the same statement and commit.
    The queue is emptied, untimed, before every run."""
    name = f"BENCHCLI{documents}"
    dsn = company(name,
                  f"INSERT INTO doctos_in SELECT n, DATEADD(MOD(n, 365) DAY TO DATE '2026-01-01'), MOD(n, 9), "
                  f"MOD(n, 4) FROM {numbers(documents)};")
    cwd, prefix = sondel_folder(cwd, name)
    env = dict(env, WINEPREFIX=prefix, ISC_PASSWORD=PASSWORD)
    said = f"Se enviarán {documents} documentos"

    def timed(cmd, script=None, expect=""):
        isql(NO_ENVIAR + "\nCOMMIT;\n", dsn)
        t0 = time.perf_counter()
        r = subprocess.run(cmd, input=script, capture_output=True, text=True, env=env, cwd=cwd, timeout=600)
        ms = (time.perf_counter() - t0) * 1e3
        if r.returncode != 0 or expect not in r.stdout:
            sys.exit(f"compare: {' '.join(cmd)} said ({r.returncode}) {r.stdout!r} {r.stderr!r}")
        return ms

    ours = lambda: timed([f"{build}/src/tornavel/tornavel", "enviar", "--desde", "2026-01-01", "--hasta", "2026-12-31"],
                         expect=said)
    theirs = lambda: timed(["isql-fb", "-q", "-user", "SYSDBA", "-password", PASSWORD, dsn],
                           script=f"SET COUNT ON;\n{ENVIAR}\nCOMMIT;\n", expect=f"Records affected: {documents}")
    t, r = alternate(pairs, ours, theirs)
    row(f"`tornavel enviar`, {label(documents)} documents, whole process, vs isql", t, r, "ms")


def sondel_folder(root, company):
    """A Sondel folder and a Wine prefix whose catalogue points at the company on the server."""
    cwd = os.path.join(root, "sondel")
    prefix = os.path.join(root, "wine")
    subprocess.run(["bash", "-c", 'source "$0" && sondel_folder "$@"', SONDEL_SH,
                    cwd, prefix, "BENCH", company, DATADIR, HOST], check=True)
    return cwd, prefix


def conectar(sizes, pairs, build, root, base):
    """The press at each list size, offscreen; at 10k also on the X server."""
    for n in sizes:
        name = f"BENCHCONECTAR{n}"
        dsn = company(name,
                      "INSERT INTO almacenes SELECT n, 'Almacén ' || LPAD(n, 5, '0') || ' de la sucursal', "
                      f"IIF(n = {n // 2}, 'S', 'N') FROM {numbers(n)};\n"
                      "INSERT INTO conceptos_in SELECT n, IIF(MOD(n, 2) = 0, 'E', 'S'), "
                      f"'Concepto de inventario ' || LPAD(n, 5, '0') FROM {numbers(n)};")
        cwd, prefix = sondel_folder(os.path.join(root, name), name)
        platforms = [("offscreen", dict(base, WINEPREFIX=prefix, QT_QPA_PLATFORM="offscreen"))]
        if DISPLAY and n == 10000:
            platforms.append(("X11", dict(base, WINEPREFIX=prefix, QT_QPA_PLATFORM="xcb", DISPLAY=DISPLAY)))
        for platform, env in platforms:
            def ours():
                out = run([f"{build}/bench/conectar_press", PASSWORD], env=env, cwd=cwd)
                if out[1:3] != [str(n + 1)] * 2:
                    sys.exit(f"compare: the combos hold {out[1:3]}")
                return float(out[0]), float(out[3])
            def reference():
                out = run([f"{build}/bench/cfetch", dsn, PASSWORD])
                if out[1] != str(2 * n):
                    sys.exit(f"compare: cfetch read {out[1]} rows")
                return float(out[0]), float(out[2])
            t, r = alternate(pairs, ours, reference)
            what = f'"Conectar", {label(n)} + {label(n)} rows, {platform}'
            row(f"{what}, wall, vs a C attach + fetch", [x[0] for x in t], [x[0] for x in r], "ms",
                1.15 if n == 10000 else None)
            row(f"{what}, client CPU, vs a C attach + fetch", [x[1] for x in t], [x[1] for x in r], "ms",
                1.1 if platform == "offscreen" and n == 10000 else None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--quick", action="store_true",
                    help="fewer pairs and the 10k rows alone: a first look, not the figures of record")
    ap.add_argument("--pairs", type=int)
    ap.add_argument("--pairs-1m", type=int)
    ap.add_argument("--only", nargs="*", default=["conectar", "startup", "popup", "queue", "cli"],
                    help="some of: conectar startup popup queue cli")
    args = ap.parse_args()
    pairs = args.pairs or (3 if args.quick else 7)
    pairs_1m = args.pairs_1m or (3 if args.quick else 5)
    sizes = [10000] if args.quick else [1000, 10000, 30000]
    # The list sizes whose first opening is measured, against a plain QComboBox.
    popup_sizes = (10000, 30000)
    documents = [10000] if args.quick else [10000, 100000, 1000000]
    build = os.path.abspath(args.build)
    load_before = open("/proc/loadavg").read().split()[:3]
    started = time.time()

    root = tempfile.mkdtemp(prefix="tornavel-bench.")
    try:
        base = dict(os.environ, XDG_RUNTIME_DIR=root)
        if "conectar" in args.only:
            conectar(sizes, pairs, build, root, base)

        # Start-up and memory from a folder whose company needs no server.
        cwd, prefix = sondel_folder(os.path.join(root, "startup"), "BENCHSTARTUP")
        xenv = dict(base, WINEPREFIX=prefix, QT_QPA_PLATFORM="xcb", DISPLAY=DISPLAY)
        if DISPLAY and "startup" in args.only:
            samples = []
            def watch(program):
                out = run([f"{build}/bench/mapwatch", program], env=xenv, cwd=cwd)
                samples.append((program, float(out[0]), int(out[1]) / 1024))
                return samples[-1]
            t, r, lab = rotate(pairs, lambda: watch(f"{build}/src/tornavel/tornavel"),
                               lambda: watch(f"{build}/bench/bare_window"),
                               lambda: watch(f"{build}/bench/label_window"))
            row("start-up, exec -> window mapped, vs a bare Qt window", [x[1] for x in t], [x[1] for x in r], "ms",
                1.4)
            row("peak RSS, vs a bare Qt window", [x[2] for x in t], [x[2] for x in r], "MiB", 1.25)
            # The least any window with text costs, which the bare window never pays: the first
            # text reads the system's font configuration and opens a font.
            row("start-up, exec -> window mapped, vs a Qt window with one label", [x[1] for x in t],
                [x[1] for x in lab], "ms")
            row("start-up of that window with one label, vs the bare Qt window", [x[1] for x in lab],
                [x[1] for x in r], "ms")
        elif not DISPLAY:
            print("  no X display: start-up and peak RSS not measured", file=sys.stderr)

        popup_env, popup_name = (xenv, "X11") if DISPLAY else (dict(xenv, QT_QPA_PLATFORM="offscreen"), "offscreen")
        for entries in sizes if "popup" in args.only else []:
            if entries not in popup_sizes:
                continue
            out = run([f"{build}/bench/combo_popup", str(pairs), str(entries)], env=popup_env, cwd=cwd)
            row(f"opening the concept list the first time, {label(entries)} entries, {popup_name}, "
                "vs a plain QComboBox", [float(x) for x in out[0::2]], [float(x) for x in out[1::2]], "ms",
                0.25)

        for n in documents if "queue" in args.only else []:
            queue(n, pairs_1m if n >= 1000000 else pairs, build)
        if "cli" in args.only:
            command_line(10000, pairs, build, os.path.join(root, "cli"), base)
    finally:
        shutil.rmtree(root, ignore_errors=True)

    load_after = open("/proc/loadavg").read().split()[:3]
    print()
    print(f"Release build, {os.cpu_count()} cores; load average before {' '.join(load_before)}, "
          f"after {' '.join(load_after)}; {time.time() - started:.0f} s{', quick mode' if args.quick else ''}.")
    print("Medians of alternating pairs; ratio = Tornavel / reference, median (min-max) over the pairs;")
    print("a goal is met by the median.")
    print()
    head = ("Measure", "Tornavel", "Reference", "Ratio", "Goal", "Met", "Pairs")
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in ROWS:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()
