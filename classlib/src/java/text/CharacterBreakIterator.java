package java.text;

import java.util.Arrays;

/**
 * The character instance: user characters as java's rules for them cut text. At each point the
 * longest of these is one character: CR LF; a conjoining jamo sequence (leading, vowel, trailing
 * jamo in that order); a Devanagari consonant cluster (consonants joined by virama, with nukta
 * and zero-width joiner, then a vowel sign and a sign of the candrabindu-to-visarga row); any
 * other base (a surrogate pair as one, or a lone surrogate) with its non-spacing and enclosing
 * marks. A control, format character, separator or mark that stands first is a character
 * alone. Found by comparing java's cuts of seeded texts; other Indic scripts' clusters are cut
 * at each consonant here, as java's rules for them are not followed.
 */
final class CharacterBreakIterator extends BoundaryIterator {
  @Override
  int[] boundaries(char[] chars) {
    int[] found = new int[chars.length + 1];
    int n = 0;
    found[n++] = 0;
    for (int i = 0; i < chars.length;) {
      i += length(chars, i);
      found[n++] = i;
    }
    return Arrays.copyOf(found, n);
  }

  // ---- the rules ----

  private static int codePointAt(char[] c, int i) {
    return Character.codePointAt(c, i);
  }

  private static boolean isExtend(int cp) {
    int t = Character.getType(cp);
    return t == Character.NON_SPACING_MARK || t == Character.ENCLOSING_MARK;
  }

  private static boolean isBase(int cp) {
    switch (Character.getType(cp)) {
      case Character.CONTROL:
      case Character.FORMAT:
      case Character.LINE_SEPARATOR:
      case Character.PARAGRAPH_SEPARATOR:
      case Character.NON_SPACING_MARK:
      case Character.ENCLOSING_MARK:
        return false;
      default:
        return true;
    }
  }

  /** Extends position i over the marks that follow it. */
  private static int marks(char[] c, int i) {
    while (i < c.length) {
      int cp = codePointAt(c, i);
      if (!isExtend(cp)) {
        break;
      }
      i += Character.charCount(cp);
    }
    return i;
  }

  /** The length of the user character that starts at i. */
  static int length(char[] c, int i) {
    if (c[i] == '\r') {
      return i + 1 < c.length && c[i + 1] == '\n' ? 2 : 1;
    }
    int best = 1;
    int cp = codePointAt(c, i);
    if (isBase(cp)) {
      best = marks(c, i + Character.charCount(cp)) - i;
    }
    best = Math.max(best, jamo(c, i) - i);
    best = Math.max(best, devanagari(c, i) - i);
    return best;
  }

  private static boolean isL(char ch) {
    return ch >= 0x1100 && ch <= 0x115F || ch >= 0xA960 && ch <= 0xA97C;
  }

  private static boolean isV(char ch) {
    return ch >= 0x1160 && ch <= 0x11A7 || ch >= 0xD7B0 && ch <= 0xD7C6;
  }

  private static boolean isT(char ch) {
    return ch >= 0x11A8 && ch <= 0x11FF || ch >= 0xD7CB && ch <= 0xD7FB;
  }

  /** The end of a conjoining jamo sequence at i (marks follow only a single jamo), or i. */
  private static int jamo(char[] c, int i) {
    int j = i;
    while (j < c.length && isL(c[j])) {
      j++;
    }
    while (j < c.length && isV(c[j])) {
      j++;
    }
    while (j < c.length && isT(c[j])) {
      j++;
    }
    return j;
  }

  private static boolean isDevanagariConsonant(char ch) {
    return ch >= 0x0915 && ch <= 0x0939 || ch >= 0x0958 && ch <= 0x095F
        || ch >= 0x0979 && ch <= 0x097F;
  }

  private static boolean isDevanagariVowelSign(char ch) {
    return ch >= 0x093A && ch <= 0x094C && ch != 0x093C && ch != 0x093D
        || ch >= 0x094E && ch <= 0x094F || ch >= 0x0955 && ch <= 0x0957
        || ch >= 0x0962 && ch <= 0x0963;
  }

  private static boolean isDevanagariModifier(char ch) {
    return ch >= 0x0900 && ch <= 0x0903;
  }

  /** Past a nukta after the consonant before j, unless that consonant carries one already. */
  private static int nukta(char[] c, int j) {
    boolean carries = c[j - 1] >= 0x0958 && c[j - 1] <= 0x095F;
    return j < c.length && c[j] == '\u093C' && !carries ? j + 1 : j;
  }

  /** The end of a Devanagari consonant cluster at i, or i. */
  private static int devanagari(char[] c, int i) {
    if (!isDevanagariConsonant(c[i])) {
      return i;
    }
    int j = nukta(c, i + 1);
    while (j < c.length && c[j] == '\u094D') {
      int k = j + 1;
      if (k < c.length && c[k] == '\u200D') {
        k++;
      }
      if (k >= c.length || !isDevanagariConsonant(c[k])) {
        break;
      }
      j = nukta(c, k + 1);
    }
    if (j < c.length && isDevanagariVowelSign(c[j])) {
      j++;
    }
    if (j < c.length && isDevanagariModifier(c[j])) {
      j++;
    }
    return j;
  }
}
