#!/usr/bin/env python3
"""The entry-table generator accepts the project's definition file and
refuses each kind of damage to it with a message naming the problem.

    check_generator.py <generator> <definition file>
"""
import os
import subprocess
import sys
import tempfile


def run(generator, text, directory):
    definition = os.path.join(directory, "entries.def")
    outputs = [os.path.join(directory, name)
               for name in ("entries.inc", "catalogue.inc", "CompilerInterface.java",
                            "thunks.S", "twins.S", "thunks.inc")]
    with open(definition, "w", encoding="utf-8") as f:
        f.write(text)
    for output in outputs:
        if os.path.exists(output):
            os.remove(output)
    result = subprocess.run([sys.executable, generator, definition] + outputs,
                            capture_output=True, text=True)
    written = [os.path.exists(output) for output in outputs]
    return result.returncode, result.stderr, all(written), any(written)


def main():
    generator, definition = sys.argv[1:3]
    with open(definition, encoding="utf-8") as f:
        good = f.read()
    lines = good.splitlines()

    def line_of(slot):
        for i, line in enumerate(lines):
            fields = line.split("#", 1)[0].split()
            if fields and fields[0] == str(slot):
                return i
        raise AssertionError(f"slot {slot} not in the definition file")

    def at(slot):
        """The file position ("entries.def:<line>") of the slot's line."""
        return f"entries.def:{line_of(slot) + 1}:"

    def replaced(slot, new_line):
        copy = list(lines)
        copy[line_of(slot)] = new_line
        return "\n".join(copy) + "\n"

    def edited(slot, column, value):
        """The file with one whitespace-separated column of the slot's line
        (0 is the slot) set to value."""
        head, _, body = lines[line_of(slot)].partition("=")
        fields = head.split()
        fields[column] = value
        text = " ".join(fields) + (f" = {body.strip()}" if body else "")
        return replaced(slot, text)

    def dropped(slot):
        copy = list(lines)
        del copy[line_of(slot)]
        return "\n".join(copy) + "\n"

    def swapped(a, b):
        copy = list(lines)
        ia, ib = line_of(a), line_of(b)
        fa, fb = copy[ia].split(None, 1), copy[ib].split(None, 1)
        copy[ia], copy[ib] = f"{a} {fb[1]}", f"{b} {fa[1]}"
        return "\n".join(copy) + "\n"

    # A line as a thunk without a body (its kind and body dropped), for the
    # cases that add words at its end.
    def bare(slot):
        line = lines[line_of(slot)]
        if " = " in line:
            line = line[:line.index(" = ")].rstrip()
        return line.replace(" asm         ", " thunk       ")

    # Slots of a few lines the cases edit: 3 VR_FatalError (number 47), 4
    # VR_Clinit (36), 5 VR_Activate (24), 7 VR_ThrowNewThrowableByString0 (164,
    # with its own descriptor), 110 VR_DOUBLE_SIGN_FLIP (38, data), 155
    # VR_RTStat (132, placeholder), 219 time (212, the last number).
    cases = [
        ("the project's file", good, 0, None),
        # The entry table.
        ("a slot listed twice", good + "5 reserved\n", 1, "slot 5 is listed twice"),
        ("a name listed twice",
         replaced(420, "420 - VR_FatalError - - - thunk - none"), 1,
         "entries.def:%d: VR_FatalError is already in slot" % (line_of(420) + 1)),
        ("a gap", dropped(200), 1, "slot 200 is missing"),
        ("the last slot missing", dropped(421), 1, "slot 421 is missing"),
        ("a slot past the end", good + "422 reserved\n", 1, "beyond the last slot 421"),
        ("VR_EntryPoint moved", swapped(19, 20), 1, "slot 19 must hold VR_EntryPoint (found in slot 20)"),
        ("the JNI trio reordered", swapped(0, 1), 1, "slot 0 must hold JNI_CreateJavaVM"),
        ("the allocation family reordered", swapped(60, 61), 1, "slot 60 must hold VR_NEW64"),
        ("slot 134 reserved", replaced(134, "134 reserved"), 1,
         "slot 134 must hold VR_UnregisterComponent (missing)"),
        ("VR_EXPAND_ARRAY moved", swapped(18, 17), 1, "slot 18 must hold VR_EXPAND_ARRAY"),
        ("VRS_SetStartupOptions moved", swapped(101, 102), 1,
         "slot 101 must hold VRS_SetStartupOptions (found in slot 102)"),
        ("an unknown kind", edited(3, 6, "proc"), 1,
         at(3) + " kind must be one of thunk, asm, c, data, placeholder, not 'proc'"),
        ("an unknown transition", edited(3, 7, "maybe"), 1,
         at(3) + " transition must be walk, outer or '-', not 'maybe'"),
        ("an outer transition in the entry table", edited(3, 7, "outer"), 1,
         at(3) + " only an internal entry records an outer transition"),
        ("an unknown delivery", edited(3, 8, "later"), 1,
         at(3) + " delivery must be forward, pending or none, not 'later'"),
        ("a short line", replaced(3, "3 47 VR_FatalError 6 000"), 1, at(3) + " '<slot> reserved' or"),
        ("a bad body", replaced(4, bare(4) + " = 3bad"), 1, at(4) + " bad body '3bad'"),
        # Thunks and internal entries.
        ("a thunk of the C convention", replaced(4, bare(4).replace(
            "VR_Clinit                                             3", "VR_Clinit 1") +
            " = VR_Clinit"), 1, at(4) + " a thunk needs convention 0, 2, 3, 4 or 6, not 1"),
        ("a thunk whose body needs stack arguments",
         good + "- - qkrn_many 2 - (IIIIIII)V thunk - none = qkrn_many\n", 1,
         "the body would need stack arguments"),
        ("an internal entry without a body", good + "- - qkrn_free 2 - (I)V thunk - none\n", 1,
         "an internal entry needs a body"),
        ("an internal entry with a number", good + "- 7 qkrn_n 2 - (I)V thunk - none = f\n", 1,
         "an internal entry has no slot and no number"),
        ("an internal entry that is not a thunk", good + "- - qkrn_a 2 - (I)V asm - none = f\n", 1,
         "an internal entry has no slot and no number, is a thunk"),
        ("an internal entry named like a slot", good + "- - VR_Clinit 2 - (I)V thunk - none = f\n",
         1, "VR_Clinit is already in slot 4"),
        ("an internal entry whose outer transition forwards",
         good + "- - qkrn_o 2 - (I)V thunk outer forward = f\n", 1,
         "an outer transition does not forward"),
        ("an internal entry of convention 5", good + "- - qkrn_c 5 - (I)V thunk - none = f\n", 1,
         "convention must be 0, 1, 2, 3, 4 or 6, not '5'"),
        ("a thread record for an asm body",
         replaced(53, lines[line_of(53)].replace("forward  =", "forward ee =")), 1,
         at(53) + " only a thunk's body takes the thread record first"),
        # The catalogue.
        ("a number listed twice", edited(4, 1, "47"), 1,
         at(4) + " number 47 is already VR_FatalError"),
        ("a number missing", edited(4, 1, "213"), 1,
         at(4) + " number 213 is beyond the last number 212"),
        ("the gap it leaves", edited(4, 1, "213"), 1, "catalogue number 36 is missing"),
        ("the last number missing",
         replaced(219, "219 - time - - - c - none"), 1, "catalogue number 212 is missing"),
        ("a reserved number used", edited(4, 1, "18"), 1,
         at(4) + " catalogue number 18 is reserved but holds VR_Clinit"),
        ("number 44 used", edited(4, 1, "44"), 1,
         at(4) + " catalogue number 44 is reserved but holds VR_Clinit"),
        ("number 0 used", edited(4, 1, "0"), 1,
         at(4) + " catalogue number 0 is INVALID_PROC but holds VR_Clinit"),
        ("a non-number", edited(4, 1, "x36"), 1, at(4) + " catalogue number or '-' expected"),
        ("convention 5", edited(4, 3, "5"), 1,
         at(4) + " convention must be 0, 1, 2, 3, 4 or 6, not '5'"),
        ("convention 7", edited(4, 3, "7"), 1,
         at(4) + " convention must be 0, 1, 2, 3, 4 or 6, not '7'"),
        ("bad flags", edited(4, 4, "0102"), 1, at(4) + " flags must be three digits 0 or 1"),
        ("a signature without its parentheses", edited(4, 5, "I)V"), 1,
         at(4) + " malformed signature 'I)V'"),
        ("a signature without a result", edited(4, 5, "(I)"), 1,
         at(4) + " malformed signature '(I)'"),
        ("a signature with an unknown letter", edited(4, 5, "(Q)V"), 1,
         at(4) + " malformed signature '(Q)V'"),
        ("a descriptor of another arity", edited(7, 10, "(IJ)V"), 1,
         at(7) + " signature '(I*L)V' has 3 parameters but descriptor '(IJ)V' has 2"),
        ("a malformed descriptor", edited(7, 10, "(IJLjava/lang/String)V"), 1,
         at(7) + " malformed descriptor"),
        ("a descriptor the rule already gives", edited(7, 10, "(IJLjava/lang/Object;)V"), 1,
         at(7) + " descriptor '(IJLjava/lang/Object;)V' is the one the signature gives"),
        ("a data entry with a convention", edited(110, 3, "3"), 1,
         at(110) + " a data entry has convention 6, flags 000 and signature '()V'"),
        ("a data entry with a signature", edited(110, 5, "(*)V"), 1,
         at(110) + " a data entry has convention 6, flags 000 and signature '()V'"),
        ("a data entry with a transition", edited(110, 7, "walk"), 1,
         at(110) + " a data entry has transition '-' and delivery none"),
        ("a placeholder with a body", replaced(155, lines[line_of(155)] + " = VR_RTStat"), 1,
         at(155) + " a placeholder has no body"),
        ("an entry outside the catalogue with a signature", edited(26, 5, "(I)V"), 1,
         at(26) + " an entry outside the catalogue has the signature '-'"),
        ("a word after the delivery", replaced(4, bare(4) + " extra"), 1,
         at(4) + " unexpected 'extra' after the delivery"),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as directory:
        for name, text, status, message in cases:
            code, err, all_written, any_written = run(generator, text, directory)
            ok = (code == status and (message is None or message in err)
                  and (all_written if status == 0 else not any_written))
            if not ok:
                failures += 1
                print(f"FAIL {name}: status {code}, wrote {any_written}, stderr:\n{err}")
            else:
                print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
