package java.lang;

import com.corvantis.vex.unicode.CharNames;
import com.corvantis.vex.unicode.CharProperties;
import com.corvantis.vex.unicode.CharRanges;

/**
 * The wrapper of a char value and the character properties, on Unicode 6.2 (Java SE 8's
 * version). Latin-1 answers from the small tables here; every other code point from the
 * generated tables of com.corvantis.vex.unicode, which load on the first such question.
 */
public final class Character implements java.io.Serializable, Comparable<Character> {
  public static final int MIN_RADIX = 2;
  public static final int MAX_RADIX = 36;
  public static final char MIN_VALUE = '\u0000';
  public static final char MAX_VALUE = '\uffff';

  @SuppressWarnings("unchecked")
  public static final Class<Character> TYPE = (Class<Character>) Class.getPrimitiveClass("char");

  public static final byte UNASSIGNED = 0;
  public static final byte UPPERCASE_LETTER = 1;
  public static final byte LOWERCASE_LETTER = 2;
  public static final byte TITLECASE_LETTER = 3;
  public static final byte MODIFIER_LETTER = 4;
  public static final byte OTHER_LETTER = 5;
  public static final byte NON_SPACING_MARK = 6;
  public static final byte ENCLOSING_MARK = 7;
  public static final byte COMBINING_SPACING_MARK = 8;
  public static final byte DECIMAL_DIGIT_NUMBER = 9;
  public static final byte LETTER_NUMBER = 10;
  public static final byte OTHER_NUMBER = 11;
  public static final byte SPACE_SEPARATOR = 12;
  public static final byte LINE_SEPARATOR = 13;
  public static final byte PARAGRAPH_SEPARATOR = 14;
  public static final byte CONTROL = 15;
  public static final byte FORMAT = 16;
  public static final byte PRIVATE_USE = 18;
  public static final byte SURROGATE = 19;
  public static final byte DASH_PUNCTUATION = 20;
  public static final byte START_PUNCTUATION = 21;
  public static final byte END_PUNCTUATION = 22;
  public static final byte CONNECTOR_PUNCTUATION = 23;
  public static final byte OTHER_PUNCTUATION = 24;
  public static final byte MATH_SYMBOL = 25;
  public static final byte CURRENCY_SYMBOL = 26;
  public static final byte MODIFIER_SYMBOL = 27;
  public static final byte OTHER_SYMBOL = 28;
  public static final byte INITIAL_QUOTE_PUNCTUATION = 29;
  public static final byte FINAL_QUOTE_PUNCTUATION = 30;

  public static final char MIN_HIGH_SURROGATE = '\ud800';
  public static final char MAX_HIGH_SURROGATE = '\udbff';
  public static final char MIN_LOW_SURROGATE = '\udc00';
  public static final char MAX_LOW_SURROGATE = '\udfff';
  public static final char MIN_SURROGATE = MIN_HIGH_SURROGATE;
  public static final char MAX_SURROGATE = MAX_LOW_SURROGATE;
  public static final int MIN_SUPPLEMENTARY_CODE_POINT = 0x010000;
  public static final int MIN_CODE_POINT = 0x000000;
  public static final int MAX_CODE_POINT = 0x10ffff;
  public static final int SIZE = 16;
  public static final int BYTES = SIZE / Byte.SIZE;

  /**
   * General categories of U+0000 to U+00FF as runs: a category letter (the category's number
   * plus 'A') followed by the run's length as a letter (length plus 'A').
   */
  private static final String LATIN1_RUNS =
      "PaMBYD[BYDVBWBYBZBYBUBYCJKYCZDYCB[VBYBWB\\BXB\\BC[VBZBWBZBPbMBYB[E]BYB\\B"
          + "]BFB^BZBQB]B\\B]BZBLC\\BCBYC\\BLBFB_BLDYBBXZBBHCYZBCI";

  private static final byte[] LATIN1_TYPES = new byte[256];

  static {
    int at = 0;
    for (int i = 0; i < LATIN1_RUNS.length(); i += 2) {
      byte type = (byte) (LATIN1_RUNS.charAt(i) - 'A');
      int run = LATIN1_RUNS.charAt(i + 1) - 'A';
      for (int j = 0; j < run; j++) {
        LATIN1_TYPES[at++] = type;
      }
    }
  }

  private final char value;

  public Character(char value) {
    this.value = value;
  }

  private static final Character[] CACHE = new Character[128];

  static {
    for (int i = 0; i < CACHE.length; i++) {
      CACHE[i] = new Character((char) i);
    }
  }

  public static Character valueOf(char c) {
    return c < CACHE.length ? CACHE[c] : new Character(c);
  }

  public char charValue() {
    return value;
  }

  @Override
  public int hashCode() {
    return value;
  }

  public static int hashCode(char value) {
    return value;
  }

  @Override
  public boolean equals(Object obj) {
    return obj instanceof Character && value == ((Character) obj).value;
  }

  @Override
  public String toString() {
    return String.valueOf(value);
  }

  public static String toString(char c) {
    return String.valueOf(c);
  }

  @Override
  public int compareTo(Character another) {
    return compare(value, another.value);
  }

  public static int compare(char x, char y) {
    return x - y;
  }

  public static char reverseBytes(char ch) {
    return (char) (((ch & 0xff00) >> 8) | (ch << 8));
  }

  // ---- Code points and surrogates ----------------------------------------

  public static boolean isValidCodePoint(int codePoint) {
    return codePoint >= MIN_CODE_POINT && codePoint <= MAX_CODE_POINT;
  }

  public static boolean isBmpCodePoint(int codePoint) {
    return (codePoint >>> 16) == 0;
  }

  public static boolean isSupplementaryCodePoint(int codePoint) {
    return codePoint >= MIN_SUPPLEMENTARY_CODE_POINT && codePoint <= MAX_CODE_POINT;
  }

  public static boolean isHighSurrogate(char ch) {
    return ch >= MIN_HIGH_SURROGATE && ch <= MAX_HIGH_SURROGATE;
  }

  public static boolean isLowSurrogate(char ch) {
    return ch >= MIN_LOW_SURROGATE && ch <= MAX_LOW_SURROGATE;
  }

  public static boolean isSurrogate(char ch) {
    return ch >= MIN_SURROGATE && ch <= MAX_SURROGATE;
  }

  public static boolean isSurrogatePair(char high, char low) {
    return isHighSurrogate(high) && isLowSurrogate(low);
  }

  public static int charCount(int codePoint) {
    return codePoint >= MIN_SUPPLEMENTARY_CODE_POINT ? 2 : 1;
  }

  public static int toCodePoint(char high, char low) {
    return ((high - MIN_HIGH_SURROGATE) << 10) + (low - MIN_LOW_SURROGATE)
        + MIN_SUPPLEMENTARY_CODE_POINT;
  }

  public static char highSurrogate(int codePoint) {
    return (char) ((codePoint >>> 10) + (MIN_HIGH_SURROGATE - (MIN_SUPPLEMENTARY_CODE_POINT >>> 10)));
  }

  public static char lowSurrogate(int codePoint) {
    return (char) ((codePoint & 0x3ff) + MIN_LOW_SURROGATE);
  }

  public static int codePointAt(CharSequence seq, int index) {
    char hi = seq.charAt(index);
    if (isHighSurrogate(hi) && ++index < seq.length()) {
      char lo = seq.charAt(index);
      if (isLowSurrogate(lo)) {
        return toCodePoint(hi, lo);
      }
    }
    return hi;
  }

  public static int codePointAt(char[] a, int index) {
    return codePointAt(a, index, a.length);
  }

  public static int codePointAt(char[] a, int index, int limit) {
    if (index >= limit || limit < 0 || limit > a.length) {
      throw new IndexOutOfBoundsException();
    }
    char hi = a[index];
    if (isHighSurrogate(hi) && ++index < limit) {
      char lo = a[index];
      if (isLowSurrogate(lo)) {
        return toCodePoint(hi, lo);
      }
    }
    return hi;
  }

  public static int codePointBefore(CharSequence seq, int index) {
    char lo = seq.charAt(--index);
    if (isLowSurrogate(lo) && index > 0) {
      char hi = seq.charAt(index - 1);
      if (isHighSurrogate(hi)) {
        return toCodePoint(hi, lo);
      }
    }
    return lo;
  }

  public static int codePointBefore(char[] a, int index) {
    return codePointBefore(a, index, 0);
  }

  public static int codePointBefore(char[] a, int index, int start) {
    if (index <= start || start < 0 || start >= a.length) {
      throw new IndexOutOfBoundsException();
    }
    char lo = a[--index];
    if (isLowSurrogate(lo) && index > start) {
      char hi = a[index - 1];
      if (isHighSurrogate(hi)) {
        return toCodePoint(hi, lo);
      }
    }
    return lo;
  }

  public static int toChars(int codePoint, char[] dst, int dstIndex) {
    if (isBmpCodePoint(codePoint)) {
      dst[dstIndex] = (char) codePoint;
      return 1;
    }
    if (!isValidCodePoint(codePoint)) {
      throw invalidCodePoint(codePoint);
    }
    dst[dstIndex + 1] = lowSurrogate(codePoint);
    dst[dstIndex] = highSurrogate(codePoint);
    return 2;
  }

  public static char[] toChars(int codePoint) {
    if (isBmpCodePoint(codePoint)) {
      return new char[] {(char) codePoint};
    }
    if (!isValidCodePoint(codePoint)) {
      throw invalidCodePoint(codePoint);
    }
    return new char[] {highSurrogate(codePoint), lowSurrogate(codePoint)};
  }

  static IllegalArgumentException invalidCodePoint(int codePoint) {
    return new IllegalArgumentException(
        "Not a valid Unicode code point: 0x" + Integer.toHexString(codePoint).toUpperCase());
  }

  public static int codePointCount(CharSequence seq, int beginIndex, int endIndex) {
    if (beginIndex < 0 || endIndex > seq.length() || beginIndex > endIndex) {
      throw new IndexOutOfBoundsException();
    }
    int n = endIndex - beginIndex;
    for (int i = beginIndex; i < endIndex - 1; i++) {
      if (isHighSurrogate(seq.charAt(i)) && isLowSurrogate(seq.charAt(i + 1))) {
        n--;
        i++;
      }
    }
    return n;
  }

  public static int codePointCount(char[] a, int offset, int count) {
    if (count > a.length - offset || offset < 0 || count < 0) {
      throw new IndexOutOfBoundsException();
    }
    int end = offset + count;
    int n = count;
    for (int i = offset; i < end - 1; i++) {
      if (isHighSurrogate(a[i]) && isLowSurrogate(a[i + 1])) {
        n--;
        i++;
      }
    }
    return n;
  }

  public static int offsetByCodePoints(CharSequence seq, int index, int codePointOffset) {
    int length = seq.length();
    if (index < 0 || index > length) {
      throw new IndexOutOfBoundsException();
    }
    int x = index;
    if (codePointOffset >= 0) {
      for (int i = 0; i < codePointOffset; i++) {
        if (x >= length) {
          throw new IndexOutOfBoundsException();
        }
        if (isHighSurrogate(seq.charAt(x++)) && x < length && isLowSurrogate(seq.charAt(x))) {
          x++;
        }
      }
    } else {
      for (int i = codePointOffset; i < 0; i++) {
        if (x <= 0) {
          throw new IndexOutOfBoundsException();
        }
        if (isLowSurrogate(seq.charAt(--x)) && x > 0 && isHighSurrogate(seq.charAt(x - 1))) {
          x--;
        }
      }
    }
    return x;
  }

  public static int offsetByCodePoints(char[] a, int start, int count, int index,
      int codePointOffset) {
    if (count > a.length - start || start < 0 || count < 0 || index < start
        || index > start + count) {
      throw new IndexOutOfBoundsException();
    }
    int end = start + count;
    int x = index;
    if (codePointOffset >= 0) {
      for (int i = 0; i < codePointOffset; i++) {
        if (x >= end) {
          throw new IndexOutOfBoundsException();
        }
        if (isHighSurrogate(a[x++]) && x < end && isLowSurrogate(a[x])) {
          x++;
        }
      }
    } else {
      for (int i = codePointOffset; i < 0; i++) {
        if (x <= start) {
          throw new IndexOutOfBoundsException();
        }
        if (isLowSurrogate(a[--x]) && x > start && isHighSurrogate(a[x - 1])) {
          x--;
        }
      }
    }
    return x;
  }

  // ---- Classification ----------------------------------------------------

  public static final byte DIRECTIONALITY_UNDEFINED = -1;
  public static final byte DIRECTIONALITY_LEFT_TO_RIGHT = 0;
  public static final byte DIRECTIONALITY_RIGHT_TO_LEFT = 1;
  public static final byte DIRECTIONALITY_RIGHT_TO_LEFT_ARABIC = 2;
  public static final byte DIRECTIONALITY_EUROPEAN_NUMBER = 3;
  public static final byte DIRECTIONALITY_EUROPEAN_NUMBER_SEPARATOR = 4;
  public static final byte DIRECTIONALITY_EUROPEAN_NUMBER_TERMINATOR = 5;
  public static final byte DIRECTIONALITY_ARABIC_NUMBER = 6;
  public static final byte DIRECTIONALITY_COMMON_NUMBER_SEPARATOR = 7;
  public static final byte DIRECTIONALITY_NONSPACING_MARK = 8;
  public static final byte DIRECTIONALITY_BOUNDARY_NEUTRAL = 9;
  public static final byte DIRECTIONALITY_PARAGRAPH_SEPARATOR = 10;
  public static final byte DIRECTIONALITY_SEGMENT_SEPARATOR = 11;
  public static final byte DIRECTIONALITY_WHITESPACE = 12;
  public static final byte DIRECTIONALITY_OTHER_NEUTRALS = 13;
  public static final byte DIRECTIONALITY_LEFT_TO_RIGHT_EMBEDDING = 14;
  public static final byte DIRECTIONALITY_LEFT_TO_RIGHT_OVERRIDE = 15;
  public static final byte DIRECTIONALITY_RIGHT_TO_LEFT_EMBEDDING = 16;
  public static final byte DIRECTIONALITY_RIGHT_TO_LEFT_OVERRIDE = 17;
  public static final byte DIRECTIONALITY_POP_DIRECTIONAL_FORMAT = 18;

  public static int getType(char ch) {
    return getType((int) ch);
  }

  /** Latin-1 from the runs above; the rest from the Unicode 6.2 tables, loaded on first use. */
  public static int getType(int codePoint) {
    if (codePoint >= 0 && codePoint < 256) {
      return LATIN1_TYPES[codePoint];
    }
    return CharProperties.type(codePoint);
  }

  public static boolean isDefined(char ch) {
    return isDefined((int) ch);
  }

  public static boolean isDefined(int codePoint) {
    return getType(codePoint) != UNASSIGNED;
  }

  public static boolean isLowerCase(char ch) {
    return isLowerCase((int) ch);
  }

  /** Lower-case letters and the characters of Other_Lowercase (the ordinal indicators...). */
  public static boolean isLowerCase(int codePoint) {
    if (codePoint >= 0 && codePoint < 256) {
      return LATIN1_TYPES[codePoint] == LOWERCASE_LETTER || codePoint == 0xaa || codePoint == 0xba;
    }
    int props = CharProperties.properties(codePoint);
    return (props & CharProperties.TYPE_MASK) == LOWERCASE_LETTER
        || (props & CharProperties.OTHER_LOWERCASE) != 0;
  }

  public static boolean isUpperCase(char ch) {
    return isUpperCase((int) ch);
  }

  /** Upper-case letters and the characters of Other_Uppercase (the circled capitals...). */
  public static boolean isUpperCase(int codePoint) {
    if (codePoint >= 0 && codePoint < 256) {
      return LATIN1_TYPES[codePoint] == UPPERCASE_LETTER;
    }
    int props = CharProperties.properties(codePoint);
    return (props & CharProperties.TYPE_MASK) == UPPERCASE_LETTER
        || (props & CharProperties.OTHER_UPPERCASE) != 0;
  }

  public static boolean isTitleCase(char ch) {
    return isTitleCase((int) ch);
  }

  public static boolean isTitleCase(int codePoint) {
    return getType(codePoint) == TITLECASE_LETTER;
  }

  public static boolean isDigit(char ch) {
    return isDigit((int) ch);
  }

  public static boolean isDigit(int codePoint) {
    return getType(codePoint) == DECIMAL_DIGIT_NUMBER;
  }

  public static boolean isLetter(char ch) {
    return isLetter((int) ch);
  }

  public static boolean isLetter(int codePoint) {
    int type = getType(codePoint);
    return type >= UPPERCASE_LETTER && type <= OTHER_LETTER;
  }

  public static boolean isLetterOrDigit(char ch) {
    return isLetterOrDigit((int) ch);
  }

  public static boolean isLetterOrDigit(int codePoint) {
    int type = getType(codePoint);
    return (type >= UPPERCASE_LETTER && type <= OTHER_LETTER) || type == DECIMAL_DIGIT_NUMBER;
  }

  /** The letters, the letter numbers and Other_Alphabetic (Unicode's Alphabetic). */
  public static boolean isAlphabetic(int codePoint) {
    if (codePoint >= 0 && codePoint < 256) {
      return isLetter(codePoint);
    }
    return (CharProperties.properties(codePoint) & CharProperties.ALPHABETIC) != 0;
  }

  public static boolean isIdeographic(int codePoint) {
    return codePoint >= 256
        && (CharProperties.properties(codePoint) & CharProperties.IDEOGRAPHIC) != 0;
  }

  public static boolean isJavaIdentifierStart(char ch) {
    return isJavaIdentifierStart((int) ch);
  }

  public static boolean isJavaIdentifierStart(int codePoint) {
    int type = getType(codePoint);
    return (type >= UPPERCASE_LETTER && type <= OTHER_LETTER) || type == LETTER_NUMBER
        || type == CURRENCY_SYMBOL || type == CONNECTOR_PUNCTUATION;
  }

  public static boolean isJavaIdentifierPart(char ch) {
    return isJavaIdentifierPart((int) ch);
  }

  public static boolean isJavaIdentifierPart(int codePoint) {
    int type = getType(codePoint);
    return isJavaIdentifierStart(codePoint) || type == DECIMAL_DIGIT_NUMBER
        || type == COMBINING_SPACING_MARK || type == NON_SPACING_MARK
        || isIdentifierIgnorable(codePoint);
  }

  @Deprecated
  public static boolean isJavaLetter(char ch) {
    return isJavaIdentifierStart(ch);
  }

  @Deprecated
  public static boolean isJavaLetterOrDigit(char ch) {
    return isJavaIdentifierPart(ch);
  }

  /** The five ASCII spaces: tab, line feed, form feed, carriage return and space. */
  @Deprecated
  public static boolean isSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r';
  }

  public static boolean isUnicodeIdentifierStart(char ch) {
    return isUnicodeIdentifierStart((int) ch);
  }

  public static boolean isUnicodeIdentifierStart(int codePoint) {
    int type = getType(codePoint);
    return (type >= UPPERCASE_LETTER && type <= OTHER_LETTER) || type == LETTER_NUMBER;
  }

  public static boolean isUnicodeIdentifierPart(char ch) {
    return isUnicodeIdentifierPart((int) ch);
  }

  public static boolean isUnicodeIdentifierPart(int codePoint) {
    int type = getType(codePoint);
    return isUnicodeIdentifierStart(codePoint) || type == CONNECTOR_PUNCTUATION
        || type == DECIMAL_DIGIT_NUMBER || type == COMBINING_SPACING_MARK
        || type == NON_SPACING_MARK || isIdentifierIgnorable(codePoint);
  }

  public static boolean isIdentifierIgnorable(char ch) {
    return isIdentifierIgnorable((int) ch);
  }

  public static boolean isIdentifierIgnorable(int codePoint) {
    return (codePoint >= 0 && codePoint <= 8) || (codePoint >= 0xe && codePoint <= 0x1b)
        || (codePoint >= 0x7f && codePoint <= 0x9f) || getType(codePoint) == FORMAT;
  }

  public static boolean isSpaceChar(char ch) {
    return isSpaceChar((int) ch);
  }

  public static boolean isSpaceChar(int codePoint) {
    int type = getType(codePoint);
    return type == SPACE_SEPARATOR || type == LINE_SEPARATOR || type == PARAGRAPH_SEPARATOR;
  }

  public static boolean isWhitespace(char ch) {
    return isWhitespace((int) ch);
  }

  /** Space separators other than no-break spaces, and the ASCII controls 9-13 and 28-31. */
  public static boolean isWhitespace(int codePoint) {
    if ((codePoint >= 0x9 && codePoint <= 0xd) || (codePoint >= 0x1c && codePoint <= 0x1f)) {
      return true;
    }
    return isSpaceChar(codePoint) && codePoint != 0xa0 && codePoint != 0x2007
        && codePoint != 0x202f;
  }

  public static boolean isISOControl(char ch) {
    return isISOControl((int) ch);
  }

  public static boolean isISOControl(int codePoint) {
    return codePoint <= 0x9f && (codePoint >= 0x7f || (codePoint >>> 5 == 0));
  }

  public static boolean isMirrored(char ch) {
    return isMirrored((int) ch);
  }

  public static boolean isMirrored(int codePoint) {
    switch (codePoint) {
      case '(':
      case ')':
      case '<':
      case '>':
      case '[':
      case ']':
      case '{':
      case '}':
      case 0xab:
      case 0xbb:
        return true;
      default:
        return codePoint >= 256
            && (CharProperties.properties(codePoint) & CharProperties.MIRRORED) != 0;
    }
  }

  public static byte getDirectionality(char ch) {
    return getDirectionality((int) ch);
  }

  public static byte getDirectionality(int codePoint) {
    return (byte) CharProperties.directionality(codePoint);
  }

  // ---- Case mapping ------------------------------------------------------

  public static char toLowerCase(char ch) {
    return (char) toLowerCase((int) ch);
  }

  public static int toLowerCase(int codePoint) {
    if (codePoint >= 0 && codePoint < 256) {
      if ((codePoint >= 'A' && codePoint <= 'Z')
          || (codePoint >= 0xc0 && codePoint <= 0xde && codePoint != 0xd7)) {
        return codePoint + 0x20;
      }
      return codePoint;
    }
    return CharProperties.toLowerCase(codePoint);
  }

  public static char toUpperCase(char ch) {
    return (char) toUpperCase((int) ch);
  }

  public static int toUpperCase(int codePoint) {
    if (codePoint >= 0 && codePoint < 256) {
      if ((codePoint >= 'a' && codePoint <= 'z')
          || (codePoint >= 0xe0 && codePoint <= 0xfe && codePoint != 0xf7)) {
        return codePoint - 0x20;
      }
      if (codePoint == 0xb5) {
        return 0x39c;
      }
      if (codePoint == 0xff) {
        return 0x178;
      }
      return codePoint;
    }
    return CharProperties.toUpperCase(codePoint);
  }

  public static char toTitleCase(char ch) {
    return (char) toTitleCase((int) ch);
  }

  public static int toTitleCase(int codePoint) {
    if (codePoint >= 0 && codePoint < 256) {
      return toUpperCase(codePoint);
    }
    return CharProperties.toTitleCase(codePoint);
  }

  // ---- Digits ------------------------------------------------------------

  public static int digit(char ch, int radix) {
    return digit((int) ch, radix);
  }

  /** Decimal digits by their value; the ASCII and full-width Latin letters as 10 to 35. */
  public static int digit(int codePoint, int radix) {
    if (radix < MIN_RADIX || radix > MAX_RADIX) {
      return -1;
    }
    int value = -1;
    if (codePoint >= '0' && codePoint <= '9') {
      value = codePoint - '0';
    } else if (codePoint >= 'a' && codePoint <= 'z') {
      value = codePoint - 'a' + 10;
    } else if (codePoint >= 'A' && codePoint <= 'Z') {
      value = codePoint - 'A' + 10;
    } else if (codePoint >= 0xff21 && codePoint <= 0xff3a) {
      value = codePoint - 0xff21 + 10;
    } else if (codePoint >= 0xff41 && codePoint <= 0xff5a) {
      value = codePoint - 0xff41 + 10;
    } else if (codePoint >= 256 && getType(codePoint) == DECIMAL_DIGIT_NUMBER) {
      value = CharProperties.numericValue(codePoint);
    }
    return value < radix ? value : -1;
  }

  public static int getNumericValue(char ch) {
    return getNumericValue((int) ch);
  }

  /** -1 without a numeric value, -2 for a value that is not a non-negative integer. */
  public static int getNumericValue(int codePoint) {
    if ((codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z')
        || (codePoint >= 0xff21 && codePoint <= 0xff3a)
        || (codePoint >= 0xff41 && codePoint <= 0xff5a)) {
      return digit(codePoint, MAX_RADIX);
    }
    return CharProperties.numericValue(codePoint);
  }

  public static char forDigit(int digit, int radix) {
    if (digit >= radix || digit < 0 || radix < MIN_RADIX || radix > MAX_RADIX) {
      return '\0';
    }
    return (char) (digit < 10 ? '0' + digit : 'a' - 10 + digit);
  }

  // ---- Names, blocks and scripts -----------------------------------------

  /**
   * The Unicode name of a code point; for an assigned code point without one, its block's
   * name and its number in hexadecimal; null for an unassigned one.
   */
  public static String getName(int codePoint) {
    if (!isValidCodePoint(codePoint)) {
      throw invalidCodePoint(codePoint);
    }
    String name = CharNames.name(codePoint);
    if (name != null) {
      return name;
    }
    if (getType(codePoint) == UNASSIGNED) {
      return null;
    }
    UnicodeBlock block = UnicodeBlock.of(codePoint);
    if (block == null) {
      return null;
    }
    return block.toString().replace('_', ' ') + " " + Integer.toHexString(codePoint).toUpperCase();
  }

  public static class Subset {
    private final String name;

    protected Subset(String name) {
      if (name == null) {
        throw new NullPointerException("name");
      }
      this.name = name;
    }

    @Override
    public final boolean equals(Object obj) {
      return this == obj;
    }

    @Override
    public final int hashCode() {
      return super.hashCode();
    }

    @Override
    public final String toString() {
      return name;
    }
  }

  /** The Unicode 6.2 blocks; the Unicode tables give their ranges and names. */
  public static final class UnicodeBlock extends Subset {
    private static final java.util.HashMap<String, UnicodeBlock> BY_NAME =
        new java.util.HashMap<String, UnicodeBlock>(512);

    private UnicodeBlock(String field) {
      super(field);
      BY_NAME.put(field, this);
    }

    public static final UnicodeBlock BASIC_LATIN = new UnicodeBlock("BASIC_LATIN");
    public static final UnicodeBlock LATIN_1_SUPPLEMENT = new UnicodeBlock("LATIN_1_SUPPLEMENT");
    public static final UnicodeBlock LATIN_EXTENDED_A = new UnicodeBlock("LATIN_EXTENDED_A");
    public static final UnicodeBlock LATIN_EXTENDED_B = new UnicodeBlock("LATIN_EXTENDED_B");
    public static final UnicodeBlock IPA_EXTENSIONS = new UnicodeBlock("IPA_EXTENSIONS");
    public static final UnicodeBlock SPACING_MODIFIER_LETTERS = new UnicodeBlock("SPACING_MODIFIER_LETTERS");
    public static final UnicodeBlock COMBINING_DIACRITICAL_MARKS = new UnicodeBlock("COMBINING_DIACRITICAL_MARKS");
    public static final UnicodeBlock GREEK = new UnicodeBlock("GREEK");
    public static final UnicodeBlock CYRILLIC = new UnicodeBlock("CYRILLIC");
    public static final UnicodeBlock CYRILLIC_SUPPLEMENTARY = new UnicodeBlock("CYRILLIC_SUPPLEMENTARY");
    public static final UnicodeBlock ARMENIAN = new UnicodeBlock("ARMENIAN");
    public static final UnicodeBlock HEBREW = new UnicodeBlock("HEBREW");
    public static final UnicodeBlock ARABIC = new UnicodeBlock("ARABIC");
    public static final UnicodeBlock SYRIAC = new UnicodeBlock("SYRIAC");
    public static final UnicodeBlock ARABIC_SUPPLEMENT = new UnicodeBlock("ARABIC_SUPPLEMENT");
    public static final UnicodeBlock THAANA = new UnicodeBlock("THAANA");
    public static final UnicodeBlock NKO = new UnicodeBlock("NKO");
    public static final UnicodeBlock SAMARITAN = new UnicodeBlock("SAMARITAN");
    public static final UnicodeBlock MANDAIC = new UnicodeBlock("MANDAIC");
    public static final UnicodeBlock ARABIC_EXTENDED_A = new UnicodeBlock("ARABIC_EXTENDED_A");
    public static final UnicodeBlock DEVANAGARI = new UnicodeBlock("DEVANAGARI");
    public static final UnicodeBlock BENGALI = new UnicodeBlock("BENGALI");
    public static final UnicodeBlock GURMUKHI = new UnicodeBlock("GURMUKHI");
    public static final UnicodeBlock GUJARATI = new UnicodeBlock("GUJARATI");
    public static final UnicodeBlock ORIYA = new UnicodeBlock("ORIYA");
    public static final UnicodeBlock TAMIL = new UnicodeBlock("TAMIL");
    public static final UnicodeBlock TELUGU = new UnicodeBlock("TELUGU");
    public static final UnicodeBlock KANNADA = new UnicodeBlock("KANNADA");
    public static final UnicodeBlock MALAYALAM = new UnicodeBlock("MALAYALAM");
    public static final UnicodeBlock SINHALA = new UnicodeBlock("SINHALA");
    public static final UnicodeBlock THAI = new UnicodeBlock("THAI");
    public static final UnicodeBlock LAO = new UnicodeBlock("LAO");
    public static final UnicodeBlock TIBETAN = new UnicodeBlock("TIBETAN");
    public static final UnicodeBlock MYANMAR = new UnicodeBlock("MYANMAR");
    public static final UnicodeBlock GEORGIAN = new UnicodeBlock("GEORGIAN");
    public static final UnicodeBlock HANGUL_JAMO = new UnicodeBlock("HANGUL_JAMO");
    public static final UnicodeBlock ETHIOPIC = new UnicodeBlock("ETHIOPIC");
    public static final UnicodeBlock ETHIOPIC_SUPPLEMENT = new UnicodeBlock("ETHIOPIC_SUPPLEMENT");
    public static final UnicodeBlock CHEROKEE = new UnicodeBlock("CHEROKEE");
    public static final UnicodeBlock UNIFIED_CANADIAN_ABORIGINAL_SYLLABICS = new UnicodeBlock("UNIFIED_CANADIAN_ABORIGINAL_SYLLABICS");
    public static final UnicodeBlock OGHAM = new UnicodeBlock("OGHAM");
    public static final UnicodeBlock RUNIC = new UnicodeBlock("RUNIC");
    public static final UnicodeBlock TAGALOG = new UnicodeBlock("TAGALOG");
    public static final UnicodeBlock HANUNOO = new UnicodeBlock("HANUNOO");
    public static final UnicodeBlock BUHID = new UnicodeBlock("BUHID");
    public static final UnicodeBlock TAGBANWA = new UnicodeBlock("TAGBANWA");
    public static final UnicodeBlock KHMER = new UnicodeBlock("KHMER");
    public static final UnicodeBlock MONGOLIAN = new UnicodeBlock("MONGOLIAN");
    public static final UnicodeBlock UNIFIED_CANADIAN_ABORIGINAL_SYLLABICS_EXTENDED = new UnicodeBlock("UNIFIED_CANADIAN_ABORIGINAL_SYLLABICS_EXTENDED");
    public static final UnicodeBlock LIMBU = new UnicodeBlock("LIMBU");
    public static final UnicodeBlock TAI_LE = new UnicodeBlock("TAI_LE");
    public static final UnicodeBlock NEW_TAI_LUE = new UnicodeBlock("NEW_TAI_LUE");
    public static final UnicodeBlock KHMER_SYMBOLS = new UnicodeBlock("KHMER_SYMBOLS");
    public static final UnicodeBlock BUGINESE = new UnicodeBlock("BUGINESE");
    public static final UnicodeBlock TAI_THAM = new UnicodeBlock("TAI_THAM");
    public static final UnicodeBlock BALINESE = new UnicodeBlock("BALINESE");
    public static final UnicodeBlock SUNDANESE = new UnicodeBlock("SUNDANESE");
    public static final UnicodeBlock BATAK = new UnicodeBlock("BATAK");
    public static final UnicodeBlock LEPCHA = new UnicodeBlock("LEPCHA");
    public static final UnicodeBlock OL_CHIKI = new UnicodeBlock("OL_CHIKI");
    public static final UnicodeBlock SUNDANESE_SUPPLEMENT = new UnicodeBlock("SUNDANESE_SUPPLEMENT");
    public static final UnicodeBlock VEDIC_EXTENSIONS = new UnicodeBlock("VEDIC_EXTENSIONS");
    public static final UnicodeBlock PHONETIC_EXTENSIONS = new UnicodeBlock("PHONETIC_EXTENSIONS");
    public static final UnicodeBlock PHONETIC_EXTENSIONS_SUPPLEMENT = new UnicodeBlock("PHONETIC_EXTENSIONS_SUPPLEMENT");
    public static final UnicodeBlock COMBINING_DIACRITICAL_MARKS_SUPPLEMENT = new UnicodeBlock("COMBINING_DIACRITICAL_MARKS_SUPPLEMENT");
    public static final UnicodeBlock LATIN_EXTENDED_ADDITIONAL = new UnicodeBlock("LATIN_EXTENDED_ADDITIONAL");
    public static final UnicodeBlock GREEK_EXTENDED = new UnicodeBlock("GREEK_EXTENDED");
    public static final UnicodeBlock GENERAL_PUNCTUATION = new UnicodeBlock("GENERAL_PUNCTUATION");
    public static final UnicodeBlock SUPERSCRIPTS_AND_SUBSCRIPTS = new UnicodeBlock("SUPERSCRIPTS_AND_SUBSCRIPTS");
    public static final UnicodeBlock CURRENCY_SYMBOLS = new UnicodeBlock("CURRENCY_SYMBOLS");
    public static final UnicodeBlock COMBINING_MARKS_FOR_SYMBOLS = new UnicodeBlock("COMBINING_MARKS_FOR_SYMBOLS");
    public static final UnicodeBlock LETTERLIKE_SYMBOLS = new UnicodeBlock("LETTERLIKE_SYMBOLS");
    public static final UnicodeBlock NUMBER_FORMS = new UnicodeBlock("NUMBER_FORMS");
    public static final UnicodeBlock ARROWS = new UnicodeBlock("ARROWS");
    public static final UnicodeBlock MATHEMATICAL_OPERATORS = new UnicodeBlock("MATHEMATICAL_OPERATORS");
    public static final UnicodeBlock MISCELLANEOUS_TECHNICAL = new UnicodeBlock("MISCELLANEOUS_TECHNICAL");
    public static final UnicodeBlock CONTROL_PICTURES = new UnicodeBlock("CONTROL_PICTURES");
    public static final UnicodeBlock OPTICAL_CHARACTER_RECOGNITION = new UnicodeBlock("OPTICAL_CHARACTER_RECOGNITION");
    public static final UnicodeBlock ENCLOSED_ALPHANUMERICS = new UnicodeBlock("ENCLOSED_ALPHANUMERICS");
    public static final UnicodeBlock BOX_DRAWING = new UnicodeBlock("BOX_DRAWING");
    public static final UnicodeBlock BLOCK_ELEMENTS = new UnicodeBlock("BLOCK_ELEMENTS");
    public static final UnicodeBlock GEOMETRIC_SHAPES = new UnicodeBlock("GEOMETRIC_SHAPES");
    public static final UnicodeBlock MISCELLANEOUS_SYMBOLS = new UnicodeBlock("MISCELLANEOUS_SYMBOLS");
    public static final UnicodeBlock DINGBATS = new UnicodeBlock("DINGBATS");
    public static final UnicodeBlock MISCELLANEOUS_MATHEMATICAL_SYMBOLS_A = new UnicodeBlock("MISCELLANEOUS_MATHEMATICAL_SYMBOLS_A");
    public static final UnicodeBlock SUPPLEMENTAL_ARROWS_A = new UnicodeBlock("SUPPLEMENTAL_ARROWS_A");
    public static final UnicodeBlock BRAILLE_PATTERNS = new UnicodeBlock("BRAILLE_PATTERNS");
    public static final UnicodeBlock SUPPLEMENTAL_ARROWS_B = new UnicodeBlock("SUPPLEMENTAL_ARROWS_B");
    public static final UnicodeBlock MISCELLANEOUS_MATHEMATICAL_SYMBOLS_B = new UnicodeBlock("MISCELLANEOUS_MATHEMATICAL_SYMBOLS_B");
    public static final UnicodeBlock SUPPLEMENTAL_MATHEMATICAL_OPERATORS = new UnicodeBlock("SUPPLEMENTAL_MATHEMATICAL_OPERATORS");
    public static final UnicodeBlock MISCELLANEOUS_SYMBOLS_AND_ARROWS = new UnicodeBlock("MISCELLANEOUS_SYMBOLS_AND_ARROWS");
    public static final UnicodeBlock GLAGOLITIC = new UnicodeBlock("GLAGOLITIC");
    public static final UnicodeBlock LATIN_EXTENDED_C = new UnicodeBlock("LATIN_EXTENDED_C");
    public static final UnicodeBlock COPTIC = new UnicodeBlock("COPTIC");
    public static final UnicodeBlock GEORGIAN_SUPPLEMENT = new UnicodeBlock("GEORGIAN_SUPPLEMENT");
    public static final UnicodeBlock TIFINAGH = new UnicodeBlock("TIFINAGH");
    public static final UnicodeBlock ETHIOPIC_EXTENDED = new UnicodeBlock("ETHIOPIC_EXTENDED");
    public static final UnicodeBlock CYRILLIC_EXTENDED_A = new UnicodeBlock("CYRILLIC_EXTENDED_A");
    public static final UnicodeBlock SUPPLEMENTAL_PUNCTUATION = new UnicodeBlock("SUPPLEMENTAL_PUNCTUATION");
    public static final UnicodeBlock CJK_RADICALS_SUPPLEMENT = new UnicodeBlock("CJK_RADICALS_SUPPLEMENT");
    public static final UnicodeBlock KANGXI_RADICALS = new UnicodeBlock("KANGXI_RADICALS");
    public static final UnicodeBlock IDEOGRAPHIC_DESCRIPTION_CHARACTERS = new UnicodeBlock("IDEOGRAPHIC_DESCRIPTION_CHARACTERS");
    public static final UnicodeBlock CJK_SYMBOLS_AND_PUNCTUATION = new UnicodeBlock("CJK_SYMBOLS_AND_PUNCTUATION");
    public static final UnicodeBlock HIRAGANA = new UnicodeBlock("HIRAGANA");
    public static final UnicodeBlock KATAKANA = new UnicodeBlock("KATAKANA");
    public static final UnicodeBlock BOPOMOFO = new UnicodeBlock("BOPOMOFO");
    public static final UnicodeBlock HANGUL_COMPATIBILITY_JAMO = new UnicodeBlock("HANGUL_COMPATIBILITY_JAMO");
    public static final UnicodeBlock KANBUN = new UnicodeBlock("KANBUN");
    public static final UnicodeBlock BOPOMOFO_EXTENDED = new UnicodeBlock("BOPOMOFO_EXTENDED");
    public static final UnicodeBlock CJK_STROKES = new UnicodeBlock("CJK_STROKES");
    public static final UnicodeBlock KATAKANA_PHONETIC_EXTENSIONS = new UnicodeBlock("KATAKANA_PHONETIC_EXTENSIONS");
    public static final UnicodeBlock ENCLOSED_CJK_LETTERS_AND_MONTHS = new UnicodeBlock("ENCLOSED_CJK_LETTERS_AND_MONTHS");
    public static final UnicodeBlock CJK_COMPATIBILITY = new UnicodeBlock("CJK_COMPATIBILITY");
    public static final UnicodeBlock CJK_UNIFIED_IDEOGRAPHS_EXTENSION_A = new UnicodeBlock("CJK_UNIFIED_IDEOGRAPHS_EXTENSION_A");
    public static final UnicodeBlock YIJING_HEXAGRAM_SYMBOLS = new UnicodeBlock("YIJING_HEXAGRAM_SYMBOLS");
    public static final UnicodeBlock CJK_UNIFIED_IDEOGRAPHS = new UnicodeBlock("CJK_UNIFIED_IDEOGRAPHS");
    public static final UnicodeBlock YI_SYLLABLES = new UnicodeBlock("YI_SYLLABLES");
    public static final UnicodeBlock YI_RADICALS = new UnicodeBlock("YI_RADICALS");
    public static final UnicodeBlock LISU = new UnicodeBlock("LISU");
    public static final UnicodeBlock VAI = new UnicodeBlock("VAI");
    public static final UnicodeBlock CYRILLIC_EXTENDED_B = new UnicodeBlock("CYRILLIC_EXTENDED_B");
    public static final UnicodeBlock BAMUM = new UnicodeBlock("BAMUM");
    public static final UnicodeBlock MODIFIER_TONE_LETTERS = new UnicodeBlock("MODIFIER_TONE_LETTERS");
    public static final UnicodeBlock LATIN_EXTENDED_D = new UnicodeBlock("LATIN_EXTENDED_D");
    public static final UnicodeBlock SYLOTI_NAGRI = new UnicodeBlock("SYLOTI_NAGRI");
    public static final UnicodeBlock COMMON_INDIC_NUMBER_FORMS = new UnicodeBlock("COMMON_INDIC_NUMBER_FORMS");
    public static final UnicodeBlock PHAGS_PA = new UnicodeBlock("PHAGS_PA");
    public static final UnicodeBlock SAURASHTRA = new UnicodeBlock("SAURASHTRA");
    public static final UnicodeBlock DEVANAGARI_EXTENDED = new UnicodeBlock("DEVANAGARI_EXTENDED");
    public static final UnicodeBlock KAYAH_LI = new UnicodeBlock("KAYAH_LI");
    public static final UnicodeBlock REJANG = new UnicodeBlock("REJANG");
    public static final UnicodeBlock HANGUL_JAMO_EXTENDED_A = new UnicodeBlock("HANGUL_JAMO_EXTENDED_A");
    public static final UnicodeBlock JAVANESE = new UnicodeBlock("JAVANESE");
    public static final UnicodeBlock CHAM = new UnicodeBlock("CHAM");
    public static final UnicodeBlock MYANMAR_EXTENDED_A = new UnicodeBlock("MYANMAR_EXTENDED_A");
    public static final UnicodeBlock TAI_VIET = new UnicodeBlock("TAI_VIET");
    public static final UnicodeBlock MEETEI_MAYEK_EXTENSIONS = new UnicodeBlock("MEETEI_MAYEK_EXTENSIONS");
    public static final UnicodeBlock ETHIOPIC_EXTENDED_A = new UnicodeBlock("ETHIOPIC_EXTENDED_A");
    public static final UnicodeBlock MEETEI_MAYEK = new UnicodeBlock("MEETEI_MAYEK");
    public static final UnicodeBlock HANGUL_SYLLABLES = new UnicodeBlock("HANGUL_SYLLABLES");
    public static final UnicodeBlock HANGUL_JAMO_EXTENDED_B = new UnicodeBlock("HANGUL_JAMO_EXTENDED_B");
    public static final UnicodeBlock HIGH_SURROGATES = new UnicodeBlock("HIGH_SURROGATES");
    public static final UnicodeBlock HIGH_PRIVATE_USE_SURROGATES = new UnicodeBlock("HIGH_PRIVATE_USE_SURROGATES");
    public static final UnicodeBlock LOW_SURROGATES = new UnicodeBlock("LOW_SURROGATES");
    public static final UnicodeBlock PRIVATE_USE_AREA = new UnicodeBlock("PRIVATE_USE_AREA");
    public static final UnicodeBlock CJK_COMPATIBILITY_IDEOGRAPHS = new UnicodeBlock("CJK_COMPATIBILITY_IDEOGRAPHS");
    public static final UnicodeBlock ALPHABETIC_PRESENTATION_FORMS = new UnicodeBlock("ALPHABETIC_PRESENTATION_FORMS");
    public static final UnicodeBlock ARABIC_PRESENTATION_FORMS_A = new UnicodeBlock("ARABIC_PRESENTATION_FORMS_A");
    public static final UnicodeBlock VARIATION_SELECTORS = new UnicodeBlock("VARIATION_SELECTORS");
    public static final UnicodeBlock VERTICAL_FORMS = new UnicodeBlock("VERTICAL_FORMS");
    public static final UnicodeBlock COMBINING_HALF_MARKS = new UnicodeBlock("COMBINING_HALF_MARKS");
    public static final UnicodeBlock CJK_COMPATIBILITY_FORMS = new UnicodeBlock("CJK_COMPATIBILITY_FORMS");
    public static final UnicodeBlock SMALL_FORM_VARIANTS = new UnicodeBlock("SMALL_FORM_VARIANTS");
    public static final UnicodeBlock ARABIC_PRESENTATION_FORMS_B = new UnicodeBlock("ARABIC_PRESENTATION_FORMS_B");
    public static final UnicodeBlock HALFWIDTH_AND_FULLWIDTH_FORMS = new UnicodeBlock("HALFWIDTH_AND_FULLWIDTH_FORMS");
    public static final UnicodeBlock SPECIALS = new UnicodeBlock("SPECIALS");
    public static final UnicodeBlock LINEAR_B_SYLLABARY = new UnicodeBlock("LINEAR_B_SYLLABARY");
    public static final UnicodeBlock LINEAR_B_IDEOGRAMS = new UnicodeBlock("LINEAR_B_IDEOGRAMS");
    public static final UnicodeBlock AEGEAN_NUMBERS = new UnicodeBlock("AEGEAN_NUMBERS");
    public static final UnicodeBlock ANCIENT_GREEK_NUMBERS = new UnicodeBlock("ANCIENT_GREEK_NUMBERS");
    public static final UnicodeBlock ANCIENT_SYMBOLS = new UnicodeBlock("ANCIENT_SYMBOLS");
    public static final UnicodeBlock PHAISTOS_DISC = new UnicodeBlock("PHAISTOS_DISC");
    public static final UnicodeBlock LYCIAN = new UnicodeBlock("LYCIAN");
    public static final UnicodeBlock CARIAN = new UnicodeBlock("CARIAN");
    public static final UnicodeBlock OLD_ITALIC = new UnicodeBlock("OLD_ITALIC");
    public static final UnicodeBlock GOTHIC = new UnicodeBlock("GOTHIC");
    public static final UnicodeBlock UGARITIC = new UnicodeBlock("UGARITIC");
    public static final UnicodeBlock OLD_PERSIAN = new UnicodeBlock("OLD_PERSIAN");
    public static final UnicodeBlock DESERET = new UnicodeBlock("DESERET");
    public static final UnicodeBlock SHAVIAN = new UnicodeBlock("SHAVIAN");
    public static final UnicodeBlock OSMANYA = new UnicodeBlock("OSMANYA");
    public static final UnicodeBlock CYPRIOT_SYLLABARY = new UnicodeBlock("CYPRIOT_SYLLABARY");
    public static final UnicodeBlock IMPERIAL_ARAMAIC = new UnicodeBlock("IMPERIAL_ARAMAIC");
    public static final UnicodeBlock PHOENICIAN = new UnicodeBlock("PHOENICIAN");
    public static final UnicodeBlock LYDIAN = new UnicodeBlock("LYDIAN");
    public static final UnicodeBlock MEROITIC_HIEROGLYPHS = new UnicodeBlock("MEROITIC_HIEROGLYPHS");
    public static final UnicodeBlock MEROITIC_CURSIVE = new UnicodeBlock("MEROITIC_CURSIVE");
    public static final UnicodeBlock KHAROSHTHI = new UnicodeBlock("KHAROSHTHI");
    public static final UnicodeBlock OLD_SOUTH_ARABIAN = new UnicodeBlock("OLD_SOUTH_ARABIAN");
    public static final UnicodeBlock AVESTAN = new UnicodeBlock("AVESTAN");
    public static final UnicodeBlock INSCRIPTIONAL_PARTHIAN = new UnicodeBlock("INSCRIPTIONAL_PARTHIAN");
    public static final UnicodeBlock INSCRIPTIONAL_PAHLAVI = new UnicodeBlock("INSCRIPTIONAL_PAHLAVI");
    public static final UnicodeBlock OLD_TURKIC = new UnicodeBlock("OLD_TURKIC");
    public static final UnicodeBlock RUMI_NUMERAL_SYMBOLS = new UnicodeBlock("RUMI_NUMERAL_SYMBOLS");
    public static final UnicodeBlock BRAHMI = new UnicodeBlock("BRAHMI");
    public static final UnicodeBlock KAITHI = new UnicodeBlock("KAITHI");
    public static final UnicodeBlock SORA_SOMPENG = new UnicodeBlock("SORA_SOMPENG");
    public static final UnicodeBlock CHAKMA = new UnicodeBlock("CHAKMA");
    public static final UnicodeBlock SHARADA = new UnicodeBlock("SHARADA");
    public static final UnicodeBlock TAKRI = new UnicodeBlock("TAKRI");
    public static final UnicodeBlock CUNEIFORM = new UnicodeBlock("CUNEIFORM");
    public static final UnicodeBlock CUNEIFORM_NUMBERS_AND_PUNCTUATION = new UnicodeBlock("CUNEIFORM_NUMBERS_AND_PUNCTUATION");
    public static final UnicodeBlock EGYPTIAN_HIEROGLYPHS = new UnicodeBlock("EGYPTIAN_HIEROGLYPHS");
    public static final UnicodeBlock BAMUM_SUPPLEMENT = new UnicodeBlock("BAMUM_SUPPLEMENT");
    public static final UnicodeBlock MIAO = new UnicodeBlock("MIAO");
    public static final UnicodeBlock KANA_SUPPLEMENT = new UnicodeBlock("KANA_SUPPLEMENT");
    public static final UnicodeBlock BYZANTINE_MUSICAL_SYMBOLS = new UnicodeBlock("BYZANTINE_MUSICAL_SYMBOLS");
    public static final UnicodeBlock MUSICAL_SYMBOLS = new UnicodeBlock("MUSICAL_SYMBOLS");
    public static final UnicodeBlock ANCIENT_GREEK_MUSICAL_NOTATION = new UnicodeBlock("ANCIENT_GREEK_MUSICAL_NOTATION");
    public static final UnicodeBlock TAI_XUAN_JING_SYMBOLS = new UnicodeBlock("TAI_XUAN_JING_SYMBOLS");
    public static final UnicodeBlock COUNTING_ROD_NUMERALS = new UnicodeBlock("COUNTING_ROD_NUMERALS");
    public static final UnicodeBlock MATHEMATICAL_ALPHANUMERIC_SYMBOLS = new UnicodeBlock("MATHEMATICAL_ALPHANUMERIC_SYMBOLS");
    public static final UnicodeBlock ARABIC_MATHEMATICAL_ALPHABETIC_SYMBOLS = new UnicodeBlock("ARABIC_MATHEMATICAL_ALPHABETIC_SYMBOLS");
    public static final UnicodeBlock MAHJONG_TILES = new UnicodeBlock("MAHJONG_TILES");
    public static final UnicodeBlock DOMINO_TILES = new UnicodeBlock("DOMINO_TILES");
    public static final UnicodeBlock PLAYING_CARDS = new UnicodeBlock("PLAYING_CARDS");
    public static final UnicodeBlock ENCLOSED_ALPHANUMERIC_SUPPLEMENT = new UnicodeBlock("ENCLOSED_ALPHANUMERIC_SUPPLEMENT");
    public static final UnicodeBlock ENCLOSED_IDEOGRAPHIC_SUPPLEMENT = new UnicodeBlock("ENCLOSED_IDEOGRAPHIC_SUPPLEMENT");
    public static final UnicodeBlock MISCELLANEOUS_SYMBOLS_AND_PICTOGRAPHS = new UnicodeBlock("MISCELLANEOUS_SYMBOLS_AND_PICTOGRAPHS");
    public static final UnicodeBlock EMOTICONS = new UnicodeBlock("EMOTICONS");
    public static final UnicodeBlock TRANSPORT_AND_MAP_SYMBOLS = new UnicodeBlock("TRANSPORT_AND_MAP_SYMBOLS");
    public static final UnicodeBlock ALCHEMICAL_SYMBOLS = new UnicodeBlock("ALCHEMICAL_SYMBOLS");
    public static final UnicodeBlock CJK_UNIFIED_IDEOGRAPHS_EXTENSION_B = new UnicodeBlock("CJK_UNIFIED_IDEOGRAPHS_EXTENSION_B");
    public static final UnicodeBlock CJK_UNIFIED_IDEOGRAPHS_EXTENSION_C = new UnicodeBlock("CJK_UNIFIED_IDEOGRAPHS_EXTENSION_C");
    public static final UnicodeBlock CJK_UNIFIED_IDEOGRAPHS_EXTENSION_D = new UnicodeBlock("CJK_UNIFIED_IDEOGRAPHS_EXTENSION_D");
    public static final UnicodeBlock CJK_COMPATIBILITY_IDEOGRAPHS_SUPPLEMENT = new UnicodeBlock("CJK_COMPATIBILITY_IDEOGRAPHS_SUPPLEMENT");
    public static final UnicodeBlock TAGS = new UnicodeBlock("TAGS");
    public static final UnicodeBlock VARIATION_SELECTORS_SUPPLEMENT = new UnicodeBlock("VARIATION_SELECTORS_SUPPLEMENT");
    public static final UnicodeBlock SUPPLEMENTARY_PRIVATE_USE_AREA_A = new UnicodeBlock("SUPPLEMENTARY_PRIVATE_USE_AREA_A");
    public static final UnicodeBlock SUPPLEMENTARY_PRIVATE_USE_AREA_B = new UnicodeBlock("SUPPLEMENTARY_PRIVATE_USE_AREA_B");
    @Deprecated
    public static final UnicodeBlock SURROGATES_AREA = new UnicodeBlock("SURROGATES_AREA");

    /** The blocks in the order of the Unicode tables. */
    private static final UnicodeBlock[] TABLE = new UnicodeBlock[CharRanges.blockCount()];

    static {
      for (int i = 0; i < TABLE.length; i++) {
        String field = CharRanges.blockField(i);
        UnicodeBlock block = BY_NAME.get(field);
        if (block == null) {
          throw new InternalError("no block field " + field);
        }
        TABLE[i] = block;
        String name = CharRanges.blockName(i).toUpperCase();
        BY_NAME.put(name, block);
        BY_NAME.put(name.replace(" ", ""), block);
        // The blocks that Unicode renamed keep their older name, the field's words.
        if (!field.equals(name.replace(' ', '_').replace('-', '_'))) {
          String older = field.replace('_', ' ');
          BY_NAME.put(older, block);
          BY_NAME.put(older.replace(" ", ""), block);
        }
      }
    }

    public static UnicodeBlock of(char c) {
      return of((int) c);
    }

    public static UnicodeBlock of(int codePoint) {
      if (!isValidCodePoint(codePoint)) {
        throw invalidCodePoint(codePoint);
      }
      int i = CharRanges.block(codePoint);
      return i < 0 ? null : TABLE[i];
    }

    /**
     * By the Unicode name, the name without its spaces, or the field's name, in any case.
     */
    public static final UnicodeBlock forName(String blockName) {
      UnicodeBlock block = BY_NAME.get(blockName.toUpperCase());
      if (block == null) {
        throw new IllegalArgumentException("Not a valid block name: " + blockName);
      }
      return block;
    }
  }

  /** The Unicode 6.2 scripts, in Java SE 8's order. */
  public static enum UnicodeScript {
    COMMON, LATIN, GREEK, CYRILLIC, ARMENIAN, HEBREW, ARABIC, SYRIAC, THAANA, DEVANAGARI, BENGALI,
    GURMUKHI, GUJARATI, ORIYA, TAMIL, TELUGU, KANNADA, MALAYALAM, SINHALA, THAI, LAO, TIBETAN,
    MYANMAR, GEORGIAN, HANGUL, ETHIOPIC, CHEROKEE, CANADIAN_ABORIGINAL, OGHAM, RUNIC, KHMER,
    MONGOLIAN, HIRAGANA, KATAKANA, BOPOMOFO, HAN, YI, OLD_ITALIC, GOTHIC, DESERET, INHERITED,
    TAGALOG, HANUNOO, BUHID, TAGBANWA, LIMBU, TAI_LE, LINEAR_B, UGARITIC, SHAVIAN, OSMANYA,
    CYPRIOT, BRAILLE, BUGINESE, COPTIC, NEW_TAI_LUE, GLAGOLITIC, TIFINAGH, SYLOTI_NAGRI,
    OLD_PERSIAN, KHAROSHTHI, BALINESE, CUNEIFORM, PHOENICIAN, PHAGS_PA, NKO, SUNDANESE, BATAK,
    LEPCHA, OL_CHIKI, VAI, SAURASHTRA, KAYAH_LI, REJANG, LYCIAN, CARIAN, LYDIAN, CHAM, TAI_THAM,
    TAI_VIET, AVESTAN, EGYPTIAN_HIEROGLYPHS, SAMARITAN, MANDAIC, LISU, BAMUM, JAVANESE,
    MEETEI_MAYEK, IMPERIAL_ARAMAIC, OLD_SOUTH_ARABIAN, INSCRIPTIONAL_PARTHIAN,
    INSCRIPTIONAL_PAHLAVI, OLD_TURKIC, BRAHMI, KAITHI, MEROITIC_HIEROGLYPHS, MEROITIC_CURSIVE,
    SORA_SOMPENG, CHAKMA, SHARADA, TAKRI, MIAO, UNKNOWN;

    /** The scripts by number of the Unicode tables, and by four-letter alias. */
    private static final class Table {
      static final UnicodeScript[] BY_NUMBER = new UnicodeScript[CharRanges.scriptCount()];
      static final java.util.HashMap<String, UnicodeScript> ALIASES =
          new java.util.HashMap<String, UnicodeScript>();

      static {
        for (int i = 0; i < BY_NUMBER.length; i++) {
          BY_NUMBER[i] = valueOf(CharRanges.scriptName(i));
          ALIASES.put(CharRanges.scriptAlias(i), BY_NUMBER[i]);
        }
        ALIASES.put("ZZZZ", UNKNOWN);
      }
    }

    public static UnicodeScript of(int codePoint) {
      if (!isValidCodePoint(codePoint)) {
        throw invalidCodePoint(codePoint);
      }
      int i = CharRanges.script(codePoint);
      return i < 0 ? UNKNOWN : Table.BY_NUMBER[i];
    }

    /** By the constant's name or the four-letter alias, in any case. */
    public static final UnicodeScript forName(String scriptName) {
      String upper = scriptName.toUpperCase();
      UnicodeScript script = Table.ALIASES.get(upper);
      return script != null ? script : valueOf(upper);
    }
  }
}
