package com.corvantis.vex.data.zone;

/**
 * One zone's rules, decoded on first use from the constant that tools/gen/ZoneRules.java writes
 * for it (its form is described there): offsets in java's positive daylight form at every
 * instant, and the English names java gives the zone.
 */
public final class CompiledZone {
  /** The first instant of the data, 1900-01-01T00:00Z; earlier instants keep the raw offset. */
  private static final long FIRST_MILLIS = -2208988800000L;
  /** The year of Long.MAX_VALUE milliseconds, the last of java's calendar. */
  private static final long LAST_CALENDAR_YEAR = 292278994L;

  private static String[] ids;
  private static CompiledZone[] decoded; // by index, filled on first use

  /** The zone's raw offset today, in milliseconds. */
  public final int rawOffset;
  private final long[] times; // ascending, in milliseconds
  private final int[] raws; // milliseconds, from the same index of times on
  private final int[] saves;
  /** The standard offset of the yearly rules, when the zone keeps them for ever. */
  private final boolean forEver;
  private int ruleRaw;
  private final int[][] rules = new int[2][];
  private final String[] names;

  private CompiledZone(String text, String namesText) {
    String[] f = text.split(" ");
    rawOffset = Integer.parseInt(f[0]) * 1000;
    String[] pairs = f[1].split(";");
    int[] pairRaw = new int[pairs.length];
    int[] pairSave = new int[pairs.length];
    for (int i = 0; i < pairs.length; i++) {
      int comma = pairs[i].indexOf(',');
      pairRaw[i] = Integer.parseInt(pairs[i].substring(0, comma)) * 1000;
      pairSave[i] = Integer.parseInt(pairs[i].substring(comma + 1)) * 1000;
    }
    int n = 0;
    while (2 + n < f.length && f[2 + n].indexOf(':') > 0) {
      n++;
    }
    times = new long[n];
    raws = new int[n];
    saves = new int[n];
    long t = 0;
    for (int i = 0; i < n; i++) {
      String s = f[2 + i];
      int colon = s.indexOf(':');
      t += Long.parseLong(s.substring(0, colon), 36);
      int pair = Integer.parseInt(s.substring(colon + 1), 36);
      times[i] = t * 1000;
      raws[i] = pairRaw[pair];
      saves[i] = pairSave[pair];
    }
    int k = 2 + n;
    forEver = f[k].equals("F");
    if (forEver) {
      ruleRaw = Integer.parseInt(f[k + 1]) * 1000;
      for (int r = 0; r < 2; r++) {
        String[] p = f[k + 2 + r].split(",");
        int[] rule = new int[7];
        for (int i = 0; i < 7; i++) {
          rule[i] = i == 5 ? p[i].charAt(0) : Integer.parseInt(p[i]);
        }
        rule[4] *= 1000;
        rule[6] *= 1000;
        rules[r] = rule;
      }
      k += 4;
    }
    // k is at "N"
    String own = namesText != null ? namesText : f[k + 1];
    names = own.equals("-") ? null : own.replace('_', ' ').split(",");
  }

  /** Every id in order. */
  public static synchronized String[] ids() {
    if (ids == null) {
      ids = ZoneIds.ids().split("\n");
    }
    return ids.clone();
  }

  private static synchronized int indexOf(String id) {
    if (ids == null) {
      ids = ZoneIds.ids().split("\n");
    }
    int lo = 0;
    int hi = ids.length - 1;
    while (lo <= hi) {
      int mid = (lo + hi) >>> 1;
      int c = ids[mid].compareTo(id);
      if (c == 0) {
        return mid;
      }
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return -1;
  }

  /** The zone with this id (case matters), or null; each zone is decoded once. */
  public static CompiledZone forId(String id) {
    int index = indexOf(id);
    if (index < 0) {
      return null;
    }
    synchronized (CompiledZone.class) {
      if (decoded == null) {
        decoded = new CompiledZone[ids.length];
      }
      CompiledZone zone = decoded[index];
      if (zone == null) {
        String text = bucket(index);
        if (text == null) {
          return null;
        }
        String namesText = null;
        if (text.startsWith("@")) {
          // A link: its zone's rules under its own names.
          int space = text.indexOf(' ');
          namesText = text.substring(text.lastIndexOf(' ') + 1);
          text = bucket(Integer.parseInt(text.substring(1, space)));
        }
        zone = new CompiledZone(text, namesText);
        decoded[index] = zone;
      }
      return zone;
    }
  }

  private static String bucket(int index) {
    switch (index % 16) {
      case 0: return ZoneData0.rules(index);
      case 1: return ZoneData1.rules(index);
      case 2: return ZoneData2.rules(index);
      case 3: return ZoneData3.rules(index);
      case 4: return ZoneData4.rules(index);
      case 5: return ZoneData5.rules(index);
      case 6: return ZoneData6.rules(index);
      case 7: return ZoneData7.rules(index);
      case 8: return ZoneData8.rules(index);
      case 9: return ZoneData9.rules(index);
      case 10: return ZoneData10.rules(index);
      case 11: return ZoneData11.rules(index);
      case 12: return ZoneData12.rules(index);
      case 13: return ZoneData13.rules(index);
      case 14: return ZoneData14.rules(index);
      default: return ZoneData15.rules(index);
    }
  }

  /** Whether the other zone gives the same offsets at every instant. */
  public boolean sameRules(CompiledZone o) {
    return rawOffset == o.rawOffset && forEver == o.forEver && ruleRaw == o.ruleRaw
        && java.util.Arrays.equals(times, o.times) && java.util.Arrays.equals(raws, o.raws)
        && java.util.Arrays.equals(saves, o.saves)
        && (!forEver || (java.util.Arrays.equals(rules[0], o.rules[0])
            && java.util.Arrays.equals(rules[1], o.rules[1])));
  }

  /** Whether the zone keeps yearly daylight saving rules for ever. */
  public boolean hasRulesForEver() {
    return forEver;
  }

  /** The daylight saving of the yearly rules for ever, else 0. */
  public int ruleSave() {
    return forEver ? Math.max(rules[0][6], rules[1][6]) : 0;
  }

  /** java's English name: standard or daylight, short or long; null where java has none. */
  public String name(boolean daylight, boolean longName) {
    return names == null ? null : names[(longName ? 2 : 0) + (daylight ? 1 : 0)];
  }

  /** The raw offset at the instant, in milliseconds. */
  public int rawAt(long millis) {
    return (int) (offsets(millis) >> 32);
  }

  /** The daylight saving at the instant, in milliseconds. */
  public int saveAt(long millis) {
    return (int) offsets(millis);
  }

  /** The raw offset in the high half, the saving in the low half. */
  private long offsets(long millis) {
    if (times.length == 0 || millis < times[0] || millis < FIRST_MILLIS) {
      return pack(rawOffset, 0);
    }
    int last = times.length - 1;
    if (millis >= times[last] && forEver) {
      long found = ruleOffsets(millis, times[last]);
      if (found != Long.MIN_VALUE) {
        return found;
      }
    }
    int lo = 0;
    int hi = last;
    while (lo < hi) {
      int mid = (lo + hi + 1) >>> 1;
      if (times[mid] <= millis) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    return pack(raws[lo], saves[lo]);
  }

  private static long pack(int raw, int save) {
    return ((long) raw << 32) | (save & 0xffffffffL);
  }

  /** The offsets the yearly rules give, or MIN_VALUE where their last change is before after. */
  private long ruleOffsets(long millis, long after) {
    long year = civilYear(Math.floorDiv(millis + ruleRaw, 86400000L));
    if (year >= LAST_CALENDAR_YEAR) {
      return pack(ruleRaw, 0); // java keeps no daylight time in the last year of its calendar
    }
    long best = Long.MIN_VALUE;
    int bestSave = 0;
    for (long y = year - 1; y <= year; y++) {
      for (int r = 0; r < 2; r++) {
        long t = ruleTime(rules[r], rules[1 - r][6], y);
        if (t <= millis && t > best) {
          best = t;
          bestSave = rules[r][6];
        }
      }
    }
    if (best < after) {
      return Long.MIN_VALUE;
    }
    return pack(ruleRaw, bestSave);
  }

  private long ruleTime(int[] rule, int saveBefore, long year) {
    int month = rule[0];
    long day;
    switch (rule[1]) {
      case 0:
        day = civilDay(year, month, rule[3]);
        break;
      case 1: {
        long end = civilDay(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1) - 1;
        day = end - Math.floorMod(isoWeekday(end) - rule[2], 7);
        break;
      }
      case 2: {
        long from = civilDay(year, month, rule[3]);
        day = from + Math.floorMod(rule[2] - isoWeekday(from), 7);
        break;
      }
      default: {
        long to = civilDay(year, month, rule[3]);
        day = to - Math.floorMod(isoWeekday(to) - rule[2], 7);
        break;
      }
    }
    long local = day * 86400000L + rule[4];
    switch (rule[5]) {
      case 'u':
        return local;
      case 's':
        return local - ruleRaw;
      default:
        return local - ruleRaw - saveBefore;
    }
  }

  private static int isoWeekday(long day) {
    return (int) Math.floorMod(day + 3, 7L) + 1; // 1970-01-01 was a Thursday
  }

  /** Days from 1970-01-01 to a proleptic Gregorian date. */
  private static long civilDay(long y, int m, int d) {
    long yy = m <= 2 ? y - 1 : y;
    long era = Math.floorDiv(yy, 400L);
    long yoe = yy - era * 400;
    int mp = (m + 9) % 12;
    long doy = (153L * mp + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  }

  private static long civilYear(long days) {
    long y = Math.floorDiv(days * 400, 146097L) + 1970;
    while (civilDay(y, 1, 1) > days) {
      y--;
    }
    while (civilDay(y + 1, 1, 1) <= days) {
      y++;
    }
    return y;
  }
}
