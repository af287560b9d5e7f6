package com.corvantis.vex.unicode;

/**
 * Reads the generated Unicode 6.2 tables ({@link UnicodeProperties}) by code point. Every
 * method takes any int: a value outside U+0000 to U+10FFFF reads as an unassigned code point.
 * The tables load on the first call, so only programs that look beyond Latin-1 pay for them.
 */
public final class CharProperties {
  private CharProperties() {}

  public static final int TYPE_MASK = 0x1F;
  public static final int MIRRORED = 1 << 10;
  public static final int OTHER_LOWERCASE = 1 << 11;
  public static final int OTHER_UPPERCASE = 1 << 12;
  public static final int ALPHABETIC = 1 << 13;
  public static final int IDEOGRAPHIC = 1 << 14;

  private static int record(int codePoint) {
    if (codePoint < 0 || codePoint > 0x10FFFF) {
      return -1;
    }
    int low = UnicodeProperties.LOW;
    int middle = UnicodeProperties.MIDDLE;
    int outer = UnicodeProperties.STAGE1[codePoint >> (low + middle)];
    int inner = UnicodeProperties.STAGE2[(outer << middle)
        + ((codePoint >> low) & ((1 << middle) - 1))];
    return UnicodeProperties.STAGE3[(inner << low) + (codePoint & ((1 << low) - 1))] * 8;
  }

  private static int field(int record, int which) {
    char[] r = UnicodeProperties.RECORDS;
    return (r[record + 2 * which] << 16) | r[record + 2 * which + 1];
  }

  /** The property bits: category, directionality + 1, flags, numeric index. */
  public static int properties(int codePoint) {
    int r = record(codePoint);
    return r < 0 ? 0 : field(r, 0);
  }

  public static int type(int codePoint) {
    return properties(codePoint) & TYPE_MASK;
  }

  /** Java's directionality constant, -1 when undefined. */
  public static int directionality(int codePoint) {
    return ((properties(codePoint) >> 5) & 0x1F) - 1;
  }

  /** The numeric value: -1 without one, -2 when it is not a non-negative int. */
  public static int numericValue(int codePoint) {
    return UnicodeProperties.NUMBERS[(properties(codePoint) >>> 16) & 0xFF];
  }

  public static int toUpperCase(int codePoint) {
    int r = record(codePoint);
    return r < 0 ? codePoint : codePoint + field(r, 1);
  }

  public static int toLowerCase(int codePoint) {
    int r = record(codePoint);
    return r < 0 ? codePoint : codePoint + field(r, 2);
  }

  public static int toTitleCase(int codePoint) {
    int r = record(codePoint);
    return r < 0 ? codePoint : codePoint + field(r, 3);
  }
}
