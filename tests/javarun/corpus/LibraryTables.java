import java.util.Random;

/**
 * The class library's numeric and text behaviour as tables, one mode per area: "ints" (parse and
 * text of every integer type in every radix at the bounds), "chars" (Character on 0-255 and the
 * surrogates), "strings" (String operations on fixed and seeded texts), "caches" (the wrapper
 * caches), "math" (Math's exact, rounding and neighbour operations), "random" (seeded Random).
 */
public class LibraryTables {
  static final StringBuilder out = new StringBuilder();

  static void line(Object... parts) {
    for (int i = 0; i < parts.length; i++) {
      if (i > 0) {
        out.append(' ');
      }
      out.append(parts[i]);
    }
    out.append('\n');
    if (out.length() > 8192) {
      System.out.print(out);
      out.setLength(0);
    }
  }

  /** The operation's result, or the exception's class and message (no lambdas: Java 8 API only). */
  static String attempt(String op, Object a, Object b) {
    try {
      return String.valueOf(run(op, a, b));
    } catch (Exception e) {
      return e.getClass().getName() + ": " + e.getMessage();
    }
  }

  static String attempt(String op, Object a) {
    return attempt(op, a, null);
  }

  static int i(Object o) {
    return ((Number) o).intValue();
  }

  static long l(Object o) {
    return ((Number) o).longValue();
  }

  static Object run(String op, Object a, Object b) throws Exception {
    switch (op) {
      case "parseInt": return Integer.parseInt((String) a, i(b));
      case "parseUnsignedInt": return Integer.parseUnsignedInt((String) a, i(b));
      case "valueOfInt": return Integer.valueOf((String) a, i(b));
      case "parseLong": return Long.parseLong((String) a, i(b));
      case "parseUnsignedLong": return Long.parseUnsignedLong((String) a, i(b));
      case "parseShort": return Short.parseShort((String) a, i(b));
      case "parseByte": return Byte.parseByte((String) a, i(b));
      case "decodeInt": return Integer.decode((String) a);
      case "decodeLong": return Long.decode((String) a);
      case "decodeShort": return Short.decode((String) a);
      case "decodeByte": return Byte.decode((String) a);
      case "parseIntNull": return Integer.parseInt(null);
      case "parseLongNull": return Long.parseLong(null, 10);
      case "toChars": return new String(Character.toChars(i(a))).length();
      case "substring1": return ((String) a).substring(i(b));
      case "substring2": return ((String) a).substring(1, i(b));
      case "charAt": return ((String) a).charAt(i(b));
      case "utf8RoundTrip":
        return new String(((String) a).getBytes("UTF-8"), "UTF-8").equals(a);
      case "bytes": return ((String) a).getBytes((String) b).length;
      case "iadd": return Math.addExact(i(a), i(b));
      case "isub": return Math.subtractExact(i(a), i(b));
      case "imul": return Math.multiplyExact(i(a), i(b));
      case "ifloorDiv": return Math.floorDiv(i(a), i(b));
      case "ifloorMod": return Math.floorMod(i(a), i(b));
      case "idiv": return i(a) / i(b);
      case "irem": return i(a) % i(b);
      case "iinc": return Math.incrementExact(i(a));
      case "idec": return Math.decrementExact(i(a));
      case "ineg": return Math.negateExact(i(a));
      case "toIntExact": return Math.toIntExact(l(a));
      case "ladd": return Math.addExact(l(a), l(b));
      case "lsub": return Math.subtractExact(l(a), l(b));
      case "lmul": return Math.multiplyExact(l(a), l(b));
      case "lfloorDiv": return Math.floorDiv(l(a), l(b));
      case "lfloorMod": return Math.floorMod(l(a), l(b));
      case "linc": return Math.incrementExact(l(a));
      case "lneg": return Math.negateExact(l(a));
      case "randomZero": return new Random(1).nextInt(0);
      default: throw new IllegalStateException(op);
    }
  }

  public static void main(String[] args) {
    String mode = args.length > 0 ? args[0] : "ints";
    if (mode.equals("ints")) {
      ints();
    } else if (mode.equals("chars")) {
      chars();
    } else if (mode.equals("strings")) {
      strings();
    } else if (mode.equals("caches")) {
      caches();
    } else if (mode.equals("math")) {
      math();
    } else if (mode.equals("random")) {
      random();
    }
    System.out.print(out);
  }

  static void ints() {
    int[] intBounds = {Integer.MIN_VALUE, Integer.MIN_VALUE + 1, -1, 0, 1,
        Integer.MAX_VALUE - 1, Integer.MAX_VALUE, 0x7fff, -0x8000, 255, -129};
    long[] longBounds = {Long.MIN_VALUE, Long.MIN_VALUE + 1, -1L, 0L, 1L,
        Long.MAX_VALUE - 1, Long.MAX_VALUE, 1L << 32, -(1L << 32), 4294967295L};
    for (int radix = Character.MIN_RADIX - 1; radix <= Character.MAX_RADIX + 1; radix++) {
      final int r = radix;
      for (final int v : intBounds) {
        final String text = Integer.toString(v, r);
        line("int", r, v, text, Integer.toUnsignedString(v, r),
            attempt("parseInt", text, r),
            attempt("parseUnsignedInt", Integer.toUnsignedString(v, r), r),
            attempt("valueOfInt", text, r));
      }
      for (final long v : longBounds) {
        final String text = Long.toString(v, r);
        line("long", r, v, text, Long.toUnsignedString(v, r),
            attempt("parseLong", text, r),
            attempt("parseUnsignedLong", Long.toUnsignedString(v, r), r));
      }
      // One past each bound, and the texts that are no numbers.
      final String[] texts = {Long.toString(Integer.MAX_VALUE + 1L, Math.max(r, 2)),
          Long.toString(Integer.MIN_VALUE - 1L, Math.max(r, 2)), "", "-", "+", "+1", "-0",
          "1-", " 1", "z", "Z", "10", "0x10", "\uff11\uff12", "99999999999999999999999"};
      for (final String t : texts) {
        line("parse", r, "[" + t + "]", attempt("parseInt", t, r),
            attempt("parseLong", t, r), attempt("parseShort", t, r),
            attempt("parseByte", t, r), attempt("parseUnsignedInt", t, r));
      }
    }
    for (int v : intBounds) {
      line("text", v, Integer.toHexString(v), Integer.toOctalString(v), Integer.toBinaryString(v),
          Integer.toUnsignedLong(v), Integer.bitCount(v), Integer.reverse(v),
          Integer.highestOneBit(v), Integer.numberOfLeadingZeros(v), Integer.signum(v),
          Integer.hashCode(v), Integer.compareUnsigned(v, 1), Integer.divideUnsigned(v, 7),
          Integer.remainderUnsigned(v, 7), Integer.rotateLeft(v, 5), Integer.reverseBytes(v));
    }
    for (long v : longBounds) {
      line("ltext", v, Long.toHexString(v), Long.toOctalString(v), Long.toBinaryString(v),
          Long.bitCount(v), Long.reverse(v), Long.numberOfTrailingZeros(v),
          Long.hashCode(v), Long.divideUnsigned(v, 7), Long.remainderUnsigned(v, 7));
    }
    final String[] decoded = {"0", "-0", "0x7fffffff", "-0x80000000", "0x80000000", "#ff", "-#1",
        "010", "-010", "08", "0X1F", "+5", "", "-", "0x", "9223372036854775807",
        "-9223372036854775808", "0x8000000000000000"};
    for (final String t : decoded) {
      line("decode", "[" + t + "]", attempt("decodeInt", t),
          attempt("decodeLong", t), attempt("decodeShort", t),
          attempt("decodeByte", t));
    }
    line("null", attempt("parseIntNull", null), attempt("parseLongNull", null));
  }

  static void chars() {
    for (int i = 0; i <= 255; i++) {
      char c = (char) i;
      line(i, Character.isLetter(c), Character.isDigit(c), Character.isLetterOrDigit(c),
          Character.isWhitespace(c), Character.isSpaceChar(c), Character.isUpperCase(c),
          Character.isLowerCase(c), Character.isTitleCase(c), (int) Character.toUpperCase(c),
          (int) Character.toLowerCase(c), (int) Character.toTitleCase(c),
          Character.toUpperCase(i), Character.getType(c), Character.digit(c, 36),
          Character.digit(c, 10), Character.getNumericValue(c), Character.isJavaIdentifierStart(c),
          Character.isJavaIdentifierPart(c), Character.isIdentifierIgnorable(c),
          Character.isISOControl(c), Character.isDefined(c), Character.isAlphabetic(i),
          Character.isMirrored(c), Character.forDigit(i % 40, 36),
          Character.valueOf(c).hashCode(), Character.compare(c, 'm'),
          Character.reverseBytes(c) + 0);
    }
    int[] points = {0, 0xd7ff, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xe000, 0xffff, 0x10000, 0x1f600,
        0x10ffff, 0x110000, -1};
    for (int p : points) {
      line("cp", p, Character.isValidCodePoint(p), Character.isBmpCodePoint(p),
          Character.isSupplementaryCodePoint(p), Character.charCount(p),
          (int) Character.highSurrogate(p), (int) Character.lowSurrogate(p),
          attempt("toChars", p));
    }
    char[] units = {'a', '\ud83d', '\ude00', '\ud800', 'b', '\udc00', '\udbff', '\udfff'};
    for (char c : units) {
      line("unit", (int) c, Character.isHighSurrogate(c), Character.isLowSurrogate(c),
          Character.isSurrogate(c), Character.getType(c));
    }
    String s = "a\ud83d\ude00b\ud800c\udc00\udbff\udfff";
    for (int i = 0; i < s.length(); i++) {
      line("at", i, s.codePointAt(i), s.codePointBefore(Math.max(i, 1)),
          s.codePointCount(0, i), s.offsetByCodePoints(0, s.codePointCount(0, i)),
          Character.isSurrogatePair(s.charAt(i), i + 1 < s.length() ? s.charAt(i + 1) : 'x'),
          Character.toCodePoint('\ud83d', '\ude00'));
    }
  }

  static String seededText(Random r, int length) {
    final String alphabet = "abcABC xyz\u00e9\u00c9\u00df\u00ff\u00b5\t01.-\ud83d\ude00";
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < length; i++) {
      b.append(alphabet.charAt(r.nextInt(alphabet.length())));
    }
    return b.toString();
  }

  static void strings() {
    String[] fixed = {"", "a", "Hello, World", "  padded\t", "\u00e9t\u00e9", "STRASSE",
        "stra\u00dfe", "\u00ff\u00b5", "a\ud83d\ude00b", "aaa", "abcabc", "ABC", "abd", "x y z"};
    Random r = new Random(2026);
    String[] texts = new String[fixed.length + 60];
    System.arraycopy(fixed, 0, texts, 0, fixed.length);
    for (int i = fixed.length; i < texts.length; i++) {
      texts[i] = seededText(r, r.nextInt(12));
    }
    for (int i = 0; i < texts.length; i++) {
      final String s = texts[i];
      final String t = texts[(i * 7 + 3) % texts.length];
      line("s", i, s.length(), s.hashCode(), s.isEmpty(), "[" + s.trim() + "]",
          "[" + s.toUpperCase() + "]", "[" + s.toLowerCase() + "]", s.compareTo(t),
          s.compareToIgnoreCase(t), s.equals(t), s.equalsIgnoreCase(t), s.indexOf('a'),
          s.lastIndexOf('a'), s.indexOf("ab"), s.lastIndexOf("c", 5), s.indexOf(t),
          s.contains("bc"), s.startsWith("a"), s.endsWith("c"), s.startsWith("b", 1),
          "[" + s.replace('a', 'q') + "]", "[" + s.replace("ab", "<>") + "]",
          "[" + s.concat(t) + "]", s.regionMatches(true, 1, t, 0, 2),
          attempt("substring1", s, 2), attempt("substring2", s, 3),
          attempt("charAt", s, 3), s.intern() == s.intern(), s.codePointCount(0, s.length()),
          attempt("utf8RoundTrip", s),
          attempt("bytes", s, "ISO-8859-1"), attempt("bytes", s, "UTF-8"),
          String.valueOf(s.toCharArray(), 0, Math.min(2, s.length())),
          s.contentEquals(new StringBuilder(s)), String.join("|", s, t),
          new StringBuilder(s).reverse());
    }
    line("format", String.valueOf((Object) null), String.valueOf(true), String.valueOf('c'),
        String.valueOf(12L), String.valueOf(new char[] {'h', 'i'}), "x".compareTo("xy"),
        attempt("substring1", "abc", 4), attempt("substring2", "abc", 0),
        attempt("charAt", "abc", -1), attempt("bytes", "abc", "no-such"));
  }

  static void caches() {
    for (int i = -130; i <= 130; i += 1) {
      line("box", i, Integer.valueOf(i) == Integer.valueOf(i), Long.valueOf(i) == Long.valueOf(i),
          Short.valueOf((short) i) == Short.valueOf((short) i),
          Byte.valueOf((byte) i) == Byte.valueOf((byte) i),
          i >= 0 && Character.valueOf((char) i) == Character.valueOf((char) i));
    }
    Integer a = 127;
    Integer b = 127;
    Integer c = 128;
    Integer d = 128;
    line("autobox", a == b, c == d, c.equals(d), Boolean.valueOf(true) == Boolean.TRUE,
        Boolean.valueOf("TRUE"), Boolean.parseBoolean("yes"), Boolean.valueOf(false) == Boolean.FALSE,
        Integer.valueOf(5).hashCode(), Long.valueOf(-5).hashCode(), Double.valueOf(1.5).hashCode(),
        Float.valueOf(1.5f).hashCode(), Boolean.TRUE.hashCode(), Character.valueOf('x').hashCode());
  }

  static String bits(double d) {
    return Long.toHexString(Double.doubleToRawLongBits(d));
  }

  static String bits(float f) {
    return Integer.toHexString(Float.floatToRawIntBits(f));
  }

  static void math() {
    final int[] ints = {Integer.MIN_VALUE, Integer.MIN_VALUE + 1, -7, -1, 0, 1, 7,
        Integer.MAX_VALUE - 1, Integer.MAX_VALUE, 46341, -46341, 65536};
    for (final int x : ints) {
      for (final int y : ints) {
        line("iexact", x, y, attempt("iadd", x, y),
            attempt("isub", x, y), attempt("imul", x, y),
            attempt("ifloorDiv", x, y), attempt("ifloorMod", x, y),
            attempt("idiv", x, y), attempt("irem", x, y));
      }
      line("iunary", x, attempt("iinc", x),
          attempt("idec", x), attempt("ineg", x), Math.abs(x),
          attempt("toIntExact", x * 3L));
    }
    final long[] longs = {Long.MIN_VALUE, Long.MIN_VALUE + 1, -7, -1, 0, 1, 7, Long.MAX_VALUE - 1,
        Long.MAX_VALUE, 3037000500L, -3037000500L, 1L << 32};
    for (final long x : longs) {
      for (final long y : longs) {
        line("lexact", x, y, attempt("ladd", x, y),
            attempt("lsub", x, y), attempt("lmul", x, y),
            attempt("lfloorDiv", x, y), attempt("lfloorMod", x, y));
      }
      line("lunary", x, attempt("linc", x),
          attempt("lneg", x), Math.abs(x), attempt("toIntExact", x));
    }
    double[] doubles = {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.49999999999999994, 1e300,
        -1e-300, Double.MIN_VALUE, -Double.MIN_VALUE, Double.MIN_NORMAL, Double.MAX_VALUE,
        Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, 4503599627370495.5,
        4503599627370497.0, -9.223372036854776E18, 9.3e18, 123.456, Math.PI};
    for (double x : doubles) {
      line("d", bits(x), bits(Math.floor(x)), bits(Math.ceil(x)), bits(Math.rint(x)),
          Math.round(x), bits(Math.abs(x)), bits(Math.signum(x)), bits(Math.ulp(x)),
          Math.getExponent(x), bits(Math.nextUp(x)), bits(Math.nextDown(x)),
          bits(Math.nextAfter(x, 1.0)), bits(Math.nextAfter(x, Double.NEGATIVE_INFINITY)),
          bits(Math.copySign(3.0, x)), bits(StrictMath.copySign(3.0, x)),
          bits(Math.scalb(x, 3)), bits(Math.scalb(x, -1075)), bits(Math.scalb(x, 2000)),
          bits(Math.scalb(x, -600)), bits(Math.toRadians(x)), bits(Math.toDegrees(x)),
          bits(Math.max(x, -0.0)), bits(Math.min(x, 0.0)), bits(Math.sqrt(x)),
          bits(Math.cbrt(x)), bits(Math.hypot(x, 3.0)), bits(Math.expm1(x)), bits(Math.log1p(x)),
          bits(Math.sinh(x)), bits(Math.cosh(x)), bits(Math.tanh(x)), bits(Math.pow(x, 3.0)),
          (long) x, (int) x, (float) x);
      float f = (float) x;
      line("f", bits(f), Math.round(f), bits(Math.abs(f)), bits(Math.signum(f)), bits(Math.ulp(f)),
          Math.getExponent(f), bits(Math.nextUp(f)), bits(Math.nextDown(f)),
          bits(Math.nextAfter(f, 1.0)), bits(Math.copySign(3.0f, f)), bits(Math.scalb(f, 5)),
          bits(Math.scalb(f, -160)), bits(Math.max(f, -0.0f)), bits(Math.min(f, 0.0f)), (int) f,
          (long) f);
    }
  }

  static void random() {
    long[] seeds = {0L, 1L, 42L, -1L, Long.MIN_VALUE, 20261218L};
    for (long seed : seeds) {
      Random r = new Random(seed);
      line("seed", seed, r.nextInt(), r.nextInt(1), r.nextInt(7), r.nextInt(16), r.nextInt(1000),
          r.nextInt(Integer.MAX_VALUE), r.nextInt(1 << 30), r.nextLong(), r.nextBoolean(),
          bits(r.nextDouble()), bits(r.nextFloat()), bits(r.nextGaussian()),
          bits(r.nextGaussian()), attempt("randomZero", null));
      byte[] bytes = new byte[11];
      r.nextBytes(bytes);
      StringBuilder b = new StringBuilder();
      for (byte x : bytes) {
        b.append(x).append(',');
      }
      r.setSeed(seed ^ 0x5DEECE66DL);
      line("bytes", b, r.nextInt(), r.nextLong());
      long sum = 0;
      for (int i = 0; i < 10000; i++) {
        sum = sum * 31 + r.nextInt(i + 1);
      }
      line("sum", sum);
    }
  }
}
