#!/usr/bin/env python3
"""tools/gen/ZoneRules.java on small zone files: a zone with negative daylight saving comes out
in java's positive form, a link points at its zone's rules, yearly rules that never end are kept
as the final rules, and malformed lines are refused with their file and line number.

    check_zone_rules.py <java> <ZoneRules.java>
"""
import os
import subprocess
import sys
import tempfile
import unittest

JAVA, GENERATOR = sys.argv[1:3]
del sys.argv[1:3]

# Rules of Ireland's form: standard time +1 saving -1 in winter, so java's form is raw 0 with an
# hour of daylight time in summer.
GOOD = """# version 2099z
R T 1981 ma - Mar lastSu 1u 0 -
R T 1996 ma - O lastSu 1u -1 -
Z Test/Dub -0:25 - LMT 1880 Au 2
1 T IST/GMT
Z Test/Fixed 5:30 - IST
L Test/Dub Test/Alias
"""


def run(text):
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "tzdata.zi")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        out = os.path.join(tmp, "out")
        result = subprocess.run([JAVA, "-Djava.locale.providers=COMPAT", GENERATOR, source, out],
                                capture_output=True, text=True)
        files = {}
        base = os.path.join(out, "com", "corvantis", "vex", "data", "zone")
        if os.path.isdir(base):
            for name in os.listdir(base):
                with open(os.path.join(base, name), encoding="utf-8") as f:
                    files[name] = f.read()
        return result, files, source


def rules_of(files, index):
    text = files["ZoneData%d.java" % (index % 16)]
    marker = "case %d:\n        return \"" % index
    start = text.index(marker) + len(marker)
    return text[start:text.index('";', start)]


class ZoneRulesGenerator(unittest.TestCase):
    def test_a_small_file_compiles_to_javas_form(self):
        result, files, _ = run(GOOD)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(files), 17)
        self.assertIn('VERSION = "2099z"', files["ZoneIds.java"])
        self.assertIn('"Test/Alias\\nTest/Dub\\nTest/Fixed"', files["ZoneIds.java"])
        dub = rules_of(files, 1)
        fields = dub.split(" ")
        # Raw offset 0; offset pairs from 1900 (LMT then IST-as-daylight, GMT-as-standard).
        self.assertEqual(fields[0], "0")
        self.assertIn("0,3600", fields[1].split(";"))
        self.assertIn("0,0", fields[1].split(";"))
        self.assertNotIn("-3600", fields[1])
        # The final rules: standard offset 0, March saves an hour, October none.
        final = dub[dub.index(" F ") + 3:dub.index(" N ")].split(" ")
        self.assertEqual(final, ["0", "3,1,7,0,3600,u,3600", "10,1,7,0,3600,u,0"])
        # The link names its zone's index, and its own names (none: java has no such id).
        self.assertEqual(rules_of(files, 0), "@1 N -")
        fixed = rules_of(files, 2).split(" ")
        self.assertEqual(fixed[:3], ["19800", "19800,0", "-10j6ao0:0"])
        self.assertNotIn(" F ", rules_of(files, 2))

    def test_malformed_lines_are_refused_with_their_line(self):
        cases = [
            (GOOD.replace("Mar lastSu", "Foo lastSu"), 2, "bad month Foo"),
            (GOOD.replace("O lastSu", "O lastXy"), 3, "bad weekday Xy"),
            (GOOD.replace("1u -1 -", "1q -1 -"), 3, "bad time suffix 1q"),
            ("# version 1\n1 T IST/GMT\n", 2, "a continuation line outside a zone"),
        ]
        for text, line, message in cases:
            with self.subTest(message=message):
                result, _, source = run(text)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("%s:%d: %s" % (source, line, message), result.stderr)

    def test_a_file_without_its_version_is_refused(self):
        result, _, source = run(GOOD.replace("# version 2099z\n", ""))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('%s: no "# version" line' % source, result.stderr)

    def test_a_link_to_no_zone_is_refused(self):
        result, _, _ = run(GOOD + "L Test/Nowhere Test/Lost\n")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("link Test/Lost to no zone Test/Nowhere", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
