#!/usr/bin/env python3
"""Every zone's offsets on qrun against java 17's: ZoneOffsets.java, compiled for Java 8, prints
each zone's raw offset, daylight saving and use, short names and the offsets and daylight flags
at a table of instants; the zones whose lines differ, and the ids one side lacks, must be exactly
those of the reviewed differences file.

    zone_offsets_test.py <javac> <java> <qrun> <ZoneOffsets.java> <zone-differences.txt>
"""
import os
import subprocess
import sys
import tempfile
import unittest

JAVAC, JAVA, QRUN, PROGRAM, DIFFERENCES = sys.argv[1:6]
del sys.argv[1:6]


def lines_by_zone(text):
    zones = {}
    for line in text.splitlines():
        zones[line.split(" ", 1)[0]] = line
    return zones


def reviewed():
    listed = {}
    with open(DIFFERENCES, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) != 2:
                raise ValueError("%s:%d: expected \"<id> <reason>\"" % (DIFFERENCES, number))
            listed[fields[0]] = fields[1]
    return listed


class ZoneOffsets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        subprocess.run([JAVAC, "--release", "8", "-nowarn", "-d", cls.tmp.name, PROGRAM],
                       check=True, capture_output=True)
        env = dict(os.environ, TZ="UTC")
        run = [JAVA, "-Djava.locale.providers=COMPAT", "-cp", cls.tmp.name, "ZoneOffsets"]
        cls.java = lines_by_zone(subprocess.run(run, check=True, capture_output=True, text=True,
                                                env=env).stdout)
        ours = subprocess.run([QRUN, "-cp", cls.tmp.name, "ZoneOffsets"], capture_output=True,
                              text=True, env=env)
        if ours.returncode != 0:
            raise AssertionError("qrun failed (%d): %s" % (ours.returncode, ours.stderr[-2000:]))
        cls.ours = lines_by_zone(ours.stdout)
        cls.listed = reviewed()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_the_tables_cover_the_well_known_zones(self):
        for zone in ("UTC", "Europe/Dublin", "America/New_York", "Asia/Kolkata",
                     "Australia/Lord_Howe", "Pacific/Apia", "Africa/Casablanca", "PST"):
            self.assertIn(zone, self.ours)
            self.assertEqual(self.ours[zone], self.java[zone])

    def test_negative_saving_reads_as_java_positive_form(self):
        # Dublin: raw offset 0, an hour of daylight time in summer ("1 IE IST/GMT" in tz data).
        fields = self.ours["Europe/Dublin"].split(" ")
        self.assertEqual(fields[1:6], ["0", "3600000", "true", "GMT", "IST"])

    def test_differing_zones_are_the_reviewed_ones(self):
        differing = {}
        for zone in set(self.ours) | set(self.java):
            if zone not in self.java:
                differing[zone] = "only-ours"
            elif zone not in self.ours:
                differing[zone] = "only-java"
            elif self.ours[zone] != self.java[zone]:
                differing[zone] = "differs"
        unlisted = sorted(z for z in differing if z not in self.listed)
        stale = sorted(z for z in self.listed if z not in differing)
        wrong_side = sorted(z for z, why in differing.items()
                            if why.startswith("only-") and self.listed.get(z, why) != why)
        self.assertEqual(unlisted, [], "zones that differ from java 17 and are not reviewed: "
                         + "; ".join("%s\n  qrun %s\n  java %s" % (z, self.ours.get(z, "-")[:300],
                                                                  self.java.get(z, "-")[:300])
                                     for z in unlisted[:5]))
        self.assertEqual(stale, [], "listed zones that no longer differ")
        self.assertEqual(wrong_side, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
