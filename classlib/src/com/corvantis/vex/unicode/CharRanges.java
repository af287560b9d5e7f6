package com.corvantis.vex.unicode;

/**
 * The Unicode 6.2 blocks and scripts of the generated tables, by code point: each answer is an
 * index into the tables' block or script list, found by binary search over the ranges. Each
 * list is decoded when its holder class initialises, on its first question.
 */
public final class CharRanges {
  private CharRanges() {}

  /** A code point stored as two chars, high half first. */
  private static int point(char[] chars, int at) {
    return (chars[at] << 16) | chars[at + 1];
  }

  private static final class Blocks {
    static final int[] STARTS;
    static final int[] ENDS;
    static final String[] NAMES = split(UnicodeProperties.BLOCK_NAMES, ';');

    static {
      char[] r = UnicodeProperties.BLOCK_RANGES;
      int n = r.length / 4;
      int[] starts = new int[n];
      int[] ends = new int[n];
      for (int i = 0; i < n; i++) {
        starts[i] = point(r, 4 * i);
        ends[i] = point(r, 4 * i + 2);
      }
      STARTS = starts;
      ENDS = ends;
    }
  }

  private static final class Scripts {
    static final int[] STARTS;
    static final int[] NUMBERS;
    static final String[] NAMES = split(UnicodeProperties.SCRIPT_NAMES, ' ');

    static {
      char[] r = UnicodeProperties.SCRIPT_RUNS;
      int n = r.length / 3;
      int[] starts = new int[n];
      int[] numbers = new int[n];
      for (int i = 0; i < n; i++) {
        starts[i] = point(r, 3 * i);
        numbers[i] = r[3 * i + 2] - 1;
      }
      STARTS = starts;
      NUMBERS = numbers;
    }
  }

  private static String[] split(String s, char sep) {
    int n = 0;
    for (int i = 0; i < s.length(); i++) {
      if (s.charAt(i) == sep) {
        n++;
      }
    }
    String[] out = new String[n];
    int from = 0;
    for (int i = 0; i < n; i++) {
      int to = s.indexOf(sep, from);
      out[i] = s.substring(from, to);
      from = to + 1;
    }
    return out;
  }

  /** The index of the last start at or below codePoint, -1 when there is none. */
  private static int floor(int[] starts, int codePoint) {
    int lo = 0;
    int hi = starts.length - 1;
    while (lo <= hi) {
      int mid = (lo + hi) >>> 1;
      if (starts[mid] <= codePoint) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return hi;
  }

  public static int blockCount() {
    return Blocks.STARTS.length;
  }

  /** The block holding a valid code point, -1 for none. */
  public static int block(int codePoint) {
    int i = floor(Blocks.STARTS, codePoint);
    return i >= 0 && codePoint <= Blocks.ENDS[i] ? i : -1;
  }

  /** The Java field name of a block. */
  public static String blockField(int block) {
    return Blocks.NAMES[2 * block];
  }

  /** The Unicode name of a block. */
  public static String blockName(int block) {
    return Blocks.NAMES[2 * block + 1];
  }

  public static int blockStart(int block) {
    return Blocks.STARTS[block];
  }

  public static int blockEnd(int block) {
    return Blocks.ENDS[block];
  }

  public static int scriptCount() {
    return Scripts.NAMES.length / 2;
  }

  /** The script of a valid code point, -1 for unknown. */
  public static int script(int codePoint) {
    return Scripts.NUMBERS[floor(Scripts.STARTS, codePoint)];
  }

  /** A script's long name in upper case (its Java constant's name). */
  public static String scriptName(int script) {
    return Scripts.NAMES[2 * script];
  }

  /** A script's four-letter alias in upper case. */
  public static String scriptAlias(int script) {
    return Scripts.NAMES[2 * script + 1];
  }
}
