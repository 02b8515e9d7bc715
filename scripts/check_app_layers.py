#!/usr/bin/env python3
"""The application's files depend on each other one way only.

Two checks over Tools/Tavrel/:
  - the includes: no header reaches itself through the headers it includes;
  - the calls: with the objects of the application given (--objects DIR,
    the build's object folder of tavrel_app), no object uses a symbol of an
    object that uses one of its own, directly or through others.
Prints every circle it finds and exits 1; 0 when there is none.
"""
import argparse
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"Tools/Tavrel/([\w.]+)"', re.M)


def circles(graph):
    """The strongly connected parts of more than one node (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on.add(node)
        for nxt in graph.get(node, ()):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            part = []
            while True:
                top = stack.pop()
                on.discard(top)
                part.append(top)
                if top == node:
                    break
            if len(part) > 1 or node in graph.get(node, ()):
                found.append(sorted(part))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def include_graph(folder):
    graph = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(('.h', '.cpp')):
            continue
        with open(os.path.join(folder, name), encoding='utf-8') as f:
            graph[name] = set(INCLUDE.findall(f.read()))
    return graph


def symbols(path, nm):
    out = subprocess.run([nm, '--defined-only', '-g', path], capture_output=True, text=True, check=True).stdout
    defined = {line.split()[-1] for line in out.splitlines() if len(line.split()) >= 3}
    out = subprocess.run([nm, '--undefined-only', '-g', path], capture_output=True, text=True, check=True).stdout
    used = {line.split()[-1] for line in out.splitlines() if line.split()}
    return defined, used


def call_graph(objects, nm):
    files = []
    for root, _, names in os.walk(objects):
        files += [os.path.join(root, n) for n in names if n.endswith(('.o', '.obj'))]
    table = {}
    for path in sorted(files):
        name = os.path.basename(path).split('.')[0]
        table[name] = symbols(path, nm)
    owner = {}
    for name, (defined, _) in table.items():
        for sym in defined:
            owner[sym] = name
    graph = {}
    for name, (_, used) in table.items():
        graph[name] = {owner[s] for s in used if s in owner and owner[s] != name}
    return graph


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--source', default=os.path.join(os.path.dirname(__file__), '..', 'Tools', 'Tavrel'))
    parser.add_argument('--objects', help='the object folder of tavrel_app')
    parser.add_argument('--nm', default='nm')
    args = parser.parse_args()
    bad = False
    for part in circles(include_graph(args.source)):
        print('include circle: ' + ' -> '.join(part))
        bad = True
    if args.objects:
        graph = call_graph(args.objects, args.nm)
        if not graph:
            print('no objects under ' + args.objects)
            return 1
        for part in circles(graph):
            print('call circle: ' + ', '.join(part))
            bad = True
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
