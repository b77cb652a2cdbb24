#!/usr/bin/env python3
"""Checks the layers of the source tree.

Lists which folder includes which and fails on
  - an include that goes up the order of building or sideways (a folder may include only the folders it
    builds on, directly or through them; a folder's tests may also include testsupport/),
  - an include of another folder's tests/ (shared test helpers live in testsupport/),
  - a private header included from outside its folder,
  - QMessageBox, QInputDialog or QFileDialog used outside the dialog service.

Usage: check-layers.py [--list] [ROOT]
"""
import os
import re
import sys

# What each folder builds on directly (the order of building); the check allows the transitive closure.
BUILDS_ON = {
    "platform": [],
    "platform/reports": ["platform"],
    "core": ["platform", "platform/reports"],
    "settings_print": ["core"],
    "tables": ["core", "settings_print"],
    "counter": ["core", "settings_print", "tables"],
    "dfe_base": ["core"],
    "nfe_model": ["dfe_base"],
    "nfe_services": ["dfe_base", "nfe_model"],
    "sat": ["dfe_base"],
    "fiscal_print": ["settings_print", "nfe_model", "nfe_services", "sat"],
    "fiscal": ["core", "settings_print", "tables", "counter", "dfe_base", "nfe_model", "nfe_services", "sat",
               "fiscal_print"],
    "delivery": ["core", "settings_print", "tables", "counter", "fiscal"],
    "registers": ["core", "settings_print"],
    "backoffice": ["core", "settings_print", "fiscal", "registers"],
    "invoices": ["core", "counter", "dfe_base", "nfe_model", "nfe_services", "fiscal_print", "fiscal", "registers",
                 "backoffice"],
    "sincrolar": ["core"],
}
# app/, testsupport/ and the fuzz targets (fuzz/) may include every library folder (none of them app/).
TOP = {"app", "testsupport", "fuzz"}

# Headers private to their folder.
PRIVATE = {"platform/CurlCommon.h": "platform"}

# Only the dialog service may use these.
DIALOG_CLASSES = re.compile(r"\bQ(?:MessageBox|InputDialog|FileDialog)\b")
DIALOG_SERVICE = {
    "core/Dialogs.cpp",
    # a test that looks at the real boxes the service shows (their Portuguese buttons)
    "registers/tests/primeira_hora_test.cpp",
}

FOLDERS = sorted(set(BUILDS_ON) | TOP, key=len, reverse=True)
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def allowed(folder):
    if folder in TOP:
        return set(BUILDS_ON)
    seen, todo = set(), list(BUILDS_ON[folder])
    while todo:
        f = todo.pop()
        if f not in seen:
            seen.add(f)
            todo.extend(BUILDS_ON[f])
    return seen


def folder_of(path):
    """Folder of a project-relative path (the longest known prefix), or None."""
    for f in FOLDERS:
        if path == f or path.startswith(f + "/"):
            return f
    return None


def is_test(path, folder):
    return path.startswith(folder + "/tests/")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def sources(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir == ".":
            dirnames[:] = [d for d in dirnames if not d.startswith((".", "build"))]
        for name in filenames:
            if name.endswith((".h", ".hpp", ".cpp", ".c")):
                rel = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
                if folder_of(rel):
                    yield rel


def resolve(root, src, target):
    """Project-relative path of an included file, or None for a system/library header."""
    local = os.path.normpath(os.path.join(os.path.dirname(src), target)).replace(os.sep, "/")
    if target.startswith("."):
        return None if local.startswith("..") else local
    if os.path.exists(os.path.join(root, local)):
        return local
    if folder_of(target) and "/" in target:
        return os.path.normpath(target).replace(os.sep, "/")
    return None


def check(root):
    table, errors = {}, []
    for src in sorted(sources(root)):
        folder = folder_of(src)
        ok = allowed(folder) | {folder}
        test = is_test(src, folder)
        if test:
            ok |= {"testsupport"}
        with open(os.path.join(root, src), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        for lineno, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(root, src, m.group(1))
            if target is None:
                continue
            tfolder = folder_of(target)
            if tfolder is None:
                continue
            where = f"{src}:{lineno}"
            if tfolder != folder:
                key = folder + (" (tests)" if test else "")
                table.setdefault(key, {}).setdefault(tfolder, 0)
                table[key][tfolder] += 1
                if tfolder not in ok:
                    errors.append(f"{where}: {folder} may not include {target} ({tfolder} is not below it)")
            if target in PRIVATE and folder != PRIVATE[target]:
                errors.append(f"{where}: {target} is private to {PRIVATE[target]}/")
            if is_test(target, tfolder) and not (test and tfolder == folder):
                errors.append(f"{where}: {target} belongs to the tests of {tfolder}/; shared helpers go in testsupport/")
        if src not in DIALOG_SERVICE:
            for lineno, line in enumerate(strip_comments(text).splitlines(), 1):
                m = DIALOG_CLASSES.search(line)
                if m:
                    errors.append(f"{src}:{lineno}: {m.group(0)} outside the dialog service (core/Dialogs.h)")
    return table, errors


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    table, errors = check(root)
    if "--list" in argv:
        for src in sorted(table):
            print(f"{src} -> " + ", ".join(f"{t} ({n})" for t, n in sorted(table[src].items())))
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"check-layers: {len(errors)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
