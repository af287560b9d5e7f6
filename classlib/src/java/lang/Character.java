package java.lang;

/**
 * The wrapper of a char value and the character properties. Classification and case mapping
 * cover Latin-1 (U+0000 to U+00FF), the surrogate and private-use ranges and the full-width
 * digits and Latin letters; other code points are not classified yet and answer as unassigned.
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

  // ---- Classification ----------------------------------------------------

  public static int getType(char ch) {
    return getType((int) ch);
  }

  public static int getType(int codePoint) {
    if (codePoint >= 0 && codePoint < 256) {
      return LATIN1_TYPES[codePoint];
    }
    if (codePoint >= MIN_SURROGATE && codePoint <= MAX_SURROGATE) {
      return SURROGATE;
    }
    if ((codePoint >= 0xe000 && codePoint <= 0xf8ff) || (codePoint >= 0xf0000 && codePoint <= 0xffffd)
        || (codePoint >= 0x100000 && codePoint <= 0x10fffd)) {
      return PRIVATE_USE;
    }
    if (codePoint >= 0xff10 && codePoint <= 0xff19) {
      return DECIMAL_DIGIT_NUMBER;
    }
    if (codePoint >= 0xff21 && codePoint <= 0xff3a) {
      return UPPERCASE_LETTER;
    }
    if (codePoint >= 0xff41 && codePoint <= 0xff5a) {
      return LOWERCASE_LETTER;
    }
    return UNASSIGNED;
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

  /** Lower-case letters and the two Latin-1 ordinal indicators (other lower-case). */
  public static boolean isLowerCase(int codePoint) {
    return getType(codePoint) == LOWERCASE_LETTER || codePoint == 0xaa || codePoint == 0xba;
  }

  public static boolean isUpperCase(char ch) {
    return isUpperCase((int) ch);
  }

  public static boolean isUpperCase(int codePoint) {
    return getType(codePoint) == UPPERCASE_LETTER;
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
    return isLetter(codePoint) || isDigit(codePoint);
  }

  public static boolean isAlphabetic(int codePoint) {
    return isLetter(codePoint) || getType(codePoint) == LETTER_NUMBER;
  }

  public static boolean isIdeographic(int codePoint) {
    return false;
  }

  public static boolean isJavaIdentifierStart(char ch) {
    return isJavaIdentifierStart((int) ch);
  }

  public static boolean isJavaIdentifierStart(int codePoint) {
    int type = getType(codePoint);
    return isLetter(codePoint) || type == LETTER_NUMBER || type == CURRENCY_SYMBOL
        || type == CONNECTOR_PUNCTUATION;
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

  public static boolean isUnicodeIdentifierStart(char ch) {
    return isUnicodeIdentifierStart((int) ch);
  }

  public static boolean isUnicodeIdentifierStart(int codePoint) {
    return isLetter(codePoint) || getType(codePoint) == LETTER_NUMBER;
  }

  public static boolean isUnicodeIdentifierPart(char ch) {
    return isUnicodeIdentifierPart((int) ch);
  }

  /** Also the middle dot, which continues identifiers. */
  public static boolean isUnicodeIdentifierPart(int codePoint) {
    int type = getType(codePoint);
    return codePoint == 0xb7 || isUnicodeIdentifierStart(codePoint) || type == CONNECTOR_PUNCTUATION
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
        return false;
    }
  }

  // ---- Case mapping ------------------------------------------------------

  public static char toLowerCase(char ch) {
    return (char) toLowerCase((int) ch);
  }

  public static int toLowerCase(int codePoint) {
    if ((codePoint >= 'A' && codePoint <= 'Z')
        || (codePoint >= 0xc0 && codePoint <= 0xde && codePoint != 0xd7)
        || (codePoint >= 0xff21 && codePoint <= 0xff3a)) {
      return codePoint + 0x20;
    }
    // The upper-case forms of the two Latin-1 letters whose upper case lies
    // beyond Latin-1 (micro sign and y with diaeresis) map back, so that
    // case-insensitive comparison of Latin-1 text agrees.
    if (codePoint == 0x39c) {
      return 0x3bc;
    }
    if (codePoint == 0x178) {
      return 0xff;
    }
    return codePoint;
  }

  public static char toUpperCase(char ch) {
    return (char) toUpperCase((int) ch);
  }

  public static int toUpperCase(int codePoint) {
    if ((codePoint >= 'a' && codePoint <= 'z')
        || (codePoint >= 0xe0 && codePoint <= 0xfe && codePoint != 0xf7)
        || (codePoint >= 0xff41 && codePoint <= 0xff5a)) {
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

  public static char toTitleCase(char ch) {
    return (char) toTitleCase((int) ch);
  }

  public static int toTitleCase(int codePoint) {
    return toUpperCase(codePoint);
  }

  // ---- Digits ------------------------------------------------------------

  public static int digit(char ch, int radix) {
    return digit((int) ch, radix);
  }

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
    } else if (codePoint >= 0xff10 && codePoint <= 0xff19) {
      value = codePoint - 0xff10;
    } else if (codePoint >= 0xff21 && codePoint <= 0xff3a) {
      value = codePoint - 0xff21 + 10;
    } else if (codePoint >= 0xff41 && codePoint <= 0xff5a) {
      value = codePoint - 0xff41 + 10;
    }
    return value < radix ? value : -1;
  }

  public static int getNumericValue(char ch) {
    return getNumericValue((int) ch);
  }

  /** -1 without a numeric value, -2 for a value that is not a non-negative integer. */
  public static int getNumericValue(int codePoint) {
    switch (codePoint) {
      case 0xb2:
        return 2;
      case 0xb3:
        return 3;
      case 0xb9:
        return 1;
      case 0xbc:
      case 0xbd:
      case 0xbe:
        return -2;
      default:
        return digit(codePoint, MAX_RADIX);
    }
  }

  public static char forDigit(int digit, int radix) {
    if (digit >= radix || digit < 0 || radix < MIN_RADIX || radix > MAX_RADIX) {
      return '\0';
    }
    return (char) (digit < 10 ? '0' + digit : 'a' - 10 + digit);
  }
}
