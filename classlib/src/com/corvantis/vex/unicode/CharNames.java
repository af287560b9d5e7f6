package com.corvantis.vex.unicode;

/** The Unicode 6.2 character names of the generated table, decoded on the first question. */
public final class CharNames {
  private CharNames() {}

  private static int[] codePoints;
  private static int[] entryAt;
  private static String[] words;

  private static synchronized void load() {
    if (codePoints != null) {
      return;
    }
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
    int[] cps = new int[e.length / 2];
    int[] at = new int[e.length / 2];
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
      i += 1 + e[i];
    }
    words = dict;
    entryAt = java.util.Arrays.copyOf(at, n);
    codePoints = java.util.Arrays.copyOf(cps, n);
  }

  /** The name the Unicode data give a code point, or null. */
  public static String name(int codePoint) {
    load();
    int i = java.util.Arrays.binarySearch(codePoints, codePoint);
    if (i < 0) {
      return null;
    }
    char[] e = UnicodeNames.ENTRIES;
    int at = entryAt[i];
    int n = e[at];
    StringBuilder sb = new StringBuilder();
    for (int k = 1; k <= n; k++) {
      if (k > 1) {
        sb.append(' ');
      }
      sb.append(words[e[at + k]]);
    }
    return sb.toString();
  }
}
