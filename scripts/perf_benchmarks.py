"""The release build's Google Benchmark program, its results as JSON."""
import json
import os
import subprocess


def run_benchmarks(session):
    out = os.path.join(session.work, 'benchmarks.json')
    result = subprocess.run([session.args.benchmarks,
                             '--benchmark_filter=' + session.args.benchmark_filter,
                             '--benchmark_out=' + out, '--benchmark_out_format=json'],
                            env=session.env, cwd=session.work, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, timeout=600)
    if result.returncode != 0 or not os.path.exists(out):
        session.problems.append('benchmarks failed: ' + result.stderr.strip()[-300:])
        return []
    with open(out) as f:
        return json.load(f).get('benchmarks', [])
