package com.corvantis.vex.data.locale;

import java.util.Arrays;
import java.util.HashMap;
import java.util.Locale;
import java.util.Map;

/**
 * The currency data: each currency's digits and numeric code, each country's currency, and the
 * symbols and display names of the carried locales. A locale's texts are those of its first
 * candidate with data (with its script, if it has one, then without: language, country and
 * variant; language and country; language; then ROOT),
 * over its parents' and ROOT's; a currency without a text has its code. Decoded on first use.
 */
public final class CurrencyNames {
  private CurrencyNames() {}

  private static String[] codes;
  private static int[] digits;
  private static int[] numeric;
  private static Map<String, String> countries;
  private static String[] keys;
  private static Map<String, String>[] texts;

  private static synchronized void load() {
    if (codes != null) {
      return;
    }
    String[] rows = CurrencyData.currencies().split(";", -1);
    String[] c = new String[rows.length];
    int[] d = new int[rows.length];
    int[] n = new int[rows.length];
    for (int i = 0; i < rows.length; i++) {
      String[] parts = rows[i].split(" ", -1);
      c[i] = parts[0];
      d[i] = Integer.parseInt(parts[1]);
      n[i] = Integer.parseInt(parts[2]);
    }
    Map<String, String> byCountry = new HashMap<String, String>();
    for (String entry : CurrencyData.countries().split(";", -1)) {
      byCountry.put(entry.substring(0, 2), entry.substring(3));
    }
    keys = CurrencyData.keys().split(",", -1);
    @SuppressWarnings("unchecked")
    Map<String, String>[] t = new Map[keys.length];
    texts = t;
    countries = byCountry;
    digits = d;
    numeric = n;
    codes = c;
  }

  /** The index of a currency code, or -1. */
  public static int indexOf(String code) {
    load();
    return Arrays.binarySearch(codes, code);
  }

  /** Every currency code, sorted. */
  public static String[] codes() {
    load();
    return codes.clone();
  }

  public static int digits(int currency) {
    return digits[currency];
  }

  public static int numericCode(int currency) {
    return numeric[currency];
  }

  /**
   * The currency of a two-letter country code: its code, "-" where the country has none, null
   * where the country is not known.
   */
  public static String ofCountry(String country) {
    load();
    return countries.get(country);
  }

  /** The symbol of a currency in a locale. */
  public static String symbol(String code, Locale locale) {
    return text('S', code, locale);
  }

  /** The display name of a currency in a locale. */
  public static String displayName(String code, Locale locale) {
    return text('N', code, locale);
  }

  private static String text(char kind, String code, Locale locale) {
    load();
    String key = kind + code;
    for (int i = keyIndex(locale); ; i = parentIndex(i)) {
      String t = texts(i).get(key);
      if (t != null) {
        return t;
      }
      if (keys[i].isEmpty()) {
        return code;
      }
    }
  }

  private static int keyIndex(Locale locale) {
    String language = locale.getLanguage();
    String country = locale.getCountry();
    String variant = locale.getVariant();
    String script = locale.getScript();
    String ls = language + "_" + script;
    String[] candidates = {ls + "_" + country + "_" + variant, ls + "_" + country, ls,
        language + "_" + country + "_" + variant, language + "_" + country, language};
    for (String c : candidates) {
      if (c.endsWith("_") || c.startsWith("_") || c.contains("__")) {
        continue;
      }
      int i = Arrays.binarySearch(keys, c);
      if (i >= 0) {
        return i;
      }
    }
    return Arrays.binarySearch(keys, "");
  }

  /** The key less its last part, or the nearest shorter key that has data; ROOT last. */
  private static int parentIndex(int i) {
    String p = keys[i];
    while (true) {
      int cut = p.lastIndexOf('_');
      p = cut < 0 ? "" : p.substring(0, cut);
      int j = Arrays.binarySearch(keys, p);
      if (j >= 0) {
        return j;
      }
    }
  }

  private static synchronized Map<String, String> texts(int i) {
    Map<String, String> t = texts[i];
    if (t == null) {
      t = new HashMap<String, String>();
      String all = CurrencyData.texts(i);
      if (!all.isEmpty()) {
        for (String entry : all.split("\u0002", -1)) {
          int cut = entry.indexOf('\u0001');
          t.put(entry.substring(0, cut), entry.substring(cut + 1));
        }
      }
      texts[i] = t;
    }
    return t;
  }
}
