package com.corvantis.vex.unicode;

/**
 * The Unicode 6.2 blocks and scripts of the generated tables, by code point: each answer is an
 * index into the tables' block or script list, found by binary search over the ranges.
 */
public final class CharRanges {
  private CharRanges() {}

  private static int[] blockStarts;
  private static int[] blockEnds;
  private static String[] blockNames;
  private static int[] scriptStarts;
  private static int[] scriptNumbers;
  private static String[] scriptNames;

  /** A code point stored as two chars, high half first. */
  private static int point(char[] chars, int at) {
    return (chars[at] << 16) | chars[at + 1];
  }

  private static synchronized void loadBlocks() {
    if (blockStarts != null) {
      return;
    }
    char[] r = UnicodeProperties.BLOCK_RANGES;
    int[] starts = new int[r.length / 4];
    int[] ends = new int[r.length / 4];
    int n = 0;
    for (int at = 0; at < r.length;) {
      int start = point(r, at);
      int end = point(r, at + 2);
      at += 4;
      starts[n] = start;
      ends[n] = end;
      n++;
    }
    blockEnds = java.util.Arrays.copyOf(ends, n);
    blockNames = split(UnicodeProperties.BLOCK_NAMES, ';');
    blockStarts = java.util.Arrays.copyOf(starts, n);
  }

  private static synchronized void loadScripts() {
    if (scriptStarts != null) {
      return;
    }
    char[] r = UnicodeProperties.SCRIPT_RUNS;
    int[] starts = new int[r.length / 3];
    int[] numbers = new int[r.length / 3];
    int n = 0;
    for (int at = 0; at < r.length;) {
      int start = point(r, at);
      at += 2;
      starts[n] = start;
      numbers[n] = r[at++] - 1;
      n++;
    }
    scriptNumbers = java.util.Arrays.copyOf(numbers, n);
    scriptNames = split(UnicodeProperties.SCRIPT_NAMES, ' ');
    scriptStarts = java.util.Arrays.copyOf(starts, n);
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
    loadBlocks();
    return blockStarts.length;
  }

  /** The block holding a valid code point, -1 for none. */
  public static int block(int codePoint) {
    loadBlocks();
    int i = floor(blockStarts, codePoint);
    return i >= 0 && codePoint <= blockEnds[i] ? i : -1;
  }

  /** The Java field name of a block. */
  public static String blockField(int block) {
    loadBlocks();
    return blockNames[2 * block];
  }

  /** The Unicode name of a block. */
  public static String blockName(int block) {
    loadBlocks();
    return blockNames[2 * block + 1];
  }

  public static int blockStart(int block) {
    loadBlocks();
    return blockStarts[block];
  }

  public static int blockEnd(int block) {
    loadBlocks();
    return blockEnds[block];
  }

  public static int scriptCount() {
    loadScripts();
    return scriptNames.length / 2;
  }

  /** The script of a valid code point, -1 for unknown. */
  public static int script(int codePoint) {
    loadScripts();
    return scriptNumbers[floor(scriptStarts, codePoint)];
  }

  /** A script's long name in upper case (its Java constant's name). */
  public static String scriptName(int script) {
    loadScripts();
    return scriptNames[2 * script];
  }

  /** A script's four-letter alias in upper case. */
  public static String scriptAlias(int script) {
    loadScripts();
    return scriptNames[2 * script + 1];
  }
}
