#!/usr/bin/env python3
"""The documentation's links, checked over the source tree:

- every relative link (inline `[text](target)`, images, reference definitions) of README.md,
  docs/*.md and every README.md of the tree names an existing file or directory, relative to the
  file that holds it; a `#anchor` names a heading of its target file (or of the same file);
- README.md has at most 260 lines.

Links with a scheme (https:, mailto:) are not followed; code spans, fenced blocks and indented
code blocks hold no links. Then, in a temporary copy of the documents and of every target they
name, the check must pass on the copy and fail on a planted broken link, a planted broken anchor
and a README.md padded past its limit.

    check_links.py <source tree>
"""
import os
import re
import shutil
import sys
import tempfile

README_LIMIT = 260
SKIPPED_TOP = {"build"}

INLINE = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*(<[^>]*>|[^)\s]+)(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def documents(root):
    """README.md, docs/*.md and every README.md below root (hidden and build trees left out)."""
    found = set()
    top = os.path.join(root, "README.md")
    if os.path.isfile(top):
        found.add("README.md")
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        for name in os.listdir(docs):
            if name.endswith(".md") and os.path.isfile(os.path.join(docs, name)):
                found.add(f"docs/{name}")
    for directory, subdirs, files in os.walk(root):
        rel = os.path.relpath(directory, root)
        subdirs[:] = sorted(d for d in subdirs if not d.startswith(".") and
                            not (rel == "." and d in SKIPPED_TOP))
        if "README.md" in files:
            found.add(os.path.normpath(os.path.join(rel, "README.md")))
    return sorted(found)


def prose_lines(text):
    """(line number, line) of the lines outside fenced and indented code blocks, code spans cut."""
    fence = None
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.split("\n"), 1):
        stripped = line.lstrip()
        marker = re.match(r"(`{3,}|~{3,})", stripped)
        if fence is not None:
            if marker and marker.group(1)[0] == fence[0] and len(marker.group(1)) >= len(fence):
                fence = None
            previous_blank = False
            continue
        if marker and len(line) - len(stripped) < 4:
            fence = marker.group(1)
            continue
        blank = stripped == ""
        indented = line.startswith("    ") or line.startswith("\t")
        if indented and (previous_blank or in_indented):
            in_indented = True
            continue
        if not blank:
            in_indented = False
        previous_blank = blank
        yield number, CODE_SPAN.sub("", line)


def slug(heading):
    text = re.sub(r"`", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    result = set()
    with open(path, encoding="utf-8") as f:
        for _, line in prose_lines(f.read()):
            m = re.match(r" {0,3}(#{1,6})\s+(.*?)\s*#*\s*$", line)
            if not m:
                continue
            base = slug(m.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            result.add(base if count == 0 else f"{base}-{count}")
    return result


def links(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for number, line in prose_lines(text):
        for m in INLINE.finditer(line):
            yield number, m.group(1).strip("<>")
        m = REFERENCE.match(line)
        if m:
            yield number, m.group(1).strip("<>")


def check(root):
    """The problems found (texts) and the targets that resolved (paths relative to root)."""
    problems = []
    targets = set()
    for doc in documents(root):
        full = os.path.join(root, doc)
        for number, target in links(full):
            if SCHEME.match(target) or target.startswith("//"):
                continue
            path_part, _, anchor = target.partition("#")
            if path_part.startswith("/"):
                problems.append(f"{doc}:{number}: absolute link {target}")
                continue
            resolved = os.path.normpath(os.path.join(os.path.dirname(full), path_part)) \
                if path_part else full
            rel = os.path.relpath(resolved, root)
            if rel.startswith(".."):
                problems.append(f"{doc}:{number}: {target} leaves the tree")
                continue
            if not os.path.exists(resolved):
                problems.append(f"{doc}:{number}: {target} does not exist")
                continue
            targets.add(rel)
            if anchor:
                if not os.path.isfile(resolved) or not resolved.endswith(".md"):
                    problems.append(f"{doc}:{number}: {target}: an anchor needs a markdown file")
                elif anchor not in anchors(resolved):
                    problems.append(f"{doc}:{number}: {target}: no heading #{anchor}")
    readme = os.path.join(root, "README.md")
    if not os.path.isfile(readme):
        problems.append("README.md is missing")
    else:
        with open(readme, encoding="utf-8") as f:
            text = f.read()
        count = text.count("\n") + (0 if text.endswith("\n") or not text else 1)
        if count > README_LIMIT:
            problems.append(f"README.md has {count} lines, more than {README_LIMIT}")
    return problems, targets


def copy_tree(root, targets, into):
    """The documents and stand-ins for every target they name, at the same relative paths."""
    for doc in documents(root):
        os.makedirs(os.path.join(into, os.path.dirname(doc)), exist_ok=True)
        shutil.copyfile(os.path.join(root, doc), os.path.join(into, doc))
    for target in targets:
        source = os.path.join(root, target)
        dest = os.path.join(into, target)
        if os.path.isdir(source):
            os.makedirs(dest, exist_ok=True)
        elif not os.path.exists(dest):
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            shutil.copyfile(source, dest)


def main():
    root = os.path.abspath(sys.argv[1])
    failures = []
    problems, targets = check(root)
    for p in problems:
        print(f"FAIL {p}")
    failures += problems
    if len(documents(root)) < 2 or not targets:
        failures.append("the check found no documents or no links: it would pass on anything")

    planted = [
        ("a broken link", "\nSee [the missing page](docs/no-such-page.md).\n",
         "docs/no-such-page.md does not exist"),
        ("a broken anchor", "\nSee [building](docs/building.md#no-such-heading).\n",
         "no heading #no-such-heading"),
        ("a link out of the tree", "\nSee [elsewhere](../outside.md).\n", "leaves the tree"),
        ("an overlong README", "more\n" * (README_LIMIT + 1), f"more than {README_LIMIT}"),
    ]
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "tree")
        copy_tree(root, targets, copy)
        with open(os.path.join(copy, "README.md"), encoding="utf-8") as f:
            original = f.read()
        if problems == [] and check(copy)[0]:
            failures.append(f"the faithful copy fails: {check(copy)[0]}")
        for what, addition, expected in planted:
            with open(os.path.join(copy, "README.md"), "w", encoding="utf-8") as f:
                f.write(original + addition)
            found = check(copy)[0]
            if not any(expected in p for p in found):
                failures.append(f"{what} in README.md was not found (found: {found})")
        # A link inside a code span or a fenced block is no link.
        with open(os.path.join(copy, "README.md"), "w", encoding="utf-8") as f:
            f.write(original + "\n`[x](no/such/file)`\n\n```\n[y](no/such/file)\n```\n")
        found = check(copy)[0]
        if any("no/such/file" in p for p in found):
            failures.append(f"a link in code was followed: {found}")
    for f in failures[len(problems):]:
        print(f"FAIL {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
