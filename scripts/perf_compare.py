#!/usr/bin/env python3
"""Tavrel's performance side by side with the pipeline a user would otherwise
run, printed as one table. scripts/perf.sh installs the tools, builds the
release build, starts an Xvfb display and runs this; it can also be run by
hand against a display that is already there:

    DISPLAY=:181 scripts/perf_compare.py --program build/release/tavrel \\
        --benchmarks build/release/benchmarks/tavrel_benchmarks

This file starts the rounds and prints the tables; each concern is a module
beside it: perf_common.py (the stream, ptys, feeding, CPU times from /proc),
perf_peers.py (starting Tavrel and picocom, the session record),
perf_end_to_end.py, perf_line_rate.py, perf_idle.py, perf_latency.py,
perf_modbus.py, perf_benchmarks.py
(the rounds) and perf_table.py (the tables). A new round is a module of its
own with a function that takes the session and returns its rows.

How each figure is measured:

End to end. One stream of 80-column text lines (80 printable characters and
CR LF, each line numbered), written into the master side of a fresh pty as
fast as the pty takes it, in blocking 64 KiB writes, by a thread of this
script. The clock starts just before the first byte is written. Every reader
is started first and given a moment to settle; rounds alternate between the
readers (Tavrel, Tavrel -R, alacritty, xterm, picocom without a window, cat),
and each rate is the median of the rounds: megabytes (10^6 bytes) over
seconds.
  - Tavrel: `tavrel /dev/pts/N` in a fresh working folder, its window shown
    on the display. The clock stops when the log file (Tavrel/<port> <date>
    NNN.log) holds the whole stream; the log is then compared with the
    stream byte for byte.
  - Tavrel recording: the same with -R; after the round the received
    packets of the capture file beside the log are compared with the stream
    too. Its rate as a share of the rate without recording (target 90%).
  - picocom in alacritty / in xterm (150 x 60 cells both): picocom
    --logfile in the terminal window. picocom writes each block it reads to
    its log file just before it writes the same block to the terminal, and
    reads the next block only once the terminal has taken it, so the clock
    stops when the log file holds the whole stream (the terminal is then at
    most one pty buffer behind). The log is compared with the stream too.
  - picocom without a window: picocom's terminal is a second pty whose
    master this script reads and throws away; the clock stops when the log
    holds the whole stream and the whole stream has come out of that pty.
  - cat: `cat /dev/pts/N > file`; the clock stops when the file holds the
    whole stream.
  picocom runs in a session of its own (its SIGTERM handler signals its
  whole process group). Before the first byte the script checks that no
  other process has the pty open (a program left running on a shared
  machine may keep reopening a pty path it once had): such a pty is set
  aside and the round runs again on a new one.

Idle: CPU time of all the process's threads (utime + stime of
/proc/<pid>/stat) over the measuring time, as a percentage of one core.
  - quiet port: Tavrel on a pty nobody writes to.
  - fatal-error prompt: `tavrel -x 1` shows the help and waits for a key.
  - "-- aborted": that prompt answered with Return: the program waits for
    the window to be closed.
  - echo-test prompt: Ctrl+Q typed into the window of Tavrel on a quiet
    port; when the window does not change after it, the build has no echo
    test yet and the row says so.

Line rate: 80-column lines (numbered, as above) written into the pty at a
steady rate, what is due every 5 ms, for 15 s (--line-rate-seconds): 10.5
kB/s (a serial line at 115200 baud) and 1 MB/s. The figure is the CPU time
(utime + stime) of the reader's whole process tree (Tavrel; the terminal
window with picocom in it; picocom alone) plus that of the X server of the
display, over the feeding time, as a share of one core. --only-line-rate
measures this table alone.

Latency: see scripts/perf_latency.py (a line written into the pty, at idle and
under a steady stream, to the first change of the window's pixels, read back
from the X server),
Tavrel and picocom in xterm. --only-latency measures this table alone.

Modbus: see scripts/perf_modbus.py (the modbus monitor without and with the
analyser on a busy 115200 baud line of back-to-back frames).
--only-modbus measures this table alone.

Memory: Tavrel's peak resident size (VmHWM of /proc/<pid>/status) at the end
of each end-to-end round, the largest of the rounds.

Benchmarks: the release build's Google Benchmark program, writer and
receive benchmarks (bytes per second), and the window benchmarks (a full
repaint of 150 x 60 cells, the longest ScreenLock wait of a writer while the
window repaints).
"""
import argparse
import os
import shutil
import sys

import perf_benchmarks
import perf_end_to_end
import perf_idle
import perf_latency
import perf_line_rate
import perf_modbus
import perf_table
from perf_common import note
from perf_peers import Session


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--program', required=True)
    parser.add_argument('--benchmarks', required=True)
    parser.add_argument('--display', default=os.environ.get('DISPLAY', ''))
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--megabytes', type=float, default=20)
    parser.add_argument('--idle-seconds', type=float, default=30)
    parser.add_argument('--timeout', type=int, default=60, help='most seconds for one round')
    parser.add_argument('--benchmark-filter',
                        default='BM_Term|BM_Receive|BM_Paint|BM_WriterWait|BM_Readings|BM_ScrollingText|BM_Modbus')
    parser.add_argument('--readers', default='',
                        help='end to end and line rate: only the readers whose names hold one of these comma-separated words')
    parser.add_argument('--only-end-to-end', action='store_true',
                        help='measure the end-to-end rates alone')
    parser.add_argument('--keep', action='store_true', help='keep the work folder')
    parser.add_argument('--line-rate-seconds', type=float, default=15)
    parser.add_argument('--only-line-rate', action='store_true',
                        help='measure the line-rate table alone')
    parser.add_argument('--wine-program', default='',
                        help='line rate: Tavrel.exe of the Windows build, measured under wine as well')
    parser.add_argument('--wine-prefix', default='',
                        help='the wine prefix for --wine-program (its dosdevices/com21 is linked to the pty)')
    parser.add_argument('--only-idle', action='store_true',
                        help='measure the idle figures alone')
    parser.add_argument('--latency-samples', type=int, default=60)
    parser.add_argument('--only-latency', action='store_true',
                        help='measure the latency table alone')
    parser.add_argument('--modbus-seconds', type=float, default=10)
    parser.add_argument('--modbus-rounds', type=int, default=3)
    parser.add_argument('--only-modbus', action='store_true',
                        help='measure the modbus monitor on a busy line alone')
    return parser.parse_args()


def finish(session, args):
    if session.problems:
        print()
        for problem in session.problems:
            print('problem: ' + problem)
    if not args.keep:
        shutil.rmtree(session.work, ignore_errors=True)
    else:
        print('work folder kept: ' + session.work)
    return 1 if session.problems else 0


def main():
    args = parse_arguments()
    if not args.display:
        sys.exit('perf: no display (give --display or DISPLAY)')
    for tool in ('picocom', 'xterm', 'alacritty', 'xdotool', 'import', 'cat'):
        if not shutil.which(tool):
            sys.exit('perf: %s is missing (scripts/perf.sh installs it)' % tool)

    session = Session(args)
    load_before = os.getloadavg()[0]
    if args.only_line_rate:
        results = perf_line_rate.line_rate_rows(session, args.line_rate_seconds)
        print(perf_table.machine_line(load_before, os.getloadavg()[0]))
        print()
        print(perf_table.line_rate_table(session, results, args.line_rate_seconds))
        return finish(session, args)
    if args.only_idle:
        idle = perf_idle.idle_rows(session)
        print(perf_table.machine_line(load_before, os.getloadavg()[0]))
        print()
        print(perf_table.markdown(perf_table.idle_table(session, idle)))
        return finish(session, args)
    if args.only_latency:
        latency = perf_latency.latency_rows(session)
        print(perf_table.machine_line(load_before, os.getloadavg()[0]))
        print()
        print(perf_table.latency_table(latency, args.latency_samples))
        return finish(session, args)
    if args.only_modbus:
        modbus = perf_modbus.modbus_rows(session, args.modbus_seconds, args.modbus_rounds)
        print(perf_table.machine_line(load_before, os.getloadavg()[0]))
        print()
        print(perf_modbus.modbus_table(modbus, args.modbus_seconds))
        return finish(session, args)
    times = perf_end_to_end.run_rounds(session, args.rounds)
    rates = {name: perf_end_to_end.median_rate(session, seconds) for name, seconds in times.items()}
    if args.only_end_to_end:
        print(perf_table.machine_line(load_before, os.getloadavg()[0]))
        print()
        print(perf_table.markdown(perf_table.main_table(session, list(times), times, rates, args.rounds, [], [])))
        return finish(session, args)

    note('line rates, %.0f s each' % args.line_rate_seconds)
    line_rates = perf_line_rate.line_rate_rows(session, args.line_rate_seconds)
    note('latency, %d samples each' % args.latency_samples)
    latency = perf_latency.latency_rows(session)
    note('idle measurements, %.0f s each' % args.idle_seconds)
    idle = perf_idle.idle_rows(session)
    note('modbus monitor on a busy line, %.0f s a round' % args.modbus_seconds)
    modbus = perf_modbus.modbus_rows(session, args.modbus_seconds, args.modbus_rounds)
    note('benchmarks')
    benchmarks = perf_benchmarks.run_benchmarks(session)
    load_after = os.getloadavg()[0]

    table = perf_table.main_table(session, list(times), times, rates, args.rounds, idle, benchmarks)
    print(perf_table.machine_line(load_before, load_after))
    print()
    print(perf_table.markdown(table))
    print()
    print(perf_table.line_rate_table(session, line_rates, args.line_rate_seconds))
    print()
    print(perf_table.latency_table(latency, args.latency_samples))
    print()
    print(perf_modbus.modbus_table(modbus, args.modbus_seconds))
    return finish(session, args)


if __name__ == '__main__':
    sys.exit(main())
