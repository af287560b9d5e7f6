package com.corvantis.vex.unicode;

import java.util.HashMap;

/**
 * Unicode 6.2 normalization: canonical and compatibility decomposition (Hangul syllables by
 * their arithmetic), canonical ordering by combining class, and canonical composition, over the
 * generated NormalizationData, decoded on first use.
 */
public final class Normalization {
  private Normalization() {}

  private static final int S_BASE = 0xAC00;
  private static final int L_BASE = 0x1100;
  private static final int V_BASE = 0x1161;
  private static final int T_BASE = 0x11A7;
  private static final int L_COUNT = 19;
  private static final int V_COUNT = 21;
  private static final int T_COUNT = 28;
  private static final int N_COUNT = V_COUNT * T_COUNT;
  private static final int S_COUNT = L_COUNT * N_COUNT;

  /** The decoded tables, built by the first normalization. */
  private static final class Tables {
    static final HashMap<Integer, Integer> CLASSES = new HashMap<>();
    static final HashMap<Integer, int[]> CANONICAL = new HashMap<>();
    static final HashMap<Integer, int[]> COMPATIBILITY = new HashMap<>();
    static final HashMap<Long, Integer> COMPOSITES = new HashMap<>();

    static {
      String c = join(NormalizationData.COMBINING);
      for (int i = 0; i < c.length(); i += 3) {
        CLASSES.put((c.charAt(i) << 16) | c.charAt(i + 1), (int) c.charAt(i + 2));
      }
      String x = join(NormalizationData.EXCLUSIONS);
      java.util.HashSet<Integer> excluded = new java.util.HashSet<>();
      for (int i = 0; i < x.length(); i += 2) {
        excluded.add((x.charAt(i) << 16) | x.charAt(i + 1));
      }
      String d = join(NormalizationData.DECOMPOSITIONS);
      for (int i = 0; i < d.length();) {
        int cp = (d.charAt(i) << 16) | d.charAt(i + 1);
        int kind = d.charAt(i + 2);
        int length = kind & 0xFF;
        String mapping = d.substring(i + 3, i + 3 + length);
        i += 3 + length;
        int[] points = codePoints(mapping);
        if (kind >= 0x100) {
          COMPATIBILITY.put(cp, points);
        } else {
          CANONICAL.put(cp, points);
          if (points.length == 2 && !excluded.contains(cp)) {
            COMPOSITES.put(((long) points[0] << 21) | points[1], cp);
          }
        }
      }
    }

    private static String join(String[] parts) {
      StringBuilder b = new StringBuilder();
      for (String p : parts) {
        b.append(p);
      }
      return b.toString();
    }
  }

  private static int[] codePoints(CharSequence text) {
    int[] cps = new int[text.length()];
    int n = 0;
    for (int i = 0; i < text.length();) {
      int cp = Character.codePointAt(text, i);
      i += Character.charCount(cp);
      cps[n++] = cp;
    }
    return n == cps.length ? cps : java.util.Arrays.copyOf(cps, n);
  }

  /** The canonical combining class of a code point. */
  public static int combiningClass(int cp) {
    Integer c = Tables.CLASSES.get(cp);
    return c == null ? 0 : c;
  }

  /** The text decomposed (canonically, or also by compatibility) and canonically ordered. */
  public static String decompose(CharSequence text, boolean compatibility) {
    StringBuilder out = new StringBuilder(text.length() + 8);
    for (int i = 0; i < text.length();) {
      int cp = Character.codePointAt(text, i);
      i += Character.charCount(cp);
      decompose(cp, compatibility, out);
    }
    order(out);
    return out.toString();
  }

  /** The text decomposed, ordered and then composed canonically. */
  public static String compose(CharSequence text, boolean compatibility) {
    return compose(decompose(text, compatibility));
  }

  private static void decompose(int cp, boolean compatibility, StringBuilder out) {
    int s = cp - S_BASE;
    if (s >= 0 && s < S_COUNT) {
      out.append((char) (L_BASE + s / N_COUNT));
      out.append((char) (V_BASE + (s % N_COUNT) / T_COUNT));
      int t = s % T_COUNT;
      if (t != 0) {
        out.append((char) (T_BASE + t));
      }
      return;
    }
    int[] mapping = Tables.CANONICAL.get(cp);
    if (mapping == null && compatibility) {
      mapping = Tables.COMPATIBILITY.get(cp);
    }
    if (mapping == null) {
      out.appendCodePoint(cp);
      return;
    }
    for (int m : mapping) {
      decompose(m, compatibility, out);
    }
  }

  /** Sorts each run of non-starters by combining class, keeping equal classes in order. */
  private static void order(StringBuilder b) {
    int[] cps = codePoints(b);
    boolean changed = false;
    for (int i = 1; i < cps.length; i++) {
      int cc = combiningClass(cps[i]);
      if (cc == 0) {
        continue;
      }
      int j = i;
      while (j > 0 && combiningClass(cps[j - 1]) > cc) {
        int t = cps[j];
        cps[j] = cps[j - 1];
        cps[j - 1] = t;
        j--;
        changed = true;
      }
    }
    if (changed) {
      b.setLength(0);
      for (int cp : cps) {
        b.appendCodePoint(cp);
      }
    }
  }

  private static String compose(String decomposed) {
    int[] cps = codePoints(decomposed);
    int n = cps.length;
    if (n == 0) {
      return decomposed;
    }
    int starter = -1;
    int lastClass = 0;
    int out = 0;
    for (int i = 0; i < n; i++) {
      int cp = cps[i];
      int cc = combiningClass(cp);
      if (starter >= 0 && (lastClass < cc || lastClass == 0 && out == starter + 1)) {
        int composite = composite(cps[starter], cp);
        if (composite >= 0) {
          cps[starter] = composite;
          continue;
        }
      }
      if (cc == 0) {
        starter = out;
      }
      lastClass = cc;
      cps[out++] = cp;
    }
    StringBuilder b = new StringBuilder(out);
    for (int i = 0; i < out; i++) {
      b.appendCodePoint(cps[i]);
    }
    return b.toString();
  }

  /** The primary composite of two code points, or -1. */
  private static int composite(int first, int second) {
    int l = first - L_BASE;
    if (l >= 0 && l < L_COUNT) {
      int v = second - V_BASE;
      if (v >= 0 && v < V_COUNT) {
        return S_BASE + (l * V_COUNT + v) * T_COUNT;
      }
      return -1;
    }
    int s = first - S_BASE;
    if (s >= 0 && s < S_COUNT && s % T_COUNT == 0) {
      int t = second - T_BASE;
      if (t > 0 && t < T_COUNT) {
        return first + t;
      }
      return -1;
    }
    Integer c = Tables.COMPOSITES.get(((long) first << 21) | second);
    return c == null ? -1 : c;
  }
}
