package java.util;

import java.io.BufferedWriter;
import java.io.Closeable;
import java.io.File;
import java.io.FileNotFoundException;
import java.io.FileOutputStream;
import java.io.Flushable;
import java.io.IOException;
import java.io.OutputStream;
import java.io.OutputStreamWriter;
import java.io.PrintStream;
import java.io.UnsupportedEncodingException;
import java.math.BigDecimal;
import java.math.BigInteger;

/**
 * Printf-style formatting into an Appendable, in the default locale's forms (ASCII digits, ','
 * grouping by threes, '.' as the decimal separator, English month and day names). The whole
 * format string is parsed and checked before anything is written; argument kinds are checked
 * as each specifier is printed. Dates and times format long millisecond counts in the default
 * time zone (TimeZone), on the Julian calendar before the Gregorian cutover of 15 October 1582.
 */
public final class Formatter implements Closeable, Flushable {
  /** The layout of a BigDecimal's text. */
  public enum BigDecimalLayoutForm {
    SCIENTIFIC,
    DECIMAL_FLOAT
  }

  private Appendable a;
  private IOException lastException;

  public Formatter() {
    this.a = new StringBuilder();
  }

  public Formatter(Appendable a) {
    this.a = a == null ? new StringBuilder() : a;
  }

  public Formatter(String fileName) throws FileNotFoundException {
    this(new BufferedWriter(new OutputStreamWriter(new FileOutputStream(fileName))));
  }

  public Formatter(String fileName, String csn)
      throws FileNotFoundException, UnsupportedEncodingException {
    this(writerOver(fileName, null, csn));
  }

  public Formatter(File file) throws FileNotFoundException {
    this(new BufferedWriter(new OutputStreamWriter(new FileOutputStream(file))));
  }

  public Formatter(File file, String csn)
      throws FileNotFoundException, UnsupportedEncodingException {
    this(writerOver(null, file, csn));
  }

  public Formatter(PrintStream ps) {
    this((Appendable) requireNonNull(ps));
  }

  public Formatter(OutputStream os) {
    this(new BufferedWriter(new OutputStreamWriter(requireNonNull(os))));
  }

  public Formatter(OutputStream os, String csn) throws UnsupportedEncodingException {
    this(new BufferedWriter(new OutputStreamWriter(requireNonNull(os), checkedName(csn))));
  }

  private static <T> T requireNonNull(T value) {
    if (value == null) {
      throw new NullPointerException();
    }
    return value;
  }

  private static String checkedName(String csn) throws UnsupportedEncodingException {
    if (csn == null) {
      throw new NullPointerException("charsetName");
    }
    "".getBytes(csn);
    return csn;
  }

  /** A writer over the named file, the encoding checked before the file is opened. */
  private static Appendable writerOver(String fileName, File file, String csn)
      throws FileNotFoundException, UnsupportedEncodingException {
    String name = checkedName(csn);
    FileOutputStream out = file != null ? new FileOutputStream(file)
                                        : new FileOutputStream(fileName);
    return new BufferedWriter(new OutputStreamWriter(out, name));
  }

  private void ensureOpen() {
    if (a == null) {
      throw new FormatterClosedException();
    }
  }

  public Appendable out() {
    ensureOpen();
    return a;
  }

  @Override
  public String toString() {
    ensureOpen();
    return a.toString();
  }

  @Override
  public void flush() {
    ensureOpen();
    if (a instanceof Flushable) {
      try {
        ((Flushable) a).flush();
      } catch (IOException e) {
        lastException = e;
      }
    }
  }

  @Override
  public void close() {
    if (a == null) {
      return;
    }
    try {
      if (a instanceof Closeable) {
        ((Closeable) a).close();
      }
    } catch (IOException e) {
      lastException = e;
    } finally {
      a = null;
    }
  }

  public IOException ioException() {
    return lastException;
  }

  public Formatter format(String format, Object... args) {
    ensureOpen();
    List<Object> parts = parse(format);
    int last = -1;
    int ordinary = -1;
    try {
      for (Object part : parts) {
        if (part instanceof String) {
          a.append((String) part);
          continue;
        }
        Spec spec = (Spec) part;
        if (spec.conversion == '%' || spec.conversion == 'n') {
          spec.print(this, null);
          continue;
        }
        Object arg;
        if (spec.index > 0) {
          if (args != null && spec.index > args.length) {
            throw new MissingFormatArgumentException(spec.toString());
          }
          last = spec.index - 1;
        } else if (spec.index == RELATIVE) {
          if (last < 0 || (args != null && last > args.length - 1)) {
            throw new MissingFormatArgumentException(spec.toString());
          }
        } else {
          ordinary++;
          if (args != null && ordinary > args.length - 1) {
            throw new MissingFormatArgumentException(spec.toString());
          }
          last = ordinary;
        }
        arg = args == null ? null : args[last];
        spec.print(this, arg);
      }
    } catch (IOException e) {
      lastException = e;
    }
    return this;
  }

  // ---- Parsing ----

  private static final int RELATIVE = -2;

  static final int LEFT = 1;
  static final int UPPER = 2;
  static final int ALT = 4;
  static final int PLUS = 8;
  static final int SPACE = 16;
  static final int ZERO = 32;
  static final int GROUP = 64;
  static final int PAREN = 128;
  static final int PREVIOUS = 256;

  private static final String FLAG_CHARS = "-#+ 0,(<";
  private static final int[] FLAG_BITS = {LEFT, ALT, PLUS, SPACE, ZERO, GROUP, PAREN, PREVIOUS};

  /** The flags as the exceptions name them: an upper-case conversion shows as '^'. */
  private static String flagText(int flags) {
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < FLAG_BITS.length; i++) {
      if ((flags & FLAG_BITS[i]) != 0) {
        sb.append(FLAG_CHARS.charAt(i));
      }
      if (i == 0 && (flags & UPPER) != 0) {
        sb.append('^');
      }
    }
    return sb.toString();
  }

  /** The texts and specifiers of a format string, in order. */
  private static List<Object> parse(String s) {
    List<Object> parts = new ArrayList<Object>();
    int n = s.length();
    int i = 0;
    while (i < n) {
      int pct = s.indexOf('%', i);
      if (pct < 0) {
        parts.add(s.substring(i));
        break;
      }
      if (pct > i) {
        parts.add(s.substring(i, pct));
      }
      i = parseSpec(s, pct + 1, parts);
    }
    return parts;
  }

  private static boolean isDigit(char c) {
    return c >= '0' && c <= '9';
  }

  /** Parses the specifier after the '%' at start - 1 and returns the index after it. */
  private static int parseSpec(String s, int start, List<Object> parts) {
    int n = s.length();
    int i = start;
    Spec spec = new Spec();
    // An argument index: digits then '$'.
    int j = i;
    while (j < n && isDigit(s.charAt(j))) {
      j++;
    }
    if (j > i && j < n && s.charAt(j) == '$') {
      spec.index = parseNumber(s, i, j, true);
      if (spec.index == 0) {
        throw new IllegalFormatArgumentIndexException(0);
      }
      i = j + 1;
    }
    int flags = 0;
    while (i < n) {
      int f = FLAG_CHARS.indexOf(s.charAt(i));
      if (f < 0) {
        break;
      }
      if ((flags & FLAG_BITS[f]) != 0) {
        throw new DuplicateFormatFlagsException(String.valueOf(FLAG_CHARS.charAt(f)));
      }
      flags |= FLAG_BITS[f];
      i++;
    }
    if ((flags & PREVIOUS) != 0) {
      spec.index = RELATIVE;
    }
    j = i;
    while (j < n && isDigit(s.charAt(j))) {
      j++;
    }
    if (j > i) {
      spec.width = parseNumber(s, i, j, false);
      if (spec.width < 0) {
        throw new IllegalFormatWidthException(spec.width);
      }
      i = j;
    }
    if (i < n && s.charAt(i) == '.') {
      j = i + 1;
      while (j < n && isDigit(s.charAt(j))) {
        j++;
      }
      if (j == i + 1) {
        throw malformed(s, start);
      }
      spec.precision = parseNumber(s, i + 1, j, false);
      if (spec.precision < 0) {
        throw new IllegalFormatPrecisionException(spec.precision);
      }
      i = j;
    }
    if (i >= n || !isConversionChar(s.charAt(i))) {
      throw malformed(s, start);
    }
    char c = s.charAt(i++);
    if (c == 't' || c == 'T') {
      spec.dateTime = true;
      if (c == 'T') {
        flags |= UPPER;
      }
      if (i >= n || !isConversionChar(s.charAt(i))) {
        throw new UnknownFormatConversionException(String.valueOf(c));
      }
      c = s.charAt(i++);
    } else if (c >= 'A' && c <= 'Z') {
      if ("BHSCXEGA".indexOf(c) >= 0) {
        flags |= UPPER;
        c = (char) (c + ('a' - 'A'));
      }
    }
    spec.flags = flags;
    spec.conversion = c;
    spec.check();
    parts.add(spec);
    return i;
  }

  private static boolean isConversionChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%';
  }

  /** A specifier that does not parse: reported by the character after its '%'. */
  private static UnknownFormatConversionException malformed(String s, int start) {
    return new UnknownFormatConversionException(
        start < s.length() ? String.valueOf(s.charAt(start)) : "%");
  }

  /** A decimal number; too large for an int it is -1 (width, precision) or an error (index). */
  private static int parseNumber(String s, int from, int to, boolean index) {
    long v = 0;
    for (int k = from; k < to; k++) {
      v = v * 10 + (s.charAt(k) - '0');
      if (v > Integer.MAX_VALUE) {
        if (index) {
          throw new IllegalFormatArgumentIndexException(Integer.MIN_VALUE);
        }
        return Integer.MIN_VALUE;
      }
    }
    return (int) v;
  }

  // ---- Specifiers ----

  private static final class Spec {
    int index = -1;
    int flags;
    int width = -1;
    int precision = -1;
    boolean dateTime;
    char conversion;

    private boolean has(int flag) {
      return (flags & flag) != 0;
    }

    @Override
    public String toString() {
      StringBuilder sb = new StringBuilder("%");
      sb.append(flagText(flags & ~UPPER));
      if (index > 0) {
        sb.append(index).append('$');
      }
      if (width != -1) {
        sb.append(width);
      }
      if (precision != -1) {
        sb.append('.').append(precision);
      }
      boolean upper = has(UPPER);
      if (dateTime) {
        sb.append(upper ? 'T' : 't');
        sb.append(conversion);
      } else {
        sb.append(upper ? Character.toUpperCase(conversion) : conversion);
      }
      return sb.toString();
    }

    private void badFlags(int... bad) {
      for (int flag : bad) {
        if (has(flag)) {
          throw new FormatFlagsConversionMismatchException(flagText(flag), conversion);
        }
      }
    }

    private void needWidth(int withFlags) {
      if (width == -1 && (flags & withFlags) != 0) {
        throw new MissingFormatWidthException(toString());
      }
    }

    private void noPrecision() {
      if (precision != -1) {
        throw new IllegalFormatPrecisionException(precision);
      }
    }

    void check() {
      if (dateTime) {
        noPrecision();
        if (!isDateTimeSuffix(conversion)) {
          throw new UnknownFormatConversionException("t" + conversion);
        }
        badFlags(ALT, PLUS, SPACE, ZERO, GROUP, PAREN);
        needWidth(LEFT);
        return;
      }
      switch (conversion) {
        case 'b':
        case 'h':
        case 's':
          if (conversion != 's') {
            badFlags(ALT);
          }
          needWidth(LEFT);
          badFlags(PLUS, SPACE, ZERO, GROUP, PAREN);
          return;
        case 'c':
          noPrecision();
          badFlags(ALT, PLUS, SPACE, ZERO, GROUP, PAREN);
          needWidth(LEFT);
          return;
        case 'd':
        case 'o':
        case 'x':
          checkNumeric();
          noPrecision();
          if (conversion == 'd') {
            badFlags(ALT);
          } else {
            badFlags(GROUP);
          }
          return;
        case 'e':
        case 'f':
        case 'g':
        case 'a':
          checkNumeric();
          if (conversion == 'a') {
            badFlags(PAREN, GROUP);
          } else if (conversion == 'e') {
            badFlags(GROUP);
          } else if (conversion == 'g') {
            badFlags(ALT);
          }
          return;
        case '%':
          noPrecision();
          if (flags != 0 && flags != LEFT) {
            throw new IllegalFormatFlagsException(flagText(flags));
          }
          needWidth(LEFT);
          return;
        case 'n':
          noPrecision();
          if (width != -1) {
            throw new IllegalFormatWidthException(width);
          }
          if (flags != 0) {
            throw new IllegalFormatFlagsException(flagText(flags));
          }
          return;
        default:
          throw new UnknownFormatConversionException(
              String.valueOf(has(UPPER) ? Character.toUpperCase(conversion) : conversion));
      }
    }

    private void checkNumeric() {
      needWidth(LEFT | ZERO);
      if ((has(PLUS) && has(SPACE)) || (has(LEFT) && has(ZERO))) {
        throw new IllegalFormatFlagsException(flagText(flags));
      }
    }

    private IllegalFormatConversionException mismatch(Object arg) {
      return new IllegalFormatConversionException(conversion, arg.getClass());
    }

    void print(Formatter fmt, Object arg) throws IOException {
      Appendable out = fmt.a;
      if (dateTime) {
        if (arg == null) {
          printNull(out);
          return;
        }
        StringBuilder sb = new StringBuilder();
        if (arg instanceof Long) {
          DateText.append(sb, conversion, ((Long) arg).longValue());
        } else if (arg instanceof Date) {
          DateText.append(sb, conversion, ((Date) arg).getTime());
        } else if (arg instanceof Calendar) {
          DateText.append(sb, conversion, (Calendar) arg);
        } else {
          throw mismatch(arg);
        }
        justify(out, has(UPPER) ? sb.toString().toUpperCase() : sb.toString());
        return;
      }
      switch (conversion) {
        case 'b':
          printGeneral(out, arg == null ? "false"
                  : arg instanceof Boolean ? arg.toString() : "true");
          return;
        case 'h':
          printGeneral(out, arg == null ? "null" : Integer.toHexString(arg.hashCode()));
          return;
        case 's':
          if (arg instanceof Formattable) {
            int f = flags & (LEFT | UPPER | ALT);
            ((Formattable) arg).formatTo(fmt, f, width, precision);
            return;
          }
          badFlags(ALT);
          printGeneral(out, String.valueOf(arg));
          return;
        case 'c':
          printChar(out, arg);
          return;
        case 'd':
        case 'o':
        case 'x':
          printInteger(out, arg);
          return;
        case 'e':
        case 'f':
        case 'g':
        case 'a':
          printFloat(out, arg);
          return;
        case '%':
          justify(out, "%");
          return;
        default: // 'n'
          out.append(System.lineSeparator());
      }
    }

    private void printGeneral(Appendable out, String s) throws IOException {
      if (precision != -1 && precision < s.length()) {
        s = s.substring(0, precision);
      }
      justify(out, has(UPPER) ? s.toUpperCase() : s);
    }

    private void printNull(Appendable out) throws IOException {
      justify(out, has(UPPER) ? "NULL" : "null");
    }

    private void justify(Appendable out, CharSequence s) throws IOException {
      int pad = width - s.length();
      if (pad > 0 && !has(LEFT)) {
        spaces(out, pad);
      }
      out.append(s);
      if (pad > 0 && has(LEFT)) {
        spaces(out, pad);
      }
    }

    private static void spaces(Appendable out, int count) throws IOException {
      for (int k = 0; k < count; k++) {
        out.append(' ');
      }
    }

    private void printChar(Appendable out, Object arg) throws IOException {
      String s;
      if (arg == null) {
        printNull(out);
        return;
      } else if (arg instanceof Character) {
        s = arg.toString();
      } else if (arg instanceof Byte || arg instanceof Short || arg instanceof Integer) {
        int cp = ((Number) arg).intValue();
        if (!Character.isValidCodePoint(cp)) {
          throw new IllegalFormatCodePointException(cp);
        }
        s = new String(Character.toChars(cp));
      } else {
        throw mismatch(arg);
      }
      justify(out, has(UPPER) ? s.toUpperCase() : s);
    }

    private void printInteger(Appendable out, Object arg) throws IOException {
      if (arg == null) {
        printNull(out);
        return;
      }
      long value;
      int bits;
      if (arg instanceof Integer) {
        value = ((Integer) arg).intValue();
        bits = 32;
      } else if (arg instanceof Long) {
        value = ((Long) arg).longValue();
        bits = 64;
      } else if (arg instanceof Short) {
        value = ((Short) arg).shortValue();
        bits = 16;
      } else if (arg instanceof Byte) {
        value = ((Byte) arg).byteValue();
        bits = 8;
      } else if (arg instanceof BigInteger) {
        printBigInteger(out, (BigInteger) arg);
        return;
      } else {
        throw mismatch(arg);
      }
      StringBuilder sb = new StringBuilder();
      if (conversion == 'd') {
        boolean negative = value < 0;
        String digits = negative ? Long.toString(value).substring(1) : Long.toString(value);
        signed(sb, negative, digits, 0);
        justify(out, sb);
        return;
      }
      badFlags(PAREN, SPACE, PLUS);
      if (value < 0 && bits < 64) {
        value += 1L << bits;
      }
      String digits = conversion == 'o' ? Long.toOctalString(value) : Long.toHexString(value);
      if (has(ALT)) {
        sb.append(conversion == 'o' ? "0" : "0x");
      }
      if (has(ZERO)) {
        for (int k = sb.length() + digits.length(); k < width; k++) {
          sb.append('0');
        }
      }
      sb.append(digits);
      justify(out, has(UPPER) ? sb.toString().toUpperCase() : sb);
    }

    /** A BigInteger in any of d, o, x: signed magnitudes, the '#' prefix after the sign. */
    private void printBigInteger(Appendable out, BigInteger value) throws IOException {
      StringBuilder sb = new StringBuilder();
      boolean negative = value.signum() < 0;
      BigInteger magnitude = value.abs();
      if (conversion == 'd') {
        signed(sb, negative, magnitude.toString(), 0);
        justify(out, sb);
        return;
      }
      String digits = magnitude.toString(conversion == 'o' ? 8 : 16);
      if (negative) {
        sb.append(has(PAREN) ? '(' : '-');
      } else if (has(PLUS)) {
        sb.append('+');
      } else if (has(SPACE)) {
        sb.append(' ');
      }
      if (has(ALT)) {
        sb.append(conversion == 'o' ? "0" : "0x");
      }
      if (has(ZERO)) {
        int target = width - (negative && has(PAREN) ? 1 : 0);
        for (int k = sb.length() + digits.length(); k < target; k++) {
          sb.append('0');
        }
      }
      sb.append(digits);
      if (negative && has(PAREN)) {
        sb.append(')');
      }
      justify(out, has(UPPER) ? sb.toString().toUpperCase() : sb);
    }

    /**
     * The sign, the magnitude (its integer part grouped when asked, zeros after the sign up to
     * the width less the exponent's suffixLength characters) and the closing parenthesis.
     */
    private void signed(StringBuilder sb, boolean negative, String magnitude, int suffixLength) {
      if (negative) {
        sb.append(has(PAREN) ? '(' : '-');
      } else if (has(PLUS)) {
        sb.append('+');
      } else if (has(SPACE)) {
        sb.append(' ');
      }
      int begin = sb.length();
      int dot = magnitude.indexOf('.');
      int intEnd = dot < 0 ? magnitude.length() : dot;
      if (has(GROUP)) {
        for (int k = 0; k < intEnd; k++) {
          if (k > 0 && (intEnd - k) % 3 == 0) {
            sb.append(',');
          }
          sb.append(magnitude.charAt(k));
        }
        sb.append(magnitude, intEnd, magnitude.length());
      } else {
        sb.append(magnitude);
      }
      if (has(ZERO)) {
        int target = width - (negative && has(PAREN) ? 1 : 0) - suffixLength;
        while (sb.length() < target) {
          sb.insert(begin, '0');
        }
      }
      if (negative && has(PAREN)) {
        sb.append(')');
      }
    }

    private void printFloat(Appendable out, Object arg) throws IOException {
      if (arg == null) {
        printNull(out);
        return;
      }
      double value;
      if (arg instanceof Double) {
        value = ((Double) arg).doubleValue();
      } else if (arg instanceof Float) {
        value = ((Float) arg).floatValue();
      } else if (arg instanceof BigDecimal && conversion != 'a') {
        printBigDecimal(out, (BigDecimal) arg);
        return;
      } else {
        throw mismatch(arg);
      }
      StringBuilder sb = new StringBuilder();
      boolean upper = has(UPPER);
      if (value != value) {
        sb.append(upper ? "NAN" : "NaN");
        justify(out, sb);
        return;
      }
      boolean negative = Double.compare(value, 0.0) < 0;
      double v = Math.abs(value);
      if (v == Double.POSITIVE_INFINITY) {
        if (negative) {
          sb.append(has(PAREN) ? '(' : '-');
        } else if (has(PLUS)) {
          sb.append('+');
        } else if (has(SPACE)) {
          sb.append(' ');
        }
        sb.append(upper ? "INFINITY" : "Infinity");
        if (negative && has(PAREN)) {
          sb.append(')');
        }
        justify(out, sb);
        return;
      }
      if (conversion == 'a') {
        printHex(out, sb, negative, v);
        return;
      }
      String magnitude;
      String exponent = null;
      int prec = precision == -1 ? 6 : precision;
      if (conversion == 'f') {
        magnitude = Decimal.fixed(v, prec, has(ALT));
      } else if (conversion == 'e') {
        String[] me = Decimal.scientific(v, prec, has(ALT));
        magnitude = me[0];
        exponent = me[1];
      } else {
        if (prec == 0) {
          prec = 1;
        }
        int exp10 = Decimal.roundedExponent(v, prec);
        if (v == 0 || (exp10 >= -4 && exp10 < prec)) {
          magnitude = Decimal.fixed(v, v == 0 ? prec - 1 : prec - 1 - exp10, false);
        } else {
          String[] me = Decimal.scientific(v, prec - 1, false);
          magnitude = me[0];
          exponent = me[1];
        }
      }
      String suffix = exponent == null ? "" : (upper ? "E" : "e") + exponent;
      signed(sb, negative, magnitude, suffix.length());
      if (negative && has(PAREN)) {
        sb.insert(sb.length() - 1, suffix);
      } else {
        sb.append(suffix);
      }
      justify(out, sb);
    }

    /**
     * A BigDecimal in e, f or g: its exact digits rounded half up. A zero's exponent is minus
     * its scale, and g prints a zero of another scale than 0 in the scientific form.
     */
    private void printBigDecimal(Appendable out, BigDecimal value) throws IOException {
      boolean negative = value.signum() < 0;
      Decimal.Digits d = Decimal.digits(value);
      boolean zero = value.signum() == 0;
      String magnitude;
      String exponent = null;
      int prec = precision == -1 ? 6 : precision;
      boolean scientific = conversion == 'e';
      int digits = prec;
      if (conversion == 'g') {
        if (prec == 0) {
          prec = 1;
        }
        int exp10 = zero ? 0 : Decimal.round(d, prec).k - 1;
        scientific = zero ? value.scale() != 0 : exp10 < -4 || exp10 >= prec;
        digits = scientific ? prec - 1 : zero ? prec - 1 : prec - 1 - exp10;
      }
      if (scientific) {
        String[] me = Decimal.scientific(d, zero, digits, has(ALT));
        magnitude = me[0];
        exponent = zero ? Decimal.exponentText(-(long) value.scale()) : me[1];
      } else {
        magnitude = Decimal.fixed(d, zero, digits, conversion == 'f' && has(ALT));
      }
      StringBuilder sb = new StringBuilder();
      String suffix = exponent == null ? "" : (has(UPPER) ? "E" : "e") + exponent;
      signed(sb, negative, magnitude, suffix.length());
      if (negative && has(PAREN)) {
        sb.insert(sb.length() - 1, suffix);
      } else {
        sb.append(suffix);
      }
      justify(out, sb);
    }

    private void printHex(Appendable out, StringBuilder sb, boolean negative, double v)
        throws IOException {
      if (negative) {
        sb.append('-');
      } else if (has(PLUS)) {
        sb.append('+');
      } else if (has(SPACE)) {
        sb.append(' ');
      }
      String s = hexDouble(v, precision);
      int p = s.indexOf('p');
      String mantissa = s.substring(0, p);
      sb.append("0x");
      if (has(ZERO)) {
        for (int k = sb.length() + s.length(); k < width; k++) {
          sb.append('0');
        }
      }
      sb.append(mantissa).append('p').append(s, p + 1, s.length());
      justify(out, has(UPPER) ? sb.toString().toUpperCase() : sb);
    }

    /** The hexadecimal text of a positive finite value without "0x", rounded to precision. */
    private static String hexDouble(double v, int prec) {
      if (v == 0) {
        StringBuilder zero = new StringBuilder("0.0");
        for (int k = 1; k < prec; k++) {
          zero.append('0');
        }
        return zero.append("p0").toString();
      }
      if (prec == -1 || prec >= 13) {
        String s = Double.toHexString(v).substring(2);
        if (prec < 13) {
          return s;
        }
        int p = s.indexOf('p');
        StringBuilder sb = new StringBuilder(s.substring(0, p));
        int fraction = sb.length() - sb.indexOf(".") - 1;
        for (int k = fraction; k < prec; k++) {
          sb.append('0');
        }
        return sb.append(s, p, s.length()).toString();
      }
      if (prec == 0) {
        prec = 1;
      }
      long bits = Double.doubleToRawLongBits(v);
      int biased = (int) (bits >>> 52) & 0x7ff;
      long significand = bits & 0xfffffffffffffL;
      int exponent;
      if (biased == 0) {
        // Normalise a subnormal value: its leading one becomes the implicit bit.
        int shift = Long.numberOfLeadingZeros(significand) - 11;
        significand = (significand << shift) & 0xfffffffffffffL;
        exponent = -1022 - shift;
      } else {
        exponent = biased - 1023;
      }
      long full = significand | (1L << 52);
      int drop = 52 - 4 * prec;
      long kept = full >>> drop;
      long rest = full & ((1L << drop) - 1);
      long half = 1L << (drop - 1);
      if (rest > half || (rest == half && (kept & 1) != 0)) {
        kept++;
      }
      if ((kept >>> (4 * prec)) > 1) {
        kept >>>= 1;
        exponent++;
      }
      long fraction = kept & ((1L << (4 * prec)) - 1);
      StringBuilder sb = new StringBuilder("1.");
      String hex = Long.toHexString(fraction);
      for (int k = hex.length(); k < prec; k++) {
        sb.append('0');
      }
      return sb.append(hex).append('p').append(exponent).toString();
    }
  }

  // ---- Decimal digits of doubles ----

  /**
   * Fixed and scientific text from the shortest digits that round back to the value (those
   * Double.toString prints), rounded half up to the asked length and padded with zeros.
   */
  private static final class Decimal {
    private Decimal() {}

    /** Digits without leading zeros and exponent k: the value is 0.digits * 10^k. */
    private static final class Digits {
      char[] digits;
      int k;
    }

    private static Digits shortest(double v) {
      Digits d = new Digits();
      if (v == 0) {
        d.digits = new char[] {'0'};
        d.k = 1;
        return d;
      }
      String s = Double.toString(v);
      int e = s.indexOf('E');
      String mantissa = e < 0 ? s : s.substring(0, e);
      int exp = e < 0 ? 0 : Integer.parseInt(s.substring(e + 1));
      int dot = mantissa.indexOf('.');
      String all = mantissa.substring(0, dot) + mantissa.substring(dot + 1);
      int k = dot + exp;
      int lead = 0;
      while (lead < all.length() - 1 && all.charAt(lead) == '0') {
        lead++;
      }
      k -= lead;
      int end = all.length();
      while (end > lead + 1 && all.charAt(end - 1) == '0') {
        end--;
      }
      d.digits = all.substring(lead, end).toCharArray();
      d.k = k;
      return d;
    }

    /** The digits rounded half up to keep significant digits (none or fewer leave zero). */
    private static Digits round(Digits d, int keep) {
      if (keep >= d.digits.length) {
        return d;
      }
      Digits r = new Digits();
      if (keep < 0 || (keep == 0 && d.digits[0] < '5')) {
        r.digits = new char[] {'0'};
        r.k = 1;
        return r;
      }
      if (keep == 0) {
        r.digits = new char[] {'1'};
        r.k = d.k + 1;
        return r;
      }
      char[] out = new char[keep];
      System.arraycopy(d.digits, 0, out, 0, keep);
      r.k = d.k;
      if (d.digits[keep] >= '5') {
        int i = keep - 1;
        while (i >= 0 && out[i] == '9') {
          out[i] = '0';
          i--;
        }
        if (i < 0) {
          char[] grown = new char[keep];
          grown[0] = '1';
          for (int j = 1; j < keep; j++) {
            grown[j] = '0';
          }
          out = grown;
          r.k++;
        } else {
          out[i]++;
        }
      }
      r.digits = out;
      return r;
    }

    /** The exact digits of a BigDecimal's magnitude. */
    static Digits digits(BigDecimal value) {
      Digits d = new Digits();
      if (value.signum() == 0) {
        d.digits = new char[] {'0'};
        d.k = 1;
        return d;
      }
      BigDecimal s = value.abs().stripTrailingZeros();
      d.digits = s.unscaledValue().toString().toCharArray();
      d.k = (int) Math.max(Integer.MIN_VALUE / 2,
          Math.min(Integer.MAX_VALUE / 2, (long) d.digits.length - s.scale()));
      return d;
    }

    static String fixed(double v, int prec, boolean dot) {
      return fixed(shortest(v), v == 0, prec, dot);
    }

    static String fixed(Digits d, boolean isZero, int prec, boolean dot) {
      if (!isZero) {
        d = round(d, d.k + prec);
      }
      StringBuilder sb = new StringBuilder();
      boolean zero = d.digits.length == 1 && d.digits[0] == '0';
      int k = zero ? 1 : d.k;
      if (k <= 0) {
        sb.append('0');
      } else {
        for (int i = 0; i < k; i++) {
          sb.append(i < d.digits.length && !zero ? d.digits[i] : '0');
        }
      }
      if (prec > 0 || dot) {
        sb.append('.');
      }
      for (int i = 0; i < prec; i++) {
        int at = k + i;
        sb.append(!zero && at >= 0 && at < d.digits.length ? d.digits[at] : '0');
      }
      return sb.toString();
    }

    /** The mantissa and the signed exponent of at least two digits. */
    static String[] scientific(double v, int prec, boolean dot) {
      return scientific(shortest(v), v == 0, prec, dot);
    }

    static String[] scientific(Digits d, boolean isZero, int prec, boolean dot) {
      int exp = 0;
      if (!isZero) {
        d = round(d, prec + 1);
        exp = d.k - 1;
      }
      StringBuilder sb = new StringBuilder();
      sb.append(d.digits[0]);
      if (prec > 0 || dot) {
        sb.append('.');
      }
      for (int i = 1; i <= prec; i++) {
        sb.append(i < d.digits.length ? d.digits[i] : '0');
      }
      return new String[] {sb.toString(), exponentText(exp)};
    }

    /** The signed exponent of at least two digits. */
    static String exponentText(long exp) {
      long mag = Math.abs(exp);
      return (exp < 0 ? "-" : "+") + (mag < 10 ? "0" : "") + mag;
    }

    /** The decimal exponent of the value rounded to prec significant digits. */
    static int roundedExponent(double v, int prec) {
      if (v == 0) {
        return 0;
      }
      return round(shortest(v), prec).k - 1;
    }
  }

  // ---- Dates and times ----

  private static boolean isDateTimeSuffix(char c) {
    return "HIklMSLNpzZsQBbhAaCYyjmdeRTrDFc".indexOf(c) >= 0;
  }

  /** The calendar fields of a millisecond count in the default time zone and their texts. */
  private static final class DateText {
    private DateText() {}

    private static final String[] MONTHS = {"January", "February", "March", "April", "May",
        "June", "July", "August", "September", "October", "November", "December"};
    private static final String[] DAYS = {"Sunday", "Monday", "Tuesday", "Wednesday",
        "Thursday", "Friday", "Saturday"};

    private long millis;
    private int offsetSeconds;
    private String zoneName;
    private int year; // in its era: 1 BC is 1
    private int month; // 0-11
    private int day;
    private int dayOfYear;
    private int weekday; // 0 is Sunday
    private int millisOfDay;

    static void append(StringBuilder sb, char c, long millis) {
      DateText t = new DateText();
      t.set(millis);
      t.field(sb, c);
    }

    /** A field of a calendar's time, in the calendar's zone and on its calendar. */
    static void append(StringBuilder sb, char c, Calendar cal) {
      DateText t = new DateText();
      Calendar copy = (Calendar) cal.clone();
      t.millis = copy.getTimeInMillis();
      int dst = copy.get(Calendar.DST_OFFSET);
      t.offsetSeconds = (copy.get(Calendar.ZONE_OFFSET) + dst) / 1000;
      t.zoneName = copy.getTimeZone().getDisplayName(dst != 0, TimeZone.SHORT);
      t.year = copy.get(Calendar.YEAR);
      t.month = copy.get(Calendar.MONTH);
      t.day = copy.get(Calendar.DAY_OF_MONTH);
      t.dayOfYear = copy.get(Calendar.DAY_OF_YEAR);
      t.weekday = copy.get(Calendar.DAY_OF_WEEK) - 1;
      t.millisOfDay = copy.get(Calendar.HOUR_OF_DAY) * 3600000 + copy.get(Calendar.MINUTE) * 60000
          + copy.get(Calendar.SECOND) * 1000 + copy.get(Calendar.MILLISECOND);
      t.field(sb, c);
    }

    private void set(long ms) {
      millis = ms;
      TimeZone zone = TimeZone.defaultRef();
      offsetSeconds = zone.getOffset(ms) / 1000;
      zoneName = zone.getDisplayName(zone.inDaylightTime(new Date(ms)), TimeZone.SHORT);
      // The offset moves the time of day and carries into the day, so no sum overflows.
      long ofDay = Math.floorMod(ms, 86400000L) + offsetSeconds * 1000L;
      long days = Math.floorDiv(ms, 86400000L) + Math.floorDiv(ofDay, 86400000L);
      millisOfDay = (int) Math.floorMod(ofDay, 86400000L);
      long[] f = GregorianDays.fields(days);
      long y = f[0];
      month = (int) f[1];
      day = (int) f[2];
      dayOfYear = (int) f[3];
      weekday = (int) f[4];
      year = (int) (y <= 0 ? 1 - y : y);
    }

    private static void pad(StringBuilder sb, long value, int width) {
      String s = Long.toString(value);
      for (int k = s.length(); k < width; k++) {
        sb.append('0');
      }
      sb.append(s);
    }

    private void field(StringBuilder sb, char c) {
      int hour = millisOfDay / 3600000;
      switch (c) {
        case 'H':
          pad(sb, hour, 2);
          break;
        case 'I':
          pad(sb, hour % 12 == 0 ? 12 : hour % 12, 2);
          break;
        case 'k':
          sb.append(hour);
          break;
        case 'l':
          sb.append(hour % 12 == 0 ? 12 : hour % 12);
          break;
        case 'M':
          pad(sb, millisOfDay / 60000 % 60, 2);
          break;
        case 'S':
          pad(sb, millisOfDay / 1000 % 60, 2);
          break;
        case 'L':
          pad(sb, millisOfDay % 1000, 3);
          break;
        case 'N':
          pad(sb, millisOfDay % 1000 * 1000000L, 9);
          break;
        case 'p':
          sb.append(hour < 12 ? "am" : "pm");
          break;
        case 'z':
          int minutes = offsetSeconds / 60;
          sb.append(minutes < 0 ? '-' : '+');
          pad(sb, Math.abs(minutes) / 60 * 100 + Math.abs(minutes) % 60, 4);
          break;
        case 'Z':
          sb.append(zoneName);
          break;
        case 's':
          sb.append(millis / 1000);
          break;
        case 'Q':
          sb.append(millis);
          break;
        case 'B':
          sb.append(MONTHS[month]);
          break;
        case 'b':
        case 'h':
          sb.append(MONTHS[month], 0, 3);
          break;
        case 'A':
          sb.append(DAYS[weekday]);
          break;
        case 'a':
          sb.append(DAYS[weekday], 0, 3);
          break;
        case 'C':
          pad(sb, year / 100, 2);
          break;
        case 'Y':
          pad(sb, year, 4);
          break;
        case 'y':
          pad(sb, year % 100, 2);
          break;
        case 'j':
          pad(sb, dayOfYear, 3);
          break;
        case 'm':
          pad(sb, month + 1, 2);
          break;
        case 'd':
          pad(sb, day, 2);
          break;
        case 'e':
          sb.append(day);
          break;
        case 'R':
          fields(sb, "H:M");
          break;
        case 'T':
          fields(sb, "H:M:S");
          break;
        case 'r':
          fields(sb, "I:M:S ");
          sb.append(hour < 12 ? "AM" : "PM");
          break;
        case 'D':
          fields(sb, "m/d/y");
          break;
        case 'F':
          fields(sb, "Y-m-d");
          break;
        default: // 'c'
          fields(sb, "a b d T Z Y");
          break;
      }
    }

    /** Letters are fields, other characters are copied. */
    private void fields(StringBuilder sb, String layout) {
      for (int i = 0; i < layout.length(); i++) {
        char c = layout.charAt(i);
        if (Character.isLetter(c)) {
          field(sb, c);
        } else {
          sb.append(c);
        }
      }
    }
  }
}
