#!/usr/bin/env python3
"""Collects the translatable messages of the application window and updates its catalogues.

Scans src/app (every .cpp and .h below it) for tr(), QObject::tr(), X::tr(),
QCoreApplication::translate(), QApplication::translate(), QT_TR_NOOP() and
QT_TRANSLATE_NOOP(), and src/app/forms/*.ui for their <string> texts, then

  - rewrites kalvoro_pt.ts: every message, untranslated (the Portuguese source texts are
    what the program shows);
  - merges kalvoro_en.ts: English translations already there are kept, new messages are
    added unfinished, and translated messages that left the sources are kept as "vanished"
    so that no translation is lost while a text is being reworded.

Contexts: the class name for tr() inside a class's own methods (or its body), the given
class for X::tr(), the first argument of translate(), and the form's class for a .ui file.

Run it by hand after texts change (the build never runs it):
    python3 resources/translations/update-ts.py
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET
import xml.parsers.expat

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


class Message:
    def __init__(self, context, source, comment=""):
        self.context = context
        self.source = source
        self.comment = comment
        self.locations = []  # (path relative to the .ts folder, line)
        self.translation = ""
        self.translation_type = "unfinished"

    def key(self):
        return (self.context, self.source, self.comment)


class Catalogue:
    def __init__(self):
        self.messages = {}
        self.order = []

    def add(self, context, source, comment, path, line):
        if not source:
            return
        key = (context, source, comment)
        msg = self.messages.get(key)
        if msg is None:
            msg = Message(context, source, comment)
            self.messages[key] = msg
            self.order.append(key)
        rel = os.path.relpath(path, HERE).replace(os.sep, "/")
        msg.locations.append((rel, line))

    def by_context(self):
        contexts = {}
        for key in self.order:
            contexts.setdefault(key[0], []).append(self.messages[key])
        return [(name, contexts[name]) for name in sorted(contexts)]


# ---------------------------------------------------------------- C++ sources

TOKEN = re.compile(r"""
      (?P<ws>\s+)
    | (?P<linecomment>//[^\n]*)
    | (?P<blockcomment>/\*.*?\*/)
    | (?P<rawstring>(?:u8|u|U|L)?R"(?P<delim>[^(\s]{0,16})\((?P<raw>.*?)\)(?P=delim)")
    | (?P<string>(?:u8|u|U|L)?"(?P<body>(?:\\.|[^"\\\n])*)")
    | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
    | (?P<preproc>^[ \t]*\#(?:\\\n|[^\n])*)
    | (?P<ident>[A-Za-z_]\w*)
    | (?P<scope>::)
    | (?P<punct>.)
""", re.VERBOSE | re.DOTALL | re.MULTILINE)

SIMPLE_ESCAPES = {"n": b"\n", "t": b"\t", "r": b"\r", "\\": b"\\", '"': b'"', "'": b"'",
                  "a": b"\a", "b": b"\b", "f": b"\f", "v": b"\v", "?": b"?", "0": b"\0"}


def decode_c_string(body):
    out = bytearray()
    i = 0
    raw = body.encode("utf-8")
    while i < len(raw):
        c = raw[i:i + 1]
        if c != b"\\":
            out += c
            i += 1
            continue
        nxt = chr(raw[i + 1]) if i + 1 < len(raw) else ""
        if nxt == "x":
            m = re.match(rb"[0-9A-Fa-f]{1,2}", raw[i + 2:])
            out.append(int(m.group(0), 16))
            i += 2 + len(m.group(0))
        elif nxt in "01234567" and nxt:
            m = re.match(rb"[0-7]{1,3}", raw[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            out += SIMPLE_ESCAPES.get(nxt, nxt.encode("utf-8"))
            i += 2
    return out.decode("utf-8", errors="replace")


def tokenize(text):
    tokens = []
    line = 1
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        value = m.group(0)
        if kind in ("string", "rawstring"):
            s = m.group("raw") if kind == "rawstring" else decode_c_string(m.group("body"))
            tokens.append(("string", s, line))
        elif kind == "ident":
            tokens.append(("ident", value, line))
        elif kind in ("scope", "punct"):
            tokens.append(("punct", value, line))
        line += value.count("\n")
    return tokens


def read_strings(tokens, i):
    """Reads adjacent string literals from tokens[i]; returns (text, next index) or (None, i)."""
    parts = []
    while i < len(tokens) and tokens[i][0] == "string":
        parts.append(tokens[i][1])
        i += 1
    if not parts:
        return None, i
    return "".join(parts), i


def call_arguments(tokens, i):
    """tokens[i] is '('. Returns the list of string arguments (None for any other argument)."""
    args = []
    depth = 0
    current = []
    j = i
    while j < len(tokens):
        kind, value, _ = tokens[j]
        if value == "(" and kind == "punct":
            depth += 1
            if depth == 1:
                j += 1
                continue
        elif value == ")" and kind == "punct":
            depth -= 1
            if depth == 0:
                args.append(current)
                break
        elif value == "," and kind == "punct" and depth == 1:
            args.append(current)
            current = []
            j += 1
            continue
        current.append(tokens[j])
        j += 1
    result = []
    for arg in args:
        if arg and all(t[0] == "string" for t in arg):
            result.append("".join(t[1] for t in arg))
        else:
            result.append(None)
    return result


CALLS = ("tr", "trUtf8", "translate", "QT_TR_NOOP", "QT_TR_NOOP_UTF8", "QT_TRANSLATE_NOOP", "QT_TRANSLATE_NOOP3")


def find_qobject_classes(files):
    classes = set()
    pattern = re.compile(r"\b(?:class|struct)\s+(?:\w+\s+)?(\w+)[^;{]*\{[^{}]*?\bQ_OBJECT\b", re.DOTALL)
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            for m in pattern.finditer(f.read()):
                classes.add(m.group(1))
    return classes


def scan_cpp(path, catalogue, qobject_classes, warnings):
    with open(path, encoding="utf-8", errors="replace") as f:
        tokens = tokenize(f.read())

    depth = 0
    namespace_depths = []      # brace depths opened by namespace blocks
    class_stack = []           # (name, depth at which its body opened)
    pending_class = None
    function_context = None    # qualifier of the function being defined at namespace level
    function_depth = None

    def namespace_level():
        return len(namespace_depths)

    def current_context():
        if class_stack and (function_depth is None or class_stack[-1][1] > function_depth):
            return class_stack[-1][0]
        if function_context:
            return function_context
        if class_stack:
            return class_stack[-1][0]
        return None

    i = 0
    while i < len(tokens):
        kind, value, line = tokens[i]
        if kind == "ident" and value == "namespace":
            j = i + 1
            while j < len(tokens) and tokens[j][1] not in ("{", ";", "="):
                j += 1
            if j < len(tokens) and tokens[j][1] == "{":
                depth += 1
                namespace_depths.append(depth)
                i = j + 1
                continue
        if kind == "ident" and value in ("class", "struct") and i + 1 < len(tokens) and tokens[i + 1][0] == "ident":
            # The class name is the last identifier before ':' or '{' (skips export macros).
            j = i + 1
            name = None
            while j < len(tokens) and tokens[j][1] not in ("{", ";", ":", "(", ")", ",", ">", "="):
                if tokens[j][0] == "ident":
                    name = tokens[j][1]
                j += 1
            if j < len(tokens) and tokens[j][1] in ("{", ":"):
                pending_class = name
        elif kind == "punct" and value == "{":
            depth += 1
            if pending_class:
                class_stack.append((pending_class, depth))
                pending_class = None
        elif kind == "punct" and value == "}":
            if class_stack and class_stack[-1][1] == depth:
                class_stack.pop()
            if namespace_depths and namespace_depths[-1] == depth:
                namespace_depths.pop()
            if function_depth is not None and depth == function_depth + 1:
                function_context = None
                function_depth = None
            depth -= 1
        elif kind == "punct" and value == ";" and pending_class:
            pending_class = None
        elif kind == "ident" and depth == namespace_level() and not class_stack:
            # A qualified name followed by '(' at namespace level starts a function definition
            # (or declaration): X::f(, X::~X(, ns::X::f(.
            j = i
            names = [value]
            while j + 2 < len(tokens) and tokens[j + 1][1] == "::" and tokens[j + 2][0] in ("ident", "punct"):
                if tokens[j + 2][1] == "~" and j + 3 < len(tokens):
                    names.append("~" + tokens[j + 3][1])
                    j += 3
                elif tokens[j + 2][0] == "ident":
                    names.append(tokens[j + 2][1])
                    j += 2
                else:
                    break
            if len(names) > 1 and names[-1] not in CALLS and j + 1 < len(tokens) and tokens[j + 1][1] == "(":
                function_context = "::".join(names[:-1])
                function_depth = depth
                i = j + 1
                continue

        if kind == "ident" and value in ("tr", "trUtf8", "QT_TR_NOOP", "QT_TR_NOOP_UTF8") \
                and i + 1 < len(tokens) and tokens[i + 1][1] == "(":
            prev = tokens[i - 1][1] if i > 0 else ""
            if prev in (".", "->"):
                i += 1
                continue
            if prev == "::" and i >= 2 and tokens[i - 2][0] == "ident":
                context = tokens[i - 2][1]
                k = i - 3
                while k >= 1 and tokens[k][1] == "::" and tokens[k - 1][0] == "ident":
                    context = tokens[k - 1][1] + "::" + context
                    k -= 2
            else:
                context = current_context()
            args = call_arguments(tokens, i + 1)
            if args and args[0] is not None:
                if context is None:
                    warnings.append(f"{path}:{line}: tr() outside any class; skipped")
                else:
                    base = context.split("::")[-1]
                    if prev != "::" and base not in qobject_classes:
                        warnings.append(f"{path}:{line}: {context} has no Q_OBJECT; context may be wrong")
                    comment = args[1] if len(args) > 1 and args[1] is not None else ""
                    catalogue.add(context, args[0], comment, path, line)
        elif kind == "ident" and value in ("translate", "QT_TRANSLATE_NOOP", "QT_TRANSLATE_NOOP3") \
                and i + 1 < len(tokens) and tokens[i + 1][1] == "(":
            prev = tokens[i - 1][1] if i > 0 else ""
            if prev not in (".", "->"):
                args = call_arguments(tokens, i + 1)
                if len(args) >= 2 and args[0] is not None and args[1] is not None:
                    comment = args[2] if len(args) > 2 and args[2] is not None else ""
                    catalogue.add(args[0], args[1], comment, path, line)
        i += 1


# ---------------------------------------------------------------- forms

def scan_ui(path, catalogue):
    parser = xml.parsers.expat.ParserCreate("UTF-8")
    state = {"class": None, "stack": [], "string": None, "attrs": None, "line": 0}
    found = []

    def start(name, attrs):
        state["stack"].append(name)
        if name == "string":
            state["string"] = []
            state["attrs"] = attrs
            state["line"] = parser.CurrentLineNumber
        elif name == "class" and len(state["stack"]) == 2:
            state["class_text"] = []

    def end(name):
        if name == "string" and state["string"] is not None:
            attrs = state["attrs"]
            if attrs.get("notr", "false") != "true":
                found.append(("".join(state["string"]), attrs.get("comment", ""), state["line"]))
            state["string"] = None
        elif name == "class" and len(state["stack"]) == 2:
            state["class"] = "".join(state.get("class_text", [])).strip()
        state["stack"].pop()

    def chars(data):
        if state["string"] is not None:
            state["string"].append(data)
        elif state["stack"] and state["stack"][-1] == "class" and len(state["stack"]) == 2:
            state.setdefault("class_text", []).append(data)

    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = chars
    with open(path, "rb") as f:
        parser.ParseFile(f)
    context = state["class"]
    if not context:
        return
    for text, comment, line in found:
        catalogue.add(context, text, comment, path, line)


# ---------------------------------------------------------------- .ts files

def escape(text, quote=False):
    text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    if quote:
        text = text.replace('"', "&quot;")
    else:
        text = text.replace('"', "&quot;").replace("'", "&apos;")
    return "".join(c if c in "\n\t" or ord(c) >= 0x20 else "&#x%x;" % ord(c) for c in text)


class CatalogueError(Exception):
    pass


def read_ts(path):
    """Returns {(context, source, comment): (translation, type)} of an existing .ts file."""
    result = {}
    if not os.path.exists(path):
        return result
    try:
        tree = ET.parse(path)
    except (ET.ParseError, OSError) as error:
        raise CatalogueError(f"{path}: cannot be read ({error}); nothing was changed") from error
    if tree.getroot().tag != "TS":
        raise CatalogueError(f"{path}: not a translation catalogue; nothing was changed")
    for ctx in tree.getroot().findall("context"):
        name = ctx.findtext("name", "")
        for msg in ctx.findall("message"):
            source = msg.findtext("source", "")
            comment = msg.findtext("comment", "") or ""
            tr = msg.find("translation")
            text = (tr.text or "") if tr is not None else ""
            ttype = tr.get("type", "") if tr is not None else "unfinished"
            result[(name, source, comment)] = (text, ttype)
    return result


def write_ts(path, language, contexts):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
             f'<TS version="2.1" language="{language}" sourcelanguage="pt_PT">']
    for name, messages in contexts:
        lines.append("<context>")
        lines.append(f"    <name>{escape(name)}</name>")
        for msg in messages:
            lines.append("    <message>")
            for filename, line in msg.locations:
                lines.append(f'        <location filename="{escape(filename, True)}" line="{line}"/>')
            lines.append(f"        <source>{escape(msg.source)}</source>")
            if msg.comment:
                lines.append(f"        <comment>{escape(msg.comment)}</comment>")
            attr = f' type="{msg.translation_type}"' if msg.translation_type else ""
            lines.append(f"        <translation{attr}>{escape(msg.translation)}</translation>")
            lines.append("    </message>")
        lines.append("</context>")
    lines.append("</TS>")
    # Written beside the catalogue and moved over it, so an interrupted run leaves the old one.
    temporary = path + ".new"
    with open(temporary, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(temporary, path)


def merge(catalogue, old):
    """Applies the translations of an older catalogue; returns the contexts to write."""
    for key, msg in catalogue.messages.items():
        text, ttype = old.get(key, ("", "unfinished"))
        msg.translation = text
        if not text:
            msg.translation_type = "unfinished"
        else:
            msg.translation_type = "unfinished" if ttype == "unfinished" else ""
    contexts = dict(catalogue.by_context())
    for (context, source, comment), (text, ttype) in old.items():
        if (context, source, comment) in catalogue.messages or not text:
            continue
        msg = Message(context, source, comment)
        msg.translation = text
        msg.translation_type = "vanished"
        contexts.setdefault(context, []).append(msg)
    return [(name, contexts[name]) for name in sorted(contexts)]


def collect(app_dir):
    sources = []
    forms = []
    for folder, dirs, files in os.walk(app_dir):
        dirs[:] = sorted(d for d in dirs if d != "tests")
        for f in sorted(files):
            full = os.path.join(folder, f)
            if f.endswith((".cpp", ".h")):
                sources.append(full)
            elif f.endswith(".ui"):
                forms.append(full)
    catalogue = Catalogue()
    warnings = []
    qobject_classes = find_qobject_classes(sources)
    for path in forms:
        scan_ui(path, catalogue)
    for path in sources:
        scan_cpp(path, catalogue, qobject_classes, warnings)
    return catalogue, warnings


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--app-dir", default=os.path.join(ROOT, "src", "app"))
    parser.add_argument("--ts-dir", default=HERE)
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()

    catalogue, warnings = collect(args.app_dir)
    for w in warnings:
        print("warning: " + w, file=sys.stderr)

    en_path = os.path.join(args.ts_dir, "kalvoro_en.ts")
    try:
        old_english = read_ts(en_path)
    except CatalogueError as error:
        print("error: " + str(error), file=sys.stderr)
        return 1

    pt_path = os.path.join(args.ts_dir, "kalvoro_pt.ts")
    for msg in catalogue.messages.values():
        msg.translation = ""
        msg.translation_type = "unfinished"
    write_ts(pt_path, "pt_PT", catalogue.by_context())

    contexts = merge(catalogue, old_english)
    write_ts(en_path, "en_GB", contexts)

    if not args.quiet:
        total = len(catalogue.messages)
        done = sum(1 for m in catalogue.messages.values() if m.translation and not m.translation_type)
        print(f"{total} messages; {done} translated into English")
        for name, messages in catalogue.by_context():
            print(f"  {name}: {len(messages)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
