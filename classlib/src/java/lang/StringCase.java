package java.lang;

import com.corvantis.vex.unicode.SpecialCasing;

/**
 * String's case mapping beyond ASCII, in the root locale: the simple mappings of Character,
 * the unconditional mappings to several chars of SpecialCasing, and the final sigma. Loaded
 * on the first string that needs it.
 */
final class StringCase {
  private StringCase() {}

  /** chars[offset, offset + count) in lower case, or null when no char changes. */
  static String toLowerCase(char[] chars, int offset, int count) {
    StringBuilder sb = null;
    int end = offset + count;
    for (int i = 0; i < count;) {
      int cp = Character.codePointAt(chars, offset + i, end);
      int n = Character.charCount(cp);
      String several = null;
      int mapped;
      if (cp == 0x3a3) {
        mapped = SpecialCasing.isFinalSigma(chars, offset, count, i) ? 0x3c2 : 0x3c3;
      } else {
        several = cp == 0x130 ? SpecialCasing.toLowerCase(cp) : null;
        mapped = Character.toLowerCase(cp);
      }
      if (sb == null && (several != null || mapped != cp)) {
        sb = new StringBuilder(count + 8);
        sb.append(chars, offset, i);
      }
      if (sb != null) {
        if (several != null) {
          sb.append(several);
        } else {
          sb.appendCodePoint(mapped);
        }
      }
      i += n;
    }
    return sb == null ? null : sb.toString();
  }

  /** chars[offset, offset + count) in upper case, or null when no char changes. */
  static String toUpperCase(char[] chars, int offset, int count) {
    StringBuilder sb = null;
    int end = offset + count;
    for (int i = 0; i < count;) {
      int cp = Character.codePointAt(chars, offset + i, end);
      int n = Character.charCount(cp);
      String several = cp == 0xdf || cp >= 0x100 ? SpecialCasing.toUpperCase(cp) : null;
      int mapped = several == null ? Character.toUpperCase(cp) : cp;
      if (sb == null && (several != null || mapped != cp)) {
        sb = new StringBuilder(count + 8);
        sb.append(chars, offset, i);
      }
      if (sb != null) {
        if (several != null) {
          sb.append(several);
        } else {
          sb.appendCodePoint(mapped);
        }
      }
      i += n;
    }
    return sb == null ? null : sb.toString();
  }
}
