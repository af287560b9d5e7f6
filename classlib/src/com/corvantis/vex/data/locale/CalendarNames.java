package com.corvantis.vex.data.locale;

import java.util.Locale;

/**
 * The calendar data of the carried locales: week data, the calendar type and the names of eras,
 * months, days of the week and AM/PM in every style. A locale without its own data takes those of
 * its first candidate that has them: language, country and variant, then language and country,
 * then language, then ROOT. Each locale's names are decoded on first use.
 */
public final class CalendarNames {
  private CalendarNames() {}

  private static final int ERA = 0;
  private static final int MONTH = 2;
  private static final int DAY_OF_WEEK = 7;
  private static final int AM_PM = 9;
  private static final int[] STYLES = {1, 2, 4, 32769, 32770, 32772};
  private static final int STYLE_COUNT = STYLES.length;

  private static String[] keys;
  private static Names[] decoded;

  private static synchronized String[] keys() {
    if (keys == null) {
      keys = CalendarData.keys().split(",", -1);
      decoded = new Names[keys.length];
    }
    return keys;
  }

  /** The index of the locale's data, along its candidate list. */
  public static int indexOf(Locale locale) {
    String[] all = keys();
    String language = locale.getLanguage();
    String country = locale.getCountry();
    String variant = locale.getVariant();
    String[] candidates = {language + "_" + country + "_" + variant, language + "_" + country,
        language, ""};
    for (String c : candidates) {
      if (c.endsWith("_") || c.startsWith("_")) {
        continue;
      }
      int i = java.util.Arrays.binarySearch(all, c);
      if (i >= 0) {
        return i;
      }
    }
    return 0;
  }

  /** The locales java lists as having calendar data, in its order. */
  public static Locale[] locales() {
    String[] entries = CalendarData.available().split(",", -1);
    Locale[] out = new Locale[entries.length];
    for (int i = 0; i < entries.length; i++) {
      String[] p = entries[i].split("_", -1);
      if (p[1].isEmpty()) {
        // The constructor gives ja_JP_JP and th_TH_TH their extensions, as java's does.
        out[i] = new Locale(p[0], p[2], p[3]);
      } else {
        out[i] = new Locale.Builder().setLanguage(p[0]).setScript(p[1]).setRegion(p[2])
            .setVariant(p[3]).build();
      }
    }
    return out;
  }

  /** 16 * firstDayOfWeek + minimalDaysInFirstWeek of a locale. */
  public static int weekData(Locale locale) {
    return CalendarData.weeks().charAt(indexOf(locale)) - '0';
  }

  /** The locale's calendar type: "gregory", "buddhist" or "japanese". */
  public static String calendarType(Locale locale) {
    char t = CalendarData.types().charAt(indexOf(locale));
    return t == 'b' ? "buddhist" : t == 'j' ? "japanese" : "gregory";
  }

  /** The index of a field with names (ERA, MONTH, DAY_OF_WEEK, AM_PM), else -1. */
  private static int fieldIndex(int field) {
    switch (field) {
      case ERA:
        return 0;
      case MONTH:
        return 1;
      case DAY_OF_WEEK:
        return 2;
      case AM_PM:
        return 3;
      default:
        return -1;
    }
  }

  private static int styleIndex(int style) {
    for (int i = 0; i < STYLE_COUNT; i++) {
      if (STYLES[i] == style) {
        return i;
      }
    }
    return -1;
  }

  /**
   * The names of a field's values (index 0 is the field's least value; "" where a value has no
   * name), or null where the locale has none for the field and style. The array is shared.
   */
  public static String[] names(Locale locale, int field, int style) {
    int f = fieldIndex(field);
    int s = styleIndex(style);
    if (f < 0 || s < 0) {
      return null;
    }
    return decode(indexOf(locale)).names[f * STYLE_COUNT + s];
  }

  /**
   * The names and values getDisplayNames gives for a style, in pairs (name, value), or null: a
   * style whose narrow names repeat has none.
   */
  public static String[] map(Locale locale, int field, int style) {
    int f = fieldIndex(field);
    int s = styleIndex(style);
    if (f < 0 || s < 0) {
      return null;
    }
    Names d = decode(indexOf(locale));
    int i = f * STYLE_COUNT + s;
    if (d.maps[i] != null || d.names[i] == null || d.noMap[i]) {
      return d.maps[i];
    }
    String[] names = d.names[i];
    int n = 0;
    for (String name : names) {
      if (!name.isEmpty()) {
        n++;
      }
    }
    String[] flat = new String[2 * n];
    int k = 0;
    for (int v = 0; v < names.length; v++) {
      if (!names[v].isEmpty()) {
        flat[k++] = names[v];
        flat[k++] = String.valueOf(field == DAY_OF_WEEK ? v + 1 : v);
      }
    }
    return flat;
  }

  /** The names of every style with their values, in pairs (name, value), or null. */
  public static String[] allStyles(Locale locale, int field) {
    int f = fieldIndex(field);
    return f < 0 ? null : decode(indexOf(locale)).all[f];
  }

  /** Pairs of name U+0003 value, U+0001 between, as a flat array (name, value, ...). */
  private static String[] pairs(String text) {
    String[] pairs = text.split("\u0001", -1);
    String[] flat = new String[pairs.length * 2];
    for (int p = 0; p < pairs.length; p++) {
      int cut = pairs[p].indexOf('\u0003');
      flat[2 * p] = pairs[p].substring(0, cut);
      flat[2 * p + 1] = pairs[p].substring(cut + 1);
    }
    return flat;
  }

  /** One locale's decoded names. */
  private static final class Names {
    final String[][] names = new String[4 * STYLE_COUNT][];
    final boolean[] noMap = new boolean[4 * STYLE_COUNT];
    final String[][] maps = new String[4 * STYLE_COUNT][];
    final String[][] all = new String[4][];
  }

  private static synchronized Names decode(int index) {
    keys();
    Names d = decoded[index];
    if (d == null) {
      d = new Names();
      String[] entries = CalendarData.names(index).split("\u0002", -1);
      int e = 0;
      for (int f = 0; f < 4; f++) {
        for (int s = 0; s < STYLE_COUNT; s++, e++) {
          String entry = entries[e];
          int i = f * STYLE_COUNT + s;
          if (entry.equals("=")) {
            d.names[i] = d.names[i - 1];
            d.noMap[i] = d.noMap[i - 1];
            d.maps[i] = d.maps[i - 1];
          } else if (!entry.equals("-")) {
            if (entry.startsWith("!")) {
              d.noMap[i] = true;
              entry = entry.substring(1);
            } else if (entry.startsWith("@")) {
              int cut = entry.indexOf('\u0004');
              d.maps[i] = pairs(entry.substring(1, cut));
              entry = entry.substring(cut + 1);
            }
            d.names[i] = entry.split("\u0001", -1);
          }
        }
        String all = entries[e++];
        if (!all.equals("-")) {
          d.all[f] = pairs(all);
        }
      }
      decoded[index] = d;
    }
    return d;
  }
}
