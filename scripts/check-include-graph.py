#!/usr/bin/env python3
"""check-include-graph.py [BUILD_DIR]: the include graph between folders must have
no cycle, and, given a configured build tree, each library's direct link
dependencies must be the libraries its files include. Tests, benchmarks and fuzz
targets are left out; a file belongs to the library whose CMakeLists.txt lists it,
a header to the library of its .cpp, else to its folder's. Every raise site's
file name (a quoted project path without extension) must name a file that
exists, and a source file's own raise sites must name that file."""
import collections, os, re, subprocess, sys, tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parts = ['qx', 'status', 'hostapi', 'includes', 'propertybag', 'settings', 'source', 'tools']
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

files = []
for top in parts:
    for d, _, fs in os.walk(os.path.join(root, top)):
        files += [os.path.relpath(os.path.join(d, f), root) for f in fs if f.endswith(('.cpp', '.h'))]
edges = collections.defaultdict(set)
for f in files:
    for m in include.findall(open(os.path.join(root, f), errors='replace').read()):
        if os.path.isfile(os.path.join(root, m)):
            edges[f].add(m)

def cycles(graph):
    index, low, stack, on, found, counter = {}, {}, [], set(), [], [0]
    def visit(v):
        index[v] = low[v] = counter[0]; counter[0] += 1; stack.append(v); on.add(v)
        for w in graph.get(v, ()):
            if w not in index: visit(w); low[v] = min(low[v], low[w])
            elif w in on: low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop(); on.discard(w); part.append(w)
                if w == v: break
            if len(part) > 1: found.append(sorted(part))
    for v in list(graph):
        if v not in index: visit(v)
    return found

# Raise sites written out by name; QX_FILE names its own file by construction.
raise_name = re.compile(r'"((?:%s)/[\w/]+)"' % '|'.join(parts))
misnamed = []
for f in files:
    for number, line in enumerate(open(os.path.join(root, f), errors='replace'), 1):
        if include.match(line): continue
        for name in raise_name.findall(line):
            if not any(os.path.isfile(os.path.join(root, name + ext)) for ext in ('.cpp', '.h')):
                misnamed.append(f'{f}:{number}: "{name}" names no file')
            elif f.endswith('.cpp') and name != f[:-4]:
                misnamed.append(f'{f}:{number}: "{name}" is not this file')
print('raise sites naming a missing or other file:', misnamed if misnamed else 'none')
status = bool(misnamed)

folders = collections.defaultdict(set)
for a, bs in edges.items():
    for b in bs:
        if os.path.dirname(a) != os.path.dirname(b): folders[os.path.dirname(a)].add(os.path.dirname(b))
found = cycles(folders)
print('folder include cycles:', found if found else 'none')
status |= bool(found)

# Which library each file belongs to, from the CMakeLists that lists it.
library_of, folder_library = {}, {}
for top in parts:
    for d, _, fs in os.walk(os.path.join(root, top)):
        if 'CMakeLists.txt' not in fs: continue
        text = open(os.path.join(d, 'CMakeLists.txt')).read()
        rel = os.path.relpath(d, root)
        for name, body in re.findall(r'(?:add_library|qx_library)\((\w+)\s([^)]*)\)', text):
            folder_library.setdefault(rel, name)
            for src in re.findall(r'[\w/]+\.cpp', body):
                library_of[os.path.normpath(os.path.join(rel, src))] = name
            for sub in re.findall(r'DIRS\s+([\w/\s]+?)\s+LIBS', body):
                for folder in sub.split():
                    for f in os.listdir(os.path.join(root, folder)):
                        if f.endswith('.cpp'): library_of[os.path.join(folder, f)] = name
        for name, body in re.findall(r'add_executable\((\w+)\s([^)]*)\)', text):
            for src in re.findall(r'[\w/]+\.cpp', body):
                library_of[os.path.normpath(os.path.join(rel, src))] = name

def owner(f):
    if f in library_of: return library_of[f]
    if f.endswith('.h') and f[:-2] + '.cpp' in library_of: return library_of[f[:-2] + '.cpp']
    d = os.path.dirname(f)
    while d and d not in folder_library: d = os.path.dirname(d)
    return folder_library.get(d)  # None: header-only folder such as hostapi/

needs = collections.defaultdict(set)
for a, bs in edges.items():
    for b in bs:
        la, lb = owner(a), owner(b)
        if la and lb and la != lb: needs[la].add(lb)
found = cycles(needs)
print('library include cycles:', found if found else 'none')
status |= bool(found)

if len(sys.argv) > 1:
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, 'g.dot')
        subprocess.run(['cmake', f'--graphviz={dot}', sys.argv[1]], check=True, stdout=subprocess.DEVNULL)
        names, declared = {}, collections.defaultdict(set)
        for line in open(dot):
            m = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
            if m: names[m.group(1)] = m.group(2)
            m = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
            if m: declared[names[m.group(1)]].add(names[m.group(2)])
    ours = set(library_of.values())
    differ = False
    for lib in sorted(set(needs) | {l for l in ours if declared.get(l)}):
        # The plug-in module is loaded, never linked: an edge to it only orders the build.
        links = {d for d in declared.get(lib, ()) if d in ours and d != 'qxcntsae'}
        missing, unused = needs[lib] - links, links - needs[lib]
        if missing or unused:
            differ = True
            print(f'{lib}: includes but does not link {sorted(missing)}; links but does not include {sorted(unused)}')
    print('link dependencies', 'differ from the includes' if differ else 'match the includes')
    status |= differ
sys.exit(status)
