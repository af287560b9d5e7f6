import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.util.DuplicateFormatFlagsException;
import java.util.FormatFlagsConversionMismatchException;
import java.util.Formattable;
import java.util.FormattableFlags;
import java.util.Formatter;
import java.util.FormatterClosedException;
import java.util.IllegalFormatCodePointException;
import java.util.IllegalFormatConversionException;
import java.util.IllegalFormatException;
import java.util.IllegalFormatFlagsException;
import java.util.IllegalFormatPrecisionException;
import java.util.IllegalFormatWidthException;
import java.util.MissingFormatArgumentException;
import java.util.MissingFormatWidthException;
import java.util.Random;
import java.util.UnknownFormatConversionException;
import java.util.UnknownFormatFlagsException;

/**
 * Formatter's tables: format strings by argument kinds, malformed specifiers and their
 * exceptions, dates and times over long millis, Formattable, the printf and format roads of
 * String, PrintStream and PrintWriter, and a seeded table of random specifiers over doubles and
 * integers.
 */
public class FormatTables {
  static String run(String format, Object... args) {
    try {
      return "[" + String.format(format, args) + "]";
    } catch (IllegalFormatException e) {
      return e.getClass().getName() + ": " + e.getMessage();
    } catch (RuntimeException e) {
      return e.toString();
    }
  }

  static final double[] DOUBLES = {0.0, -0.0, 0.1, 0.15, 0.25, 1.005, 2.5, -3.75, 123456.789,
      9.9999999e-5, 0.0001, 1e-5, 999999.5, 9999995.0, 1e7, 1.5e300, Double.MAX_VALUE,
      Double.MIN_VALUE, Double.MIN_NORMAL, 2.5e-320, Double.NaN, Double.POSITIVE_INFINITY,
      Double.NEGATIVE_INFINITY, Math.PI, -Math.E, 0.5, 0.05, 0.005, 5e-5, 1234567.0, 4.35,
      Math.pow(2, 60)};

  static final Object[] KINDS = {0, -1, Integer.MIN_VALUE, Integer.MAX_VALUE, 1234567, -42L,
      Long.MIN_VALUE, (byte) -1, (byte) 100, (short) -5, (short) 31000, 'c', '\u00e9', "str",
      null, true, false, 3.5f, -0.1f, 1.5, new Object[0].length, 0x1F600};

  static final String[] KIND_FORMATS = {"%d", "%5d", "%-5d|", "%05d", "%+d", "% d", "%(d",
      "%,d", "%+,(012d", "%x", "%X", "%#x", "%08x", "%#010X", "%o", "%#o", "%c", "%C", "%-3c|",
      "%s", "%S", "%10s", "%-10s|", "%.2s", "%5.1S", "%b", "%B", "%.3b", "%h", "%H", "%e",
      "%f", "%g", "%a", "%tH", "%TB", "%%", "%n", "%5%|", "%-5%|", "%(x", "%+o", "% x"};

  static final String[] DOUBLE_FORMATS = {"%e", "%E", "%.0e", "%#.0e", "%.3e", "%12.4e",
      "%-12.2e|", "%+e", "%(e", "%012e", "%.17e", "%f", "%.0f", "%#.0f", "%.1f", "%.2f",
      "%.10f", "%,.2f", "%+,015.2f", "%(,.2f", "% 010.3f", "%-10.1f|", "%g", "%G", "%.0g",
      "%.1g", "%.3g", "%.10g", "%,g", "%(g", "%+012.4g", "%a", "%A", "%.0a", "%.1a", "%.3a",
      "%.12a", "%.14a", "%+010a", "%-14.2a|", "% a", "%s", "%.3s", "%b", "%h"};

  static final String[] MALFORMED = {"%", "%.q", "%0$s", "%.f", "%-5", "%5", "%t", "%5t",
      "%t5", "%tq", "%t%", "%-d", "%#d", "%,x", "%+ d", "%-05d", "%5n", "%-n", "%.2n", "%.2%",
      "%+%", "%-%", "%-5c", "%#c", "%.2c", "%#b", "%#h", "%,s", "%0s", "%+s", "%(s", "% s",
      "%Td", "%<s", "%3$s", "%2$s %<s %s", "%#x", "%(x", "%99999999999d", "%.99999999999f",
      "%99999999999$d", "%1$-s", "%-1$5.2f", "%q", "%Q", "%D", "%F", "%tH", "%ss", "%,e",
      "%#g", "%(a", "%,a", "%.5d", "%--5d", "%##x", "%<<s", "%,,d", "%.2tH", "%#tH", "%-tH",
      "%0tH", "%s %s %s", "%1$s %1$s %2$s", "%2$s %s %s", "%<d"};

  static final long[] MILLIS = {0L, -1L, 999L, 1234567890123L, -12219292800000L,
      -12219292800001L, -62135769600001L, -100000000000000L, 951782400000L, 1700000000000L,
      43200000L, 46799999L, 4102444800000L, -2208988800000L, -2208988800001L, 253402300799999L,
      // Daylight-time edges: Europe/Berlin, America/New_York, Australia/Lord_Howe (half an hour)
      // in 2024, each instant and the millisecond before it.
      1711846800000L, 1711846799999L, 1729990800000L, 1729990799999L, 1710054000000L,
      1710053999999L, 1730613600000L, 1730613599999L, 1712415600000L, 1712415599999L,
      1728142200000L, 1728142199999L};

  static final String SUFFIXES = "HIklMSLNpzZsQBbhAaCYyjmdeRTrDFc";

  static class Point implements Formattable {
    public void formatTo(Formatter f, int flags, int width, int precision) {
      StringBuilder sb = new StringBuilder("P<");
      sb.append((flags & FormattableFlags.LEFT_JUSTIFY) != 0 ? "L" : "-");
      sb.append((flags & FormattableFlags.UPPERCASE) != 0 ? "U" : "-");
      sb.append((flags & FormattableFlags.ALTERNATE) != 0 ? "A" : "-");
      sb.append(' ').append(width).append(' ').append(precision).append('>');
      f.format("%s", sb);
    }
  }

  /** Every date and time suffix over MILLIS, in the default time zone. */
  static void dates() {
    for (long m : MILLIS) {
      StringBuilder line = new StringBuilder().append(m).append(':');
      for (int i = 0; i < SUFFIXES.length(); i++) {
        line.append(' ').append(run("%t" + SUFFIXES.charAt(i), m));
        line.append(run("%T" + SUFFIXES.charAt(i), m));
      }
      line.append(' ').append(run("%-12tR|%8tT|%<tQ", m, m));
      System.out.println(line);
    }
  }

  public static void main(String[] args) throws IOException {
    if (args.length > 0 && args[0].equals("dates")) {
      // The date table alone, run under several TZ values.
      dates();
      // The extremes: before every zone's data, and far beyond its transitions (a year before
      // the last one java's calendar holds, where java drops daylight time beginning then).
      long farYear = Long.MAX_VALUE - 365L * 86400000L;
      System.out.println(run("%tc %<tz", Long.MIN_VALUE) + run("%tc %<tz", farYear)
          + run("%tc", farYear - 182L * 86400000L));
      return;
    }
    for (String format : KIND_FORMATS) {
      StringBuilder line = new StringBuilder(format).append(':');
      for (Object arg : KINDS) {
        line.append(' ').append(run(format, arg));
      }
      System.out.println(line);
    }
    for (String format : DOUBLE_FORMATS) {
      StringBuilder line = new StringBuilder(format).append(':');
      for (double d : DOUBLES) {
        line.append(' ').append(run(format, d));
      }
      line.append(' ').append(run(format, 0.1f)).append(' ').append(run(format, 1e10f));
      line.append(' ').append(run(format, Float.MIN_VALUE)).append(' ')
          .append(run(format, -Float.MAX_VALUE)).append(' ').append(run(format, Float.NaN));
      System.out.println(line);
    }
    for (String format : MALFORMED) {
      System.out.println(format + " -> " + run(format, "x", 7));
    }
    System.out.println(run("%s", (Object[]) null) + run("%2$s", (Object[]) null)
        + run("%d %<x %<o %1$c", 65) + run("%3$s %1$s %<s %s %s", "a", "b", "c"));
    dates();
    System.out.println(run("%tc", (Object) null) + run("%Tc", (Object) null)
        + run("%tH", 5) + run("%tH", "s"));
    Point p = new Point();
    for (String format : new String[] {"%s", "%S", "%-8s", "%#s", "%#-9.3S", "%.2s"}) {
      System.out.println(format + " " + run(format, p));
    }
    exceptions();
    destinations();
    random(args.length > 0 ? Integer.parseInt(args[0]) : 600);
  }

  static void exceptions() {
    IllegalArgumentException[] all = {new DuplicateFormatFlagsException("-"),
        new UnknownFormatConversionException("q"),
        new IllegalFormatConversionException('d', String.class),
        new IllegalFormatFlagsException("-0"), new IllegalFormatPrecisionException(3),
        new IllegalFormatWidthException(-4), new FormatFlagsConversionMismatchException("#", 'd'),
        new MissingFormatArgumentException("%s"), new MissingFormatWidthException("%-s"),
        new UnknownFormatFlagsException("x"), new IllegalFormatCodePointException(0x110000),
        new IllegalFormatCodePointException(-5)};
    for (IllegalArgumentException e : all) {
      System.out.println(e + " " + (e instanceof IllegalFormatException));
    }
    System.out.println(new DuplicateFormatFlagsException("+").getFlags()
        + new UnknownFormatConversionException("z").getConversion()
        + new IllegalFormatConversionException('x', Integer.class).getConversion()
        + new IllegalFormatConversionException('x', Integer.class).getArgumentClass().getName()
        + new IllegalFormatFlagsException("(").getFlags()
        + new IllegalFormatPrecisionException(9).getPrecision()
        + new IllegalFormatWidthException(8).getWidth()
        + new FormatFlagsConversionMismatchException(",", 'c').getFlags()
        + new FormatFlagsConversionMismatchException(",", 'c').getConversion()
        + new MissingFormatArgumentException("%9$s").getFormatSpecifier()
        + new MissingFormatWidthException("%0d").getFormatSpecifier()
        + new UnknownFormatFlagsException("!").getFlags()
        + new IllegalFormatCodePointException(77).getCodePoint());
    Runnable[] nulls = {
        new Runnable() { public void run() { new DuplicateFormatFlagsException(null); } },
        new Runnable() { public void run() { new UnknownFormatConversionException(null); } },
        new Runnable() { public void run() { new IllegalFormatConversionException('d', null); } },
        new Runnable() { public void run() { new IllegalFormatFlagsException(null); } },
        new Runnable() { public void run() { new FormatFlagsConversionMismatchException(null, 'c'); } },
        new Runnable() { public void run() { new MissingFormatArgumentException(null); } },
        new Runnable() { public void run() { new MissingFormatWidthException(null); } },
        new Runnable() { public void run() { new UnknownFormatFlagsException(null); } },
        new Runnable() { public void run() { String.format(null); } },
        new Runnable() { public void run() { new Formatter().format(null); } }};
    for (Runnable r : nulls) {
      try {
        r.run();
        System.out.println("no exception");
      } catch (NullPointerException e) {
        System.out.println("NullPointerException");
      }
    }
  }

  static void destinations() throws IOException {
    System.out.printf("printf %d %s%n", 42, "out");
    System.out.format("format %5.2f|%n", Math.PI).printf("chained %x%n", 255);
    StringWriter sw = new StringWriter();
    PrintWriter pw = new PrintWriter(sw);
    pw.printf("%s-%d", "pw", 1).format("/%e", 1.0);
    pw.flush();
    System.out.println(sw);
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    PrintStream ps = new PrintStream(bytes, true, "UTF-8");
    ps.printf("%c%c", 'x', 0xe9);
    ps.close();
    ps.printf("after close %d", 1);
    System.out.println(bytes.size() + " " + ps.checkError());
    StringBuilder sb = new StringBuilder("pre:");
    Formatter f = new Formatter(sb);
    f.format("%s=%d", "a", 1).format(";%b", (Object) null);
    System.out.println(f.toString() + " " + (f.out() == sb) + " " + f.ioException());
    try {
      f.format("%d", "bad");
    } catch (IllegalFormatConversionException e) {
      System.out.println("kept " + sb);
    }
    f.close();
    f.close();
    try {
      f.format("x");
    } catch (FormatterClosedException e) {
      System.out.println("closed: " + e);
    }
    try {
      f.toString();
    } catch (FormatterClosedException e) {
      System.out.println("closed toString");
    }
    Formatter failing = new Formatter(new Appendable() {
      public Appendable append(CharSequence csq) throws IOException {
        throw new IOException("full");
      }

      public Appendable append(CharSequence csq, int start, int end) throws IOException {
        throw new IOException("full");
      }

      public Appendable append(char c) throws IOException {
        throw new IOException("full");
      }
    });
    failing.format("%s", "x");
    System.out.println("failing: " + failing.ioException());
    ByteArrayOutputStream sink = new ByteArrayOutputStream();
    Formatter overStream = new Formatter(sink, "UTF-8");
    overStream.format("%s|%c", "\u00e9t\u00e9", 0x20ac);
    System.out.println("before flush " + sink.size());
    overStream.flush();
    System.out.println("after flush " + sink.size() + " " + new String(sink.toByteArray(), "UTF-8"));
    overStream.close();
    Formatter plain = new Formatter(sink);
    plain.format("%d", 12345).close();
    System.out.println("plain " + sink.size());
    try {
      new Formatter(sink, "no-such-charset");
    } catch (java.io.UnsupportedEncodingException e) {
      System.out.println("UnsupportedEncodingException " + e.getMessage());
    }
    try {
      new Formatter((PrintStream) null);
    } catch (NullPointerException e) {
      System.out.println("null PrintStream");
    }
    Formatter toStream = new Formatter(System.out);
    toStream.format("through PrintStream %s%n", "ok").flush();
    Formatter mixed = new Formatter();
    try {
      mixed.format("ok %s %q", "a");
    } catch (UnknownFormatConversionException e) {
      System.out.println("parsed first: [" + mixed + "]");
    }
    try {
      mixed.format("ok %s %d", "a", "b");
    } catch (IllegalFormatConversionException e) {
      System.out.println("printed up to: [" + mixed + "]");
    }
  }

  /** The text of one specifier through one of four roads, chosen by road. */
  static String through(int road, String format, Object arg) {
    try {
      switch (road) {
        case 0:
          return "[" + String.format(format, arg) + "]";
        case 1: {
          StringWriter sw = new StringWriter();
          PrintWriter pw = new PrintWriter(sw);
          pw.format(format, arg).flush();
          return "[" + sw + "]";
        }
        case 2: {
          ByteArrayOutputStream bytes = new ByteArrayOutputStream();
          PrintStream ps = new PrintStream(bytes);
          ps.printf(format, arg).flush();
          return "[" + bytes.toString() + "]";
        }
        default:
          return "[" + new Formatter(new StringBuilder()).format(format, arg) + "]";
      }
    } catch (IllegalFormatException e) {
      return e.getClass().getName() + ": " + e.getMessage();
    }
  }

  /** Seeded random specifiers; the argument gives their number (600 by default). */
  static void random(int count) {
    Random r = new Random(20261228L);
    String flags = "-#+ 0,(";
    String conversions = "dxXoeEfgGaAsSbc";
    for (int i = 0; i < count; i++) {
      StringBuilder f = new StringBuilder("%");
      int nf = r.nextInt(3);
      for (int k = 0; k < nf; k++) {
        f.append(flags.charAt(r.nextInt(flags.length())));
      }
      if (r.nextInt(3) > 0) {
        f.append(r.nextInt(25));
      }
      if (r.nextBoolean()) {
        f.append('.').append(r.nextInt(20));
      }
      char c = conversions.charAt(r.nextInt(conversions.length()));
      f.append(c);
      Object arg;
      switch (r.nextInt(6)) {
        case 0:
          arg = r.nextInt();
          break;
        case 1:
          arg = r.nextLong() >> r.nextInt(64);
          break;
        case 2:
          arg = Double.longBitsToDouble(r.nextLong());
          break;
        case 3:
          arg = Float.intBitsToFloat(r.nextInt());
          break;
        case 4:
          arg = (short) r.nextInt();
          break;
        default:
          arg = (r.nextDouble() - 0.5) * Double.parseDouble("1e" + (r.nextInt(40) - 20));
      }
      String shown = arg instanceof Double
          ? Long.toHexString(Double.doubleToRawLongBits((Double) arg))
          : arg instanceof Float ? Integer.toHexString(Float.floatToRawIntBits((Float) arg))
                                 : arg.toString();
      System.out.println(f + " " + shown + " " + through(i % 4, f.toString(), arg));
    }
  }
}
