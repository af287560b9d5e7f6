import java.io.IOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.DayOfWeek;
import java.time.LocalDate;
import java.time.temporal.TemporalAdjusters;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.TimeZone;
import java.util.TreeMap;

/**
 * Compiles the zone compiler's input in one file (Debian's /usr/share/zoneinfo/tzdata.zi) into
 * the class library's compact zone rules, written as Java sources into the build tree:
 *
 * <pre>
 *   java -Djava.locale.providers=COMPAT ZoneRules.java tzdata.zi OUTDIR
 * </pre>
 *
 * OUTDIR/com/corvantis/vex/data/zone/ receives ZoneIds.java (the version, every id and the bucket
 * of each) and ZoneData0.java to ZoneData15.java (one string per zone, returned by a switch so
 * that a zone's constant is resolved on its first use only).
 *
 * A zone's string is, separated by spaces: the zone's raw offset in seconds (its last standard
 * offset); the distinct (raw, daylight) offset pairs "raw,save" in seconds; the transitions, each
 * the seconds since the previous one (the first: since the epoch) in base 36 followed by ':' and
 * the index of its offset pair; then, if the zone keeps daylight saving rules for ever, "F" and
 * the standard offset and its two yearly rules ("month,kind,weekday,day,at,mode,save", see
 * daySpec), and last "N" with the short and long English standard and daylight names java 17
 * gives the zone (spaces as '_'; "-" where java has no such zone). A link's string is "@", the
 * index of its zone, and its own "N" part.
 *
 * Daylight saving is put in java's positive form: a zone line whose rules save a negative amount
 * (Europe/Dublin's "1 IE IST/GMT", Morocco's Ramadan rules) has that amount added to its standard
 * offset and taken from each save. Transitions before 1900-01-01T00:00Z fold into one entry at
 * that instant, as java's zone data begin there. The explicit transitions of a zone with yearly
 * rules for ever stop after 2037; later years follow its rules. Every zone's explicit transitions
 * stop after 2037, as java's do (Morocco's listed Ramadan changes to 2087 among them). Links of the
 * custom id form ("GMT+0") are left out: java reads such ids as custom zones.
 */
public final class ZoneRules {
  static final int BUCKETS = 16;
  static final long FIRST_SECOND = -2208988800L; // 1900-01-01T00:00Z
  static final int LAST_EXPLICIT_YEAR = 2037;
  static final String[] MONTHS = {"january", "february", "march", "april", "may", "june", "july",
      "august", "september", "october", "november", "december"};

  record Rule(int from, int to, int month, String day, int at, char mode, int save) {}

  record Line(int stdoff, String rules, int[] until, char untilMode) {}

  record Transition(long utc, int raw, int save) {}

  record Event(long local, char mode, int save, Rule rule) {}

  static final Map<String, List<Rule>> RULES = new TreeMap<>();
  static final Map<String, List<Line>> ZONES = new TreeMap<>();
  static final Map<String, String> LINKS = new TreeMap<>();

  public static void main(String[] args) throws IOException {
    if (args.length != 2) {
      throw new IllegalArgumentException("usage: ZoneRules <tzdata.zi> <output directory>");
    }
    List<String> lines = Files.readAllLines(Path.of(args[0]), StandardCharsets.UTF_8);
    String version = null;
    List<Line> current = null;
    int number = 0;
    for (String raw : lines) {
      number++;
      if (raw.startsWith("# version ")) {
        version = raw.substring("# version ".length()).trim();
      }
      String text = raw.replaceAll("#.*", "").trim();
      if (text.isEmpty()) {
        continue;
      }
      String[] f = text.split("\\s+");
      try {
        switch (f[0]) {
          case "R" -> {
            int from = Integer.parseInt(f[2]);
            int to = f[3].startsWith("o") ? from : f[3].startsWith("ma") ? Integer.MAX_VALUE
                : Integer.parseInt(f[3]);
            daySpec(f[6]); // refuses a malformed day here, with its line
            int[] at = time(f[7]);
            RULES.computeIfAbsent(f[1], k -> new ArrayList<>()).add(new Rule(from, to,
                month(f[5]), f[6], at[0], (char) at[1], time(f[8])[0]));
            current = null;
          }
          case "Z" -> {
            current = new ArrayList<>();
            ZONES.put(f[1], current);
            current.add(line(f, 2));
          }
          case "L" -> {
            LINKS.put(f[2], f[1]);
            current = null;
          }
          default -> {
            if (current == null) {
              throw new IllegalArgumentException("a continuation line outside a zone");
            }
            current.add(line(f, 0));
          }
        }
      } catch (RuntimeException e) {
        throw new IllegalArgumentException(args[0] + ":" + number + ": " + e.getMessage(), e);
      }
    }
    if (version == null) {
      throw new IllegalArgumentException(args[0] + ": no \"# version\" line");
    }
    write(Path.of(args[1]), version);
  }

  static Line line(String[] f, int i) {
    int stdoff = time(f[i])[0];
    String rules = f[i + 1];
    int[] until = null;
    char mode = 'w';
    if (f.length > i + 3) {
      until = new int[] {Integer.parseInt(f[i + 3]), 1, 1, 0};
      String day = "1";
      if (f.length > i + 4) {
        until[1] = month(f[i + 4]);
      }
      if (f.length > i + 5) {
        day = f[i + 5];
      }
      if (f.length > i + 6) {
        int[] t = time(f[i + 6]);
        until[3] = t[0];
        mode = (char) t[1];
      }
      until[2] = (int) dayOf(until[0], until[1], day);
    }
    return new Line(stdoff, rules, until, mode);
  }

  static int month(String s) {
    String l = s.toLowerCase(Locale.ROOT);
    int found = -1;
    for (int m = 0; m < 12; m++) {
      if (MONTHS[m].startsWith(l)) {
        if (found >= 0) {
          throw new IllegalArgumentException("ambiguous month " + s);
        }
        found = m + 1;
      }
    }
    if (found < 0) {
      throw new IllegalArgumentException("bad month " + s);
    }
    return found;
  }

  static DayOfWeek weekday(String s) {
    String l = s.toLowerCase(Locale.ROOT);
    DayOfWeek found = null;
    for (DayOfWeek d : DayOfWeek.values()) {
      if (d.name().toLowerCase(Locale.ROOT).startsWith(l)) {
        if (found != null) {
          throw new IllegalArgumentException("ambiguous weekday " + s);
        }
        found = d;
      }
    }
    if (found == null) {
      throw new IllegalArgumentException("bad weekday " + s);
    }
    return found;
  }

  /** Days since 1970-01-01 of a rule's or an until's day in the year. */
  static long dayOf(int year, int month, String day) {
    LocalDate first = LocalDate.of(year, month, 1);
    if (day.startsWith("last")) {
      return first.with(TemporalAdjusters.lastInMonth(weekday(day.substring(4)))).toEpochDay();
    }
    int ge = day.indexOf(">=");
    if (ge > 0) {
      LocalDate d = first.withDayOfMonth(1).plusDays(Integer.parseInt(day.substring(ge + 2)) - 1);
      return d.with(TemporalAdjusters.nextOrSame(weekday(day.substring(0, ge)))).toEpochDay();
    }
    int le = day.indexOf("<=");
    if (le > 0) {
      LocalDate d = first.plusDays(Integer.parseInt(day.substring(le + 2)) - 1);
      return d.with(TemporalAdjusters.previousOrSame(weekday(day.substring(0, le))))
          .toEpochDay();
    }
    return first.plusDays(Integer.parseInt(day) - 1).toEpochDay();
  }

  /** Seconds and the mode ('w', 's' or 'u') of "[-]h[:mm[:ss]][wsugz]"; "-" is 0. */
  static int[] time(String s) {
    if (s.equals("-")) {
      return new int[] {0, 'w'};
    }
    char mode = 'w';
    char last = s.charAt(s.length() - 1);
    if (Character.isLetter(last)) {
      mode = switch (last) {
        case 'w' -> 'w';
        case 's' -> 's';
        case 'u', 'g', 'z' -> 'u';
        default -> throw new IllegalArgumentException("bad time suffix " + s);
      };
      s = s.substring(0, s.length() - 1);
    }
    boolean negative = s.startsWith("-");
    if (negative) {
      s = s.substring(1);
    }
    String[] p = s.split(":");
    int seconds = Integer.parseInt(p[0]) * 3600;
    if (p.length > 1) {
      seconds += Integer.parseInt(p[1]) * 60;
    }
    if (p.length > 2) {
      seconds += (int) Math.round(Double.parseDouble(p[2]));
    }
    return new int[] {negative ? -seconds : seconds, mode};
  }

  static long utcOf(long local, char mode, int stdoff, int save) {
    return switch (mode) {
      case 'u' -> local;
      case 's' -> local - stdoff;
      default -> local - stdoff - save;
    };
  }

  /** The rules of a zone for ever: the rules of its last line that never end. */
  static List<Rule> finalRules(List<Line> zone) {
    Line last = zone.get(zone.size() - 1);
    List<Rule> set = RULES.get(last.rules);
    if (set == null) {
      return null;
    }
    List<Rule> ongoing = new ArrayList<>();
    for (Rule r : set) {
      if (r.to == Integer.MAX_VALUE) {
        ongoing.add(r);
      }
    }
    if (ongoing.size() != 2 || ongoing.get(0).save == ongoing.get(1).save) {
      return null;
    }
    return ongoing;
  }

  /** The zone's transitions in java's positive daylight form. */
  static List<Transition> compile(List<Line> zone, boolean forEver) {
    List<Transition> out = new ArrayList<>();
    long start = Long.MIN_VALUE;
    int save = 0;
    for (int li = 0; li < zone.size(); li++) {
      Line line = zone.get(li);
      boolean lastLine = li == zone.size() - 1;
      List<Rule> set = RULES.get(line.rules);
      List<Transition> own = new ArrayList<>();
      long until = Long.MAX_VALUE;
      if (set == null) {
        save = line.rules.equals("-") ? 0 : time(line.rules)[0];
        own.add(new Transition(start, line.stdoff, save));
        if (line.until != null) {
          long local = line.until[2] * 86400L + line.until[3];
          until = utcOf(local, line.untilMode, line.stdoff, save);
        }
      } else {
        int firstYear = Integer.MAX_VALUE;
        for (Rule r : set) {
          firstYear = Math.min(firstYear, r.from);
        }
        int endYear = line.until != null ? Math.min(line.until[0], LAST_EXPLICIT_YEAR)
            : LAST_EXPLICIT_YEAR;
        List<Event> events = new ArrayList<>();
        for (int y = firstYear; y <= endYear; y++) {
          for (Rule r : set) {
            if (r.from <= y && y <= r.to) {
              long local = dayOf(y, r.month, r.day) * 86400L + r.at;
              events.add(new Event(local, r.mode, r.save, r));
            }
          }
        }
        events.sort(Comparator.comparingLong(
            e -> e.local - (e.mode == 'u' ? 0 : line.stdoff)));
        // The save in effect at the line's start: that of the last rule event before it.
        int ruleSave = 0;
        int k = 0;
        while (k < events.size()) {
          Event e = events.get(k);
          if (utcOf(e.local, e.mode, line.stdoff, ruleSave) > start) {
            break;
          }
          ruleSave = e.save;
          k++;
        }
        own.add(new Transition(start, line.stdoff, ruleSave));
        long untilLocal = line.until == null ? Long.MAX_VALUE
            : line.until[2] * 86400L + line.until[3];
        for (; k < events.size(); k++) {
          Event e = events.get(k);
          long utc = utcOf(e.local, e.mode, line.stdoff, ruleSave);
          if (line.until != null && utc >= utcOf(untilLocal, line.untilMode, line.stdoff,
              ruleSave)) {
            break;
          }
          ruleSave = e.save;
          own.add(new Transition(utc, line.stdoff, ruleSave));
        }
        save = ruleSave;
        if (line.until != null) {
          until = utcOf(untilLocal, line.untilMode, line.stdoff, save);
        }
      }
      // Negative saves become a lower standard offset with positive saves.
      int least = 0;
      for (Transition t : own) {
        least = Math.min(least, t.save);
      }
      if (lastLine && set != null && forEver) {
        for (Rule r : finalRules(zone)) {
          least = Math.min(least, r.save);
        }
      }
      for (Transition t : own) {
        out.add(new Transition(t.utc, t.raw + least, t.save - least));
      }
      start = until;
    }
    // Fold what precedes java's first instant into one entry there; drop repeats.
    List<Transition> folded = new ArrayList<>();
    Transition before = null;
    for (Transition t : out) {
      if (t.utc <= FIRST_SECOND) {
        before = t;
        continue;
      }
      if (before != null) {
        folded.add(new Transition(FIRST_SECOND, before.raw, before.save));
        before = null;
      }
      Transition prev = folded.isEmpty() ? null : folded.get(folded.size() - 1);
      if (prev != null && prev.raw == t.raw && prev.save == t.save) {
        continue;
      }
      if (prev != null && prev.utc == t.utc) {
        folded.set(folded.size() - 1, t);
        continue;
      }
      folded.add(t);
    }
    if (before != null) {
      folded.add(new Transition(FIRST_SECOND, before.raw, before.save));
    }
    return folded;
  }

  /**
   * A rule's day as "kind,weekday,day": kind 0 the day of the month, 1 the last weekday of the
   * month, 2 the weekday on or after the day, 3 the weekday on or before it; weekday 1 is Monday.
   */
  static String daySpec(String day) {
    if (day.startsWith("last")) {
      return "1," + weekday(day.substring(4)).getValue() + ",0";
    }
    int ge = day.indexOf(">=");
    if (ge > 0) {
      return "2," + weekday(day.substring(0, ge)).getValue() + "," + day.substring(ge + 2);
    }
    int le = day.indexOf("<=");
    if (le > 0) {
      return "3," + weekday(day.substring(0, le)).getValue() + "," + day.substring(le + 2);
    }
    return "0,0," + Integer.parseInt(day);
  }

  static String encode(String id, List<Line> zone) {
    List<Rule> rules = finalRules(zone);
    List<Transition> ts = compile(zone, rules != null);
    StringBuilder sb = new StringBuilder();
    Transition last = ts.get(ts.size() - 1);
    int least = 0;
    if (rules != null) {
      least = Math.min(0, Math.min(rules.get(0).save, rules.get(1).save));
    }
    int raw = rules != null ? zone.get(zone.size() - 1).stdoff + least : last.raw;
    sb.append(raw);
    Map<String, Integer> pairs = new LinkedHashMap<>();
    for (Transition t : ts) {
      pairs.putIfAbsent(t.raw + "," + t.save, pairs.size());
    }
    sb.append(' ').append(String.join(";", pairs.keySet()));
    long prev = 0;
    for (Transition t : ts) {
      sb.append(' ').append(Long.toString(t.utc - prev, 36)).append(':')
          .append(Integer.toString(pairs.get(t.raw + "," + t.save), 36));
      prev = t.utc;
    }
    if (rules != null) {
      sb.append(" F ").append(zone.get(zone.size() - 1).stdoff + least);
      for (Rule r : rules) {
        sb.append(' ').append(r.month).append(',').append(daySpec(r.day)).append(',').append(r.at)
            .append(',').append(r.mode).append(',').append(r.save - least);
      }
    }
    sb.append(names(id));
    return sb.toString();
  }

  /** " N " and the names java 17 gives the id ("-" for none). */
  static String names(String id) {
    StringBuilder sb = new StringBuilder(" N ");
    if (JAVA_IDS.contains(id)) {
      TimeZone z = TimeZone.getTimeZone(id);
      sb.append(z.getDisplayName(false, TimeZone.SHORT, Locale.US)).append(',')
          .append(z.getDisplayName(true, TimeZone.SHORT, Locale.US)).append(',')
          .append(z.getDisplayName(false, TimeZone.LONG, Locale.US).replace(' ', '_'))
          .append(',')
          .append(z.getDisplayName(true, TimeZone.LONG, Locale.US).replace(' ', '_'));
    } else {
      sb.append('-');
    }
    return sb.toString();
  }

  static final java.util.regex.Pattern CUSTOM_FORM =
      java.util.regex.Pattern.compile("GMT[+-][0-9]{1,4}|GMT[+-][0-9]{1,2}:[0-9]{2}");

  static final Set<String> JAVA_IDS = new HashSet<>(List.of(TimeZone.getAvailableIDs()));

  static void write(Path outDir, String version) throws IOException {
    Path dir = outDir.resolve("com/corvantis/vex/data/zone");
    Files.createDirectories(dir);
    // Every id, zones and links, in order; a link reads its target's rules under its own name.
    TreeMap<String, String> all = new TreeMap<>();
    for (String z : ZONES.keySet()) {
      all.put(z, z);
    }
    for (Map.Entry<String, String> l : LINKS.entrySet()) {
      if (CUSTOM_FORM.matcher(l.getKey()).matches()) {
        continue; // "GMT+0" and "GMT-0" are read as custom ids, as java reads them
      }
      String target = l.getValue();
      while (LINKS.containsKey(target) && !ZONES.containsKey(target)) {
        target = LINKS.get(target);
      }
      if (!ZONES.containsKey(target)) {
        throw new IllegalArgumentException("link " + l.getKey() + " to no zone " + target);
      }
      all.put(l.getKey(), target);
    }
    // java's own ids that tz data lack ("PST", "IST", "SystemV/EST5"): each reads the rules of
    // the first zone whose compiled offsets are those java 17 shows for the id at every sampled
    // instant.
    for (String javaId : new java.util.TreeSet<>(JAVA_IDS)) {
      if (all.containsKey(javaId)) {
        continue;
      }
      int[] wanted = javaSamples(javaId);
      for (String zoneName : ZONES.keySet()) {
        if (java.util.Arrays.equals(wanted, ourSamples(zoneName))) {
          all.put(javaId, zoneName);
          break;
        }
      }
    }
    List<String> ids = new ArrayList<>(all.keySet());
    List<List<String>> buckets = new ArrayList<>();
    for (int b = 0; b < BUCKETS; b++) {
      buckets.add(new ArrayList<>());
    }
    StringBuilder idText = new StringBuilder();
    for (int i = 0; i < ids.size(); i++) {
      idText.append(i == 0 ? "" : "\n").append(ids.get(i));
    }
    try (Writer w = Files.newBufferedWriter(dir.resolve("ZoneIds.java"))) {
      w.write("// Generated by tools/gen/ZoneRules.java from tzdata.zi; do not edit.\n");
      w.write("package com.corvantis.vex.data.zone;\n\n");
      w.write("/** The ids of the compiled zones, in order, and the tz data version. */\n");
      w.write("public final class ZoneIds {\n  private ZoneIds() {}\n\n");
      w.write("  /** The tz data version the rules were compiled from. */\n");
      w.write("  public static final String VERSION = \"" + version + "\";\n\n");
      w.write("  /** Every id, one a line, in order. */\n");
      w.write("  public static String ids() {\n    return " + literal(idText.toString())
          + ";\n  }\n}\n");
    }
    // The rules of id i are in bucket i % BUCKETS.
    for (int b = 0; b < BUCKETS; b++) {
      try (Writer w = Files.newBufferedWriter(dir.resolve("ZoneData" + b + ".java"))) {
        w.write("// Generated by tools/gen/ZoneRules.java from tzdata.zi; do not edit.\n");
        w.write("package com.corvantis.vex.data.zone;\n\n");
        w.write("/** Compiled rules of the zones whose index leaves " + b + " divided by "
            + BUCKETS + ". */\n");
        w.write("public final class ZoneData" + b + " {\n  private ZoneData" + b + "() {}\n\n");
        w.write("  /** The rules of the zone with this index, null for another. */\n");
        w.write("  public static String rules(int index) {\n    switch (index) {\n");
        for (int i = b; i < ids.size(); i += BUCKETS) {
          String id = ids.get(i);
          w.write("      case " + i + ":\n        return "
              + literal(text(id, all, ids)) + ";\n");
        }
        w.write("      default:\n        return null;\n    }\n  }\n}\n");
      }
    }
  }

  static final Map<String, int[]> SAMPLES = new java.util.HashMap<>();

  /** java 17's offsets of a zone on the 1st of every month, 1900 to 2037. */
  static int[] javaSamples(String id) {
    return SAMPLES.computeIfAbsent(id, k -> {
      TimeZone z = TimeZone.getTimeZone(k);
      int[] out = new int[(LAST_EXPLICIT_YEAR - 1899) * 12 * 2 + 2];
      int i = 0;
      for (int y = 1900; y <= LAST_EXPLICIT_YEAR; y++) {
        for (int m = 1; m <= 12; m++) {
          long t = LocalDate.of(y, m, 1).toEpochDay() * 86400000L;
          out[i++] = z.getOffset(t);
          out[i++] = z.inDaylightTime(new java.util.Date(t)) ? 1 : 0;
        }
      }
      out[i++] = z.getRawOffset();
      out[i] = z.getDSTSavings();
      return out;
    });
  }

  /** Our compiled offsets of a zone at javaSamples' instants, in the same form. */
  static int[] ourSamples(String zoneName) {
    return OUR_SAMPLES.computeIfAbsent(zoneName, ZoneRules::compileSamples);
  }

  static final Map<String, int[]> OUR_SAMPLES = new java.util.HashMap<>();

  static int[] compileSamples(String zoneName) {
    List<Line> zone = ZONES.get(zoneName);
    List<Rule> rules = finalRules(zone);
    List<Transition> ts = compile(zone, rules != null);
    int[] out = new int[(LAST_EXPLICIT_YEAR - 1899) * 12 * 2 + 2];
    int i = 0;
    int k = 0;
    for (int y = 1900; y <= LAST_EXPLICIT_YEAR; y++) {
      for (int m = 1; m <= 12; m++) {
        long t = LocalDate.of(y, m, 1).toEpochDay() * 86400L;
        while (k + 1 < ts.size() && ts.get(k + 1).utc <= t) {
          k++;
        }
        Transition at = ts.get(k);
        out[i++] = (at.raw + at.save) * 1000;
        out[i++] = at.save != 0 ? 1 : 0;
      }
    }
    int least = rules == null ? 0 : Math.min(0, Math.min(rules.get(0).save, rules.get(1).save));
    out[i++] = (rules != null ? zone.get(zone.size() - 1).stdoff + least
        : ts.get(ts.size() - 1).raw) * 1000;
    out[i] = rules == null ? 0
        : (Math.max(rules.get(0).save, rules.get(1).save) - least) * 1000;
    return out;
  }

  /**
   * An id's string: a zone's own rules, or for a link to a zone that has its own id "@" and that
   * id's index, then the link's names, so that each zone's rules are written once.
   */
  static String text(String id, Map<String, String> all, List<String> ids) {
    String zone = all.get(id);
    if (!zone.equals(id)) {
      int target = ids.indexOf(zone);
      if (target >= 0) {
        return "@" + target + names(id);
      }
    }
    return encode(id, ZONES.get(zone));
  }

  static String literal(String s) {
    StringBuilder sb = new StringBuilder("\"");
    for (char c : s.toCharArray()) {
      switch (c) {
        case '\n' -> sb.append("\\n");
        case '"' -> sb.append("\\\"");
        case '\\' -> sb.append("\\\\");
        default -> {
          if (c < 0x20 || c > 0x7e) {
            sb.append(String.format("\\u%04x", (int) c));
          } else {
            sb.append(c);
          }
        }
      }
    }
    return sb.append('"').toString();
  }
}
