package com.corvantis.vex.unicode;

/**
 * The unconditional case mappings of Unicode 6.2 that give more than one char ("ß" to "SS",
 * "İ" to "i̇"), decoded from the generated table on first use; and Final_Sigma, the one
 * condition that holds in every language.
 */
public final class SpecialCasing {
  private SpecialCasing() {}

  /** The decoded table, made when the class initialises, on the first question. */
  private static final class Table {
    static final int[] CODE_POINTS;
    static final String[] LOWER;
    static final String[] UPPER;

    static {
      char[] t = UnicodeProperties.SPECIAL_CASING;
      int[] cps = new int[t.length];
      String[] lo = new String[t.length];
      String[] up = new String[t.length];
      int n = 0;
      for (int at = 0; at < t.length;) {
        int cp = (t[at] << 16) | t[at + 1];
        at += 2;
        int len = t[at++];
        lo[n] = new String(t, at, len);
        at += len;
        len = t[at++];
        up[n] = new String(t, at, len);
        at += len;
        cps[n++] = cp;
      }
      LOWER = java.util.Arrays.copyOf(lo, n);
      UPPER = java.util.Arrays.copyOf(up, n);
      CODE_POINTS = java.util.Arrays.copyOf(cps, n);
    }
  }

  /** The upper-case form of a code point when it is more than one char's mapping, else null. */
  public static String toUpperCase(int codePoint) {
    int i = java.util.Arrays.binarySearch(Table.CODE_POINTS, codePoint);
    String[] upper = Table.UPPER;
    return i < 0 || upper[i].length() == 1 && upper[i].charAt(0) == codePoint ? null : upper[i];
  }

  /** The lower-case form of a code point when it is more than one char's mapping, else null. */
  public static String toLowerCase(int codePoint) {
    int i = java.util.Arrays.binarySearch(Table.CODE_POINTS, codePoint);
    String[] lower = Table.LOWER;
    return i < 0 || lower[i].length() == 1 && lower[i].charAt(0) == codePoint ? null : lower[i];
  }

  /** Cased: upper-case, lower-case or title-case (Other_Lowercase and Other_Uppercase too). */
  private static boolean isCased(int cp) {
    int props = CharProperties.properties(cp);
    int type = props & CharProperties.TYPE_MASK;
    return type == 1 || type == 2 || type == 3
        || (props & (CharProperties.OTHER_LOWERCASE | CharProperties.OTHER_UPPERCASE)) != 0;
  }

  /** Case-ignorable: marks, format characters, modifiers and the word-inner punctuation. */
  private static boolean isCaseIgnorable(int cp) {
    switch (cp) {
      case '\'':
      case '.':
      case ':':
      case 0xb7:
      case 0x387:
      case 0x5f4:
      case 0x2018:
      case 0x2019:
      case 0x2024:
      case 0x2027:
      case 0xfe13:
      case 0xfe52:
      case 0xfe55:
      case 0xff07:
      case 0xff0e:
      case 0xff1a:
        return true;
      default:
        int type = CharProperties.type(cp);
        return type == 6 || type == 7 || type == 16 || type == 4 || type == 27;
    }
  }

  /**
   * Whether the capital sigma at index of chars[0, count) ends a word: a cased letter comes
   * before it and none after it, case-ignorable characters between them not counting.
   */
  public static boolean isFinalSigma(char[] chars, int offset, int count, int index) {
    int i = index;
    boolean before = false;
    while (i > 0) {
      int cp = Character.codePointBefore(chars, offset + i, offset);
      i -= Character.charCount(cp);
      if (!isCaseIgnorable(cp)) {
        before = isCased(cp);
        break;
      }
    }
    if (!before) {
      return false;
    }
    i = index + 1;
    while (i < count) {
      int cp = Character.codePointAt(chars, offset + i, offset + count);
      i += Character.charCount(cp);
      if (!isCaseIgnorable(cp)) {
        return !isCased(cp);
      }
    }
    return true;
  }
}
