/** Wrapper classes: caches, parsing and printing in every radix at the bounds, bit operations. */
public class Wrappers {
  static void parse(String s, int radix) {
    StringBuilder sb = new StringBuilder(s + "/" + radix + ":");
    try {
      sb.append(" int=").append(Integer.parseInt(s, radix));
    } catch (NumberFormatException e) {
      sb.append(" int!").append(e.getMessage());
    }
    try {
      sb.append(" long=").append(Long.parseLong(s, radix));
    } catch (NumberFormatException e) {
      sb.append(" long!").append(e.getMessage());
    }
    try {
      sb.append(" uint=").append(Integer.parseUnsignedInt(s, radix));
    } catch (NumberFormatException e) {
      sb.append(" uint!").append(e.getClass().getSimpleName());
    }
    try {
      sb.append(" short=").append(Short.parseShort(s, radix));
    } catch (NumberFormatException e) {
      sb.append(" short!").append(e.getMessage());
    }
    try {
      sb.append(" byte=").append(Byte.parseByte(s, radix));
    } catch (NumberFormatException e) {
      sb.append(" byte!").append(e.getMessage());
    }
    System.out.println(sb);
  }

  public static void main(String[] args) {
    int[] ints = {0, 1, -1, 127, 128, -128, -129, 255, 65535, Integer.MAX_VALUE,
        Integer.MIN_VALUE};
    long[] longs = {0, -1, Long.MAX_VALUE, Long.MIN_VALUE, 1L << 40, -(1L << 40) + 3};
    for (int radix = Character.MIN_RADIX; radix <= Character.MAX_RADIX; radix++) {
      StringBuilder sb = new StringBuilder("radix " + radix + ":");
      for (int i : ints) {
        sb.append(' ').append(Integer.toString(i, radix)).append('/')
            .append(Integer.toUnsignedString(i, radix));
      }
      for (long l : longs) {
        sb.append(' ').append(Long.toString(l, radix)).append('/')
            .append(Long.toUnsignedString(l, radix));
      }
      System.out.println(sb);
      parse(Integer.toString(Integer.MAX_VALUE, radix), radix);
      parse(Integer.toString(Integer.MIN_VALUE, radix), radix);
      parse(Long.toString(Long.MIN_VALUE, radix), radix);
      parse(Long.toString((long) Integer.MAX_VALUE + 1, radix), radix);
    }
    String[] texts = {"", "-", "+", "+5", "-0", "12a", "00042", "2147483648", "-2147483649",
        "4294967295", "4294967296", "9223372036854775807", "9223372036854775808", "１２", " 1",
        "127", "-128", "32768"};
    for (String t : texts) {
      parse(t, 10);
    }
    parse("zz", 36);
    parse("ZZ", 37);
    parse("11", 1);
    for (String d : new String[] {"0x1F", "-#10", "010", "0", "-0x80000000", "0x80000000", "+7",
        "0x", "--1"}) {
      try {
        System.out.println(d + " -> " + Integer.decode(d) + " " + Long.decode(d));
      } catch (NumberFormatException e) {
        System.out.println(d + " -> " + e.getMessage());
      }
    }
    for (int i : ints) {
      System.out.println(i + ": hex=" + Integer.toHexString(i) + " oct=" + Integer.toOctalString(i)
          + " bin=" + Integer.toBinaryString(i) + " bits=" + Integer.bitCount(i) + " nlz="
          + Integer.numberOfLeadingZeros(i) + " ntz=" + Integer.numberOfTrailingZeros(i) + " hi="
          + Integer.highestOneBit(i) + " lo=" + Integer.lowestOneBit(i) + " rev="
          + Integer.reverse(i) + " bytes=" + Integer.reverseBytes(i) + " rotl="
          + Integer.rotateLeft(i, 5) + " rotr=" + Integer.rotateRight(i, 37) + " sig="
          + Integer.signum(i) + " ul=" + Integer.toUnsignedLong(i));
    }
    for (long l : longs) {
      System.out.println(l + ": hex=" + Long.toHexString(l) + " bits=" + Long.bitCount(l) + " nlz="
          + Long.numberOfLeadingZeros(l) + " ntz=" + Long.numberOfTrailingZeros(l) + " rev="
          + Long.reverse(l) + " bytes=" + Long.reverseBytes(l) + " hash=" + Long.hashCode(l)
          + " sig=" + Long.signum(l));
    }
    Integer a = 127;
    Integer b = 127;
    Integer c = 128;
    Integer d = 128;
    Long la = 127L;
    Long lb = Long.valueOf(127);
    Short sa = (short) -128;
    Short sb = Short.valueOf((short) -128);
    Byte ba = (byte) 5;
    Character ca = 'a';
    Character cb = 'a';
    Character cc = '\u0100';
    Character cd = '\u0100';
    Boolean t1 = true;
    System.out.println((a == b) + " " + (c == d) + " " + c.equals(d) + " " + (la == lb) + " "
        + (sa == sb) + " " + (ba == Byte.valueOf((byte) 5)) + " " + (ca == cb) + " " + (cc == cd)
        + " " + (t1 == Boolean.TRUE) + " " + (Integer.valueOf(-128) == Integer.valueOf(-128))
        + " " + (Integer.valueOf(-129) == Integer.valueOf(-129)));
    System.out.println(Integer.compare(3, 5) + " " + Long.compare(5, 3) + " "
        + Integer.compareUnsigned(-1, 1) + " " + Boolean.compare(true, false) + " "
        + Character.compare('a', 'b') + " " + Short.compare((short) 1, (short) -1) + " "
        + Boolean.parseBoolean("TRUE") + Boolean.parseBoolean("yes") + " "
        + Boolean.hashCode(true) + " " + Boolean.logicalXor(true, false) + " "
        + Integer.divideUnsigned(-1, 3) + " " + Integer.remainderUnsigned(-1, 3) + " "
        + Long.parseUnsignedLong("18446744073709551615") + " " + Short.reverseBytes((short) 0x1234)
        + " " + Short.toUnsignedInt((short) -1) + " " + Byte.toUnsignedInt((byte) -1));
    try {
      Long.parseUnsignedLong("18446744073709551616");
    } catch (NumberFormatException e) {
      System.out.println(e.getMessage());
    }
    try {
      Short.decode("0x8000");
    } catch (NumberFormatException e) {
      System.out.println(e.getMessage());
    }
    Integer boxed = 1000;
    Number n = boxed;
    System.out.println(n.byteValue() + " " + n.shortValue() + " " + n.longValue() + " "
        + boxed.hashCode() + " " + Integer.valueOf("-77") + " " + Long.valueOf("123456789012"));
  }
}
