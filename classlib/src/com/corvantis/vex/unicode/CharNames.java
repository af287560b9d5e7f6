package com.corvantis.vex.unicode;

/** The Unicode 6.2 character names of the generated table, decoded on the first question. */
public final class CharNames {
  private CharNames() {}

  /** The decoded entries, made when the class initialises, on the first name asked. */
  private static final class Table {
    static final String[] WORDS;
    static final int[] CODE_POINTS;
    static final int[] ENTRY_AT;

    static {
      char[] w = UnicodeNames.WORDS;
      int count = 0;
      for (char c : w) {
        if (c == ' ') {
          count++;
        }
      }
      String[] dict = new String[count];
      int from = 0;
      int n = 0;
      for (int i = 0; i < w.length; i++) {
        if (w[i] == ' ') {
          dict[n++] = new String(w, from, i - from);
          from = i + 1;
        }
      }
      char[] e = UnicodeNames.ENTRIES;
      int[] cps = new int[e.length / 3];
      int[] at = new int[e.length / 3];
      int cp = -1;
      n = 0;
      for (int i = 0; i < e.length;) {
        int gap = e[i++];
        if (gap >= 0x8000) {
          gap = ((gap & 0x7FFF) << 15) | e[i++];
        }
        cp += gap;
        cps[n] = cp;
        at[n] = i;
        n++;
        i += 2 + e[i + 1];
      }
      WORDS = dict;
      ENTRY_AT = java.util.Arrays.copyOf(at, n);
      CODE_POINTS = java.util.Arrays.copyOf(cps, n);
    }
  }

  /** The name the Unicode data give a code point, or null. */
  public static String name(int codePoint) {
    char[] r = UnicodeNames.COMPATIBILITY_IDEOGRAPHS;
    for (int k = 0; k < r.length; k += 4) {
      if (codePoint >= ((r[k] << 16) | r[k + 1]) && codePoint <= ((r[k + 2] << 16) | r[k + 3])) {
        return "CJK COMPATIBILITY IDEOGRAPH-" + Integer.toHexString(codePoint).toUpperCase();
      }
    }
    int i = java.util.Arrays.binarySearch(Table.CODE_POINTS, codePoint);
    if (i < 0) {
      return null;
    }
    char[] e = UnicodeNames.ENTRIES;
    int[] entryAt = Table.ENTRY_AT;
    String[] words = Table.WORDS;
    int at = entryAt[i];
    int shared = e[at];
    String[] name = new String[shared + e[at + 1]];
    for (int k = shared; k < name.length; k++) {
      name[k] = words[e[at + 2 + k - shared]];
    }
    // The leading words come from the names before: each earlier name gives the words past
    // those it shares with its own predecessor.
    int need = shared;
    for (int j = i - 1; need > 0; j--) {
      int from = e[entryAt[j]];
      for (int k = from; k < need; k++) {
        name[k] = words[e[entryAt[j] + 2 + k - from]];
      }
      need = Math.min(need, from);
    }
    StringBuilder sb = new StringBuilder();
    for (int k = 0; k < name.length; k++) {
      if (k > 0) {
        sb.append(' ');
      }
      sb.append(name[k]);
    }
    return sb.toString();
  }
}
