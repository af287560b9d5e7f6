import java.math.BigDecimal;
import java.math.BigInteger;
import java.math.RoundingMode;
import java.text.AttributedCharacterIterator;
import java.text.ChoiceFormat;
import java.text.DecimalFormat;
import java.text.DecimalFormatSymbols;
import java.text.FieldPosition;
import java.text.NumberFormat;
import java.text.ParseException;
import java.text.ParsePosition;
import java.util.Currency;
import java.util.Locale;
import java.util.Map;
import java.util.Random;
import java.util.TreeMap;

/**
 * DecimalFormat and NumberFormat over tables: patterns and their round trips through
 * toPattern, every rounding mode over halfway and seeded doubles, longs, BigDecimal and
 * BigInteger; parsing with its positions, error indexes and result types; fields and
 * attributes; the factories of a sample of locales; malformed patterns. Arguments: a seed and
 * a count of random values (defaults 1 and 300).
 */
public class DecimalFormats {
  static final String[] PATTERNS = {"#,##0.###", "#.##", ".##", "##.##", "0", "#", "0.0", "#,#,##0",
      "000,000", "0.###E0", "##0.#####E0", "00.###E00", "#E0", "0.E0", "##0.##E0", "'x'#%",
      "#\u2030", "\u00a4#,##0.00", "\u00a4\u00a4 #", "#;(#)", "0.0;-", "#,##0.00;'neg'#", "#.",
      "0.#E0", "##,##0.0", ".", "#0.00#", "'a''b'0", "0%;0%", "#x0", "0x.", "0xE0", "x%0",
      "0'.'", "#,##0.0#;(#)x'y'", "'#'#", "0;x#x", "0.00000000000000000000", "#,##0.00 \u00a4",
      "0.000E00;(0.000E00)", "##0.0##E0", "#,##0.###;#,##0.###-", "abc", "0;", "-#", "0-",
      "#E00#", "#E0.0", "\u00a4\u00a4\u00a4#", "E0", "#,####", "0.0%", "#,##0%", "#.#\u2030",
      "'%'0''", "0.00;0.00-", "\u00a4 #,##0.00;\u00a4 -#,##0.00"};
  static final String[] BAD = {"#.#.#", "%%", "%\u2030", "#0#", "0.0#0", "#,", "0E", "0E#",
      "'abc", "0;0;0", "#.##,#", "0.0E0.0", "0,E0", "##0.0E0,0", "0.,0", ";", ";0", ".E0",
      "0x#", "0x,", "0E0E00E0"};
  static final double[] DOUBLES = {0, -0.0, 0.5, -0.5, 1.5, 2.5, 0.125, 0.135, 0.005, 0.0006,
      0.004, -0.125, 1.005, 2.675, 0.1, 1e-5, 0.015, 1234.5678, -1234.5678, 123456789, 1e15,
      1e17, 1e-10, 9.995, 99.95, 0.045, 1.0 / 3, 2.0 / 3, 1e300, -1e-300, Double.MIN_VALUE,
      Double.MAX_VALUE, Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY,
      4.35, 0.35, 1e22, 5e-324, 123.456e-7, 0.99999, 999999.5};
  static final long[] LONGS = {0, 1, -1, 5, 15, 25, 1234567, -1234567, 999999999999L,
      Long.MAX_VALUE, Long.MIN_VALUE, Long.MAX_VALUE / 100, 100000000000000000L};
  static final String[] DECIMALS = {"0", "-0.001", "2.675", "2.665", "0.125", "-0.125",
      "1E+400", "1E-400", "123456789012345678901234567890.987654321", "-0.00", "5.5", "0.0006",
      "99.995", "1.0000000000000000000000000000005"};
  static final String[] INTEGERS = {"0", "123456789012345678901234567890",
      "-123456789012345678901234567890", "9223372036854775808", "-9223372036854775809", "5"};

  /** Powers of ten from 1e-10 to 1e9, written out (no Math.pow in the values). */
  static final double[] POWERS = {1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1,
      1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

  static final DecimalFormatSymbols US = DecimalFormatSymbols.getInstance(Locale.US);

  public static void main(String[] args) {
    long seed = args.length > 0 ? Long.parseLong(args[0]) : 1;
    int count = args.length > 1 ? Integer.parseInt(args[1]) : 300;
    patterns();
    badPatterns();
    rounding();
    bigNumbers();
    parsing();
    fields();
    locales();
    setters();
    currencies();
    seeded(seed, count);
  }

  static String formatAll(DecimalFormat d) {
    StringBuilder b = new StringBuilder();
    for (double v : DOUBLES) {
      b.append(' ').append(safe(d, v));
    }
    b.append(" |");
    for (long v : LONGS) {
      b.append(' ').append(safe(d, v));
    }
    b.append(" |");
    for (String v : DECIMALS) {
      b.append(' ').append(safe(d, new BigDecimal(v)));
    }
    for (String v : INTEGERS) {
      b.append(' ').append(safe(d, new BigInteger(v)));
    }
    return b.toString();
  }

  static String safe(DecimalFormat d, Object v) {
    try {
      String s = d.format(v);
      return s.length() > 60 ? s.substring(0, 30) + "~" + s.length() : s;
    } catch (RuntimeException e) {
      return e.getClass().getSimpleName();
    }
  }

  static void patterns() {
    System.out.println("== patterns");
    for (String p : PATTERNS) {
      DecimalFormat d = new DecimalFormat(p, US);
      System.out.println("[" + p + "] -> [" + d.toPattern() + "] [" + d.toLocalizedPattern()
          + "] int " + d.getMinimumIntegerDigits() + ".." + d.getMaximumIntegerDigits()
          + " frac " + d.getMinimumFractionDigits() + ".." + d.getMaximumFractionDigits()
          + " g " + d.isGroupingUsed() + d.getGroupingSize() + " m " + d.getMultiplier()
          + " dsa " + d.isDecimalSeparatorAlwaysShown() + " affixes [" + d.getPositivePrefix()
          + "][" + d.getPositiveSuffix() + "][" + d.getNegativePrefix() + "]["
          + d.getNegativeSuffix() + "] hash " + d.hashCode());
      System.out.println("  " + formatAll(d));
      DecimalFormat again = new DecimalFormat(d.toPattern(), US);
      System.out.println("  round trip " + again.equals(d) + " " + again.toPattern());
    }
  }

  static void badPatterns() {
    System.out.println("== malformed");
    for (String p : BAD) {
      try {
        DecimalFormat d = new DecimalFormat(p, US);
        System.out.println("[" + p + "] accepted: " + d.toPattern());
      } catch (IllegalArgumentException e) {
        System.out.println("[" + p + "] " + e.getMessage());
      }
    }
    try {
      new DecimalFormat("0.0", US).applyPattern(null);
    } catch (NullPointerException e) {
      System.out.println("null pattern: NullPointerException");
    }
  }

  static void rounding() {
    System.out.println("== rounding");
    for (String p : new String[] {"0.00", "0", "#,##0.#", "0.00E0", "##0.0E0", "0.#%"}) {
      DecimalFormat d = new DecimalFormat(p, US);
      for (RoundingMode m : RoundingMode.values()) {
        d.setRoundingMode(m);
        System.out.println(p + " " + m + ":" + formatAll(d));
      }
    }
  }

  static void bigNumbers() {
    System.out.println("== big numbers");
    DecimalFormat d = new DecimalFormat("#,##0.00", US);
    d.setMaximumIntegerDigits(400);
    d.setMaximumFractionDigits(400);
    System.out.println(d.format(new BigDecimal("1E+350")).length() + " "
        + d.format(new BigDecimal("1E-350")).length() + " " + d.format(1e300).length() + " "
        + d.getMaximumIntegerDigits() + " " + d.getMaximumFractionDigits() + " "
        + d.toPattern().length());
    d = new DecimalFormat("0.00", US);
    d.setMaximumIntegerDigits(3);
    System.out.println(d.format(123456.789) + " " + d.format(123456L) + " "
        + d.format(new BigDecimal("123456.789")) + " " + d.format(new BigInteger("987654")));
    d.setMultiplier(-3);
    System.out.println(d.format(12.5) + " " + d.format(-12L) + " " + d.format(Long.MAX_VALUE)
        + " " + d.format(new BigDecimal("-1.5")) + " " + d.getMultiplier());
  }

  static void parsing() {
    System.out.println("== parsing");
    String[] texts = {"1,234.5", "-1,234.50", "1.5E3", "1E-2", "12abc", "abc", "-0", "1,",
        "1,2,3", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
        "\uFFFD", "\u221E", "-\u221E", "1.0", "00012.3400", "+5", "1E", "1E+2", "1E-", ".5",
        "-", "", "0.000", "1E400", "1E-400", "12%", "1,234,567.891E-3", " 5", "5 ", "1.2.3",
        "\u0661\u0662\u0663", "0x10", "-0.0", "123456789012345678901234567890"};
    String[] patterns = {"#,##0.###", "0.0%;(0.0%)", "\u00a4#,##0.00;(\u00a4#,##0.00)",
        "#,##0.###;#,##0.###-", "0.###E0", "#\u2030", "'x'#'y'"};
    for (String p : patterns) {
      DecimalFormat d = new DecimalFormat(p, US);
      System.out.println("pattern " + p);
      for (String t : texts) {
        StringBuilder b = new StringBuilder("  [" + t + "]");
        for (int mode = 0; mode < 3; mode++) {
          d.setParseBigDecimal(mode == 1);
          d.setParseIntegerOnly(mode == 2);
          ParsePosition pos = new ParsePosition(0);
          Number n = d.parse(t, pos);
          b.append(" ").append(n).append(n == null ? "" : ":" + n.getClass().getSimpleName())
              .append("@").append(pos.getIndex()).append("/").append(pos.getErrorIndex());
        }
        System.out.println(b);
      }
      d.setParseBigDecimal(false);
      d.setParseIntegerOnly(false);
      for (String t : new String[] {"12.5%", "(12.5%)", "$1,234.50", "($7.00)", "x5y", "5-"}) {
        ParsePosition pos = new ParsePosition(0);
        System.out.print(" " + t + "=" + d.parse(t, pos) + "@" + pos.getIndex() + "/"
            + pos.getErrorIndex());
      }
      System.out.println();
    }
    DecimalFormat d = new DecimalFormat("#,##0.00", US);
    ParsePosition pos = new ParsePosition(4);
    System.out.println("offset " + d.parse("xxx 1,234.5 yyy", pos) + " " + pos);
    try {
      d.parse("xyz");
    } catch (ParseException e) {
      System.out.println(e.getMessage() + " at " + e.getErrorOffset());
    }
    try {
      System.out.println(d.parseObject("7.25") + " " + d.parseObject("7.25x"));
      d.parseObject("x");
    } catch (ParseException e) {
      System.out.println(e.getMessage() + " at " + e.getErrorOffset());
    }
    d.setMultiplier(100);
    System.out.println("multiplied " + d.parse("1234", new ParsePosition(0)) + " "
        + d.parse("1250", new ParsePosition(0)) + " " + d.parse("-0", new ParsePosition(0)));
    d.setParseBigDecimal(true);
    System.out.println("multiplied big " + d.parse("1234", new ParsePosition(0)) + " "
        + d.parse("1", new ParsePosition(0)));
    d.setMultiplier(3);
    System.out.println("thirds big " + d.parse("1", new ParsePosition(0)));
  }

  static void fields() {
    System.out.println("== fields");
    Object[] values = {1234567.891, -0.5, 12L, new BigDecimal("-98765.4321"),
        new BigInteger("-12345678901234567890"), Double.NaN, Double.NEGATIVE_INFINITY, 1e-7};
    String[] patterns = {"#,##0.###", "\u00a4#,##0.00;(\u00a4#,##0.00)", "0.###E0", "#%",
        "#,##0.00\u2030", "##0.00E00"};
    for (String p : patterns) {
      DecimalFormat d = new DecimalFormat(p, US);
      for (Object v : values) {
        StringBuilder b = new StringBuilder(p + " " + v + " ->");
        for (int f = 0; f < 2; f++) {
          FieldPosition fp = new FieldPosition(f);
          StringBuffer sb = new StringBuffer("ab");
          d.format(v, sb, fp);
          b.append(" [").append(sb).append("] ").append(fp.getBeginIndex()).append("-")
              .append(fp.getEndIndex());
        }
        for (NumberFormat.Field f : new NumberFormat.Field[] {NumberFormat.Field.INTEGER,
            NumberFormat.Field.SIGN, NumberFormat.Field.EXPONENT,
            NumberFormat.Field.GROUPING_SEPARATOR, NumberFormat.Field.CURRENCY}) {
          FieldPosition fp = new FieldPosition(f);
          d.format(v, new StringBuffer(), fp);
          b.append(" ").append(fp.getBeginIndex()).append("-").append(fp.getEndIndex());
        }
        System.out.println(b);
        AttributedCharacterIterator it = d.formatToCharacterIterator(v);
        StringBuilder runs = new StringBuilder("   ");
        for (char c = it.first(); c != AttributedCharacterIterator.DONE; c = it.next()) {
          Map<String, String> sorted = new TreeMap<>();
          for (Map.Entry<AttributedCharacterIterator.Attribute, Object> e :
              it.getAttributes().entrySet()) {
            sorted.put(e.getKey().toString(), String.valueOf(e.getValue()));
          }
          runs.append(c).append(sorted.keySet());
        }
        System.out.println(runs + " keys " + new TreeMap<>(count(it)));
      }
    }
    System.out.println(new FieldPosition(NumberFormat.Field.SIGN) + " "
        + new FieldPosition(NumberFormat.Field.SIGN, 5).equals(
            new FieldPosition(NumberFormat.Field.SIGN, 5)) + " " + NumberFormat.Field.CURRENCY);
    try {
      new DecimalFormat("0").format("text");
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
  }

  static Map<String, Integer> count(AttributedCharacterIterator it) {
    Map<String, Integer> m = new TreeMap<>();
    for (AttributedCharacterIterator.Attribute a : it.getAllAttributeKeys()) {
      m.put(a.toString(), 1);
    }
    return m;
  }

  static void locales() {
    System.out.println("== locales");
    Locale[] locales = {Locale.ROOT, Locale.ENGLISH, Locale.US, Locale.UK, Locale.GERMAN,
        Locale.GERMANY, Locale.FRENCH, Locale.FRANCE, Locale.ITALIAN, Locale.ITALY,
        new Locale("es"), new Locale("es", "ES"), Locale.JAPANESE, Locale.JAPAN,
        Locale.CHINESE, Locale.CHINA, Locale.TAIWAN, new Locale("ru"), new Locale("ru", "RU"),
        new Locale("de", "CH"), new Locale("ar", "EG"), new Locale("hi", "IN"),
        new Locale("th", "TH", "TH"), new Locale("ja", "JP", "JP"), new Locale("xx", "YY"),
        new Locale("en", "IN"), new Locale("pt", "BR"), new Locale("sv", "SE"),
        Locale.forLanguageTag("sr-Latn-RS"), new Locale("no", "NO", "NY")};
    for (Locale l : locales) {
      DecimalFormatSymbols s = DecimalFormatSymbols.getInstance(l);
      StringBuilder b = new StringBuilder(l + ":");
      for (char c : new char[] {s.getZeroDigit(), s.getGroupingSeparator(),
          s.getDecimalSeparator(), s.getPerMill(), s.getPercent(), s.getDigit(),
          s.getPatternSeparator(), s.getMinusSign(), s.getMonetaryDecimalSeparator()}) {
        b.append(' ').append(Integer.toHexString(c));
      }
      b.append(" [").append(s.getInfinity()).append("][").append(s.getNaN()).append("][")
          .append(s.getExponentSeparator()).append("][").append(s.getCurrencySymbol())
          .append("][").append(s.getInternationalCurrencySymbol()).append("]");
      System.out.println(b);
      NumberFormat[] formats = {NumberFormat.getInstance(l), NumberFormat.getNumberInstance(l),
          NumberFormat.getIntegerInstance(l), NumberFormat.getCurrencyInstance(l),
          NumberFormat.getPercentInstance(l)};
      for (NumberFormat f : formats) {
        DecimalFormat d = (DecimalFormat) f;
        System.out.println("  " + d.toPattern() + " | " + d.toLocalizedPattern() + " | "
            + f.format(-1234567.891) + " | " + f.format(0.256) + " | " + f.format(42L) + " | "
            + f.format(new BigDecimal("-0.5")) + " | " + f.isParseIntegerOnly() + " "
            + f.parse(f.format(-1234567.891), new ParsePosition(0)));
      }
      DecimalFormat local = new DecimalFormat("#,##0.00;(#)", s);
      String lp = local.toLocalizedPattern();
      DecimalFormat back = new DecimalFormat("0", s);
      back.applyLocalizedPattern(lp);
      System.out.println("  localized " + lp + " -> " + back.toPattern() + " "
          + back.format(-9876.543));
    }
    System.out.println("available " + NumberFormat.getAvailableLocales().length + " "
        + DecimalFormatSymbols.getAvailableLocales().length);
    Locale saved = Locale.getDefault();
    Locale.setDefault(Locale.GERMANY);
    System.out.println("default " + NumberFormat.getInstance().format(1234.5) + " "
        + new DecimalFormat().toPattern() + " " + new DecimalFormat("#,##0.0").format(1234.56)
        + " " + NumberFormat.getCurrencyInstance().format(3.5) + " "
        + NumberFormat.getPercentInstance().format(0.5) + " "
        + NumberFormat.getIntegerInstance().format(2.5) + " "
        + new DecimalFormatSymbols().getDecimalSeparator());
    Locale.setDefault(saved);
  }

  static String currencyOf(DecimalFormatSymbols s) {
    return s.getCurrency() + " [" + s.getCurrencySymbol() + "][" + s.getInternationalCurrencySymbol()
        + "]";
  }

  /** The Currency members of the symbols and the formats, with each locale's currency. */
  static void currencies() {
    System.out.println("== currencies");
    Locale[] locales = {Locale.ROOT, Locale.ENGLISH, Locale.US, Locale.GERMANY, Locale.JAPAN,
        new Locale("en", "JP"), new Locale("de", "CH"), new Locale("fr", "CH"),
        new Locale("", "AQ"), new Locale("xx", "YY"), new Locale("th", "TH", "TH"),
        new Locale("hi", "IN"), new Locale("es", "ES")};
    Currency eur = Currency.getInstance("EUR");
    Currency jpy = Currency.getInstance("JPY");
    for (Locale l : locales) {
      DecimalFormatSymbols s = DecimalFormatSymbols.getInstance(l);
      NumberFormat f = NumberFormat.getCurrencyInstance(l);
      StringBuilder b = new StringBuilder(" " + l + ": " + currencyOf(s) + " " + f.getCurrency()
          + " " + f.format(-1234.567));
      s.setCurrency(jpy);
      b.append(" | jpy ").append(currencyOf(s));
      f.setCurrency(eur);
      b.append(" | eur ").append(f.getCurrency()).append(' ').append(f.format(-1234.567))
          .append(' ').append(f.getMaximumFractionDigits()).append(' ')
          .append(currencyOf(((DecimalFormat) f).getDecimalFormatSymbols()));
      System.out.println(b);
    }
    DecimalFormatSymbols s = DecimalFormatSymbols.getInstance(Locale.US);
    s.setInternationalCurrencySymbol("GBP");
    System.out.println(" intl GBP " + currencyOf(s));
    s.setInternationalCurrencySymbol("bogus");
    System.out.println(" intl bogus " + currencyOf(s));
    s.setCurrencySymbol("$$");
    System.out.println(" symbol $$ " + currencyOf(s));
    s.setCurrency(Currency.getInstance("CHF"));
    DecimalFormatSymbols c = (DecimalFormatSymbols) s.clone();
    c.setCurrency(eur);
    System.out.println(" clone " + currencyOf(s) + " " + currencyOf(c) + " "
        + s.equals(c) + " " + s.equals(DecimalFormatSymbols.getInstance(Locale.US)));
    try {
      s.setCurrency(null);
    } catch (NullPointerException e) {
      System.out.println(" symbols null: NPE " + currencyOf(s));
    }
    DecimalFormat d = new DecimalFormat("\u00a4#,##0.00;\u00a4\u00a4 -#", US);
    d.setCurrency(jpy);
    System.out.println(" pattern " + d.getCurrency() + " " + d.format(12.5) + " " + d.format(-12.5)
        + " " + d.toPattern() + " " + d.getMinimumFractionDigits());
    d.setDecimalFormatSymbols(DecimalFormatSymbols.getInstance(Locale.GERMANY));
    System.out.println(" new symbols " + d.getCurrency() + " " + d.format(12.5));
    DecimalFormat n = new DecimalFormat("#,##0.0 'x'", US);
    n.setCurrency(eur);
    System.out.println(" number " + n.getCurrency() + " " + n.format(1234.5) + " "
        + currencyOf(n.getDecimalFormatSymbols()));
    try {
      n.setCurrency(null);
      System.out.println(" format null: ok " + n.getCurrency());
    } catch (NullPointerException e) {
      System.out.println(" format null: NPE");
    }
    ChoiceFormat choice = new ChoiceFormat("0#none|1#some");
    try {
      System.out.println(" choice " + choice.getCurrency());
    } catch (UnsupportedOperationException e) {
      System.out.println(" choice get: " + e);
    }
    try {
      choice.setCurrency(eur);
    } catch (UnsupportedOperationException e) {
      System.out.println(" choice set: " + e);
    }
  }

  static void setters() {
    System.out.println("== setters");
    DecimalFormat d = new DecimalFormat("#,##0.00", US);
    d.setPositivePrefix("+");
    d.setNegativeSuffix("%-");
    d.setPositiveSuffix("'");
    d.setNegativePrefix("<");
    System.out.println(d.toPattern() + " " + d.format(5) + " " + d.format(-5) + " "
        + d.parse("<5%-", new ParsePosition(0)) + " " + d.parse("+5'", new ParsePosition(0)));
    d = new DecimalFormat("#,##0.00", US);
    d.setGroupingSize(2);
    d.setGroupingUsed(true);
    d.setMinimumIntegerDigits(5);
    d.setMaximumFractionDigits(1);
    d.setDecimalSeparatorAlwaysShown(true);
    System.out.println(d.toPattern() + " " + d.format(1234567.891) + " " + d.format(0));
    d.setGroupingUsed(false);
    d.setMinimumFractionDigits(4);
    d.setMaximumIntegerDigits(2);
    System.out.println(d.toPattern() + " " + d.format(1234567.891) + " "
        + d.getMinimumIntegerDigits());
    DecimalFormatSymbols s = (DecimalFormatSymbols) US.clone();
    s.setDecimalSeparator('_');
    s.setGroupingSeparator('\'');
    s.setMinusSign('~');
    s.setExponentSeparator("x10^");
    s.setInfinity("INF");
    s.setNaN("nan");
    s.setZeroDigit('a');
    s.setPercent('p');
    s.setCurrencySymbol("CUR");
    s.setInternationalCurrencySymbol("IC");
    s.setMonetaryDecimalSeparator(':');
    s.setPerMill('m');
    s.setDigit('d');
    s.setPatternSeparator('|');
    d = new DecimalFormat("#,##0.00;(#)", s);
    System.out.println(d.toLocalizedPattern() + " " + d.format(-1234.5) + " "
        + d.format(Double.NaN) + " " + d.format(Double.POSITIVE_INFINITY) + " "
        + d.parse("(bcde_fa)", new ParsePosition(0)) + " " + s.equals(US) + " "
        + s.equals(s.clone()));
    d = new DecimalFormat("0.0##E0;(#)", s);
    System.out.println(d.toLocalizedPattern() + " " + d.format(-1234.5) + " "
        + d.format(0.00012) + " " + d.parse("bx10^~3", new ParsePosition(0)));
    // java 17 groups a currency amount by its own monetary grouping separator, which Java 8
    // lacks: the grouping separator is left as it is here.
    s.setGroupingSeparator(',');
    d = new DecimalFormat("\u00a4#,##0.00 \u00a4\u00a4%", s);
    System.out.println(d.toLocalizedPattern() + " " + d.format(-12.5));
    d.setDecimalFormatSymbols(US);
    System.out.println(d.toPattern() + " " + d.format(-12.5) + " "
        + d.getDecimalFormatSymbols().getCurrencySymbol());
    DecimalFormat c = (DecimalFormat) d.clone();
    System.out.println(c.equals(d) + " " + (c.hashCode() == d.hashCode()));
    c.setRoundingMode(RoundingMode.UP);
    System.out.println(c.equals(d) + " " + c.getRoundingMode());
    try {
      c.setRoundingMode(null);
    } catch (NullPointerException e) {
      System.out.println("null rounding mode: NullPointerException");
    }
  }

  static void seeded(long seed, int count) {
    System.out.println("== seeded " + seed + " " + count);
    Random r = new Random(seed);
    String[] patterns = {"#,##0.###", "0.00", "0", "0.0000", "#,##0.0#", "0.###E0", "##0.##E0",
        "0.00%", "#.#####"};
    RoundingMode[] modes = RoundingMode.values();
    for (int i = 0; i < count; i++) {
      double v;
      switch (i % 5) {
        case 0:
          v = (r.nextInt(200000) - 100000) / 8.0 / POWERS[10 + r.nextInt(6)];
          break;
        case 1:
          v = r.nextInt(100000) / 1000.0 + 0.0005;
          break;
        case 2:
          v = Double.longBitsToDouble(r.nextLong() & 0x7fefffffffffffffL)
              * (r.nextBoolean() ? 1 : -1);
          break;
        case 3:
          v = (r.nextDouble() - 0.5) * POWERS[r.nextInt(20)];
          break;
        default:
          v = (r.nextInt(1000000) + 0.5) / 100;
          break;
      }
      String p = patterns[r.nextInt(patterns.length)];
      RoundingMode m = modes[r.nextInt(modes.length - 1)];
      DecimalFormat d = new DecimalFormat(p, US);
      d.setRoundingMode(m);
      String s = d.format(v);
      if (s.length() > 80) {
        s = s.substring(0, 40) + "~" + s.length();
      }
      long l = r.nextLong() >> r.nextInt(64);
      BigDecimal bd = BigDecimal.valueOf(r.nextLong() >> r.nextInt(64), r.nextInt(30) - 10);
      ParsePosition pos = new ParsePosition(0);
      Number back = d.parse(d.format(v), pos);
      System.out.println(i + " " + p + " " + m + " " + v + " " + s + " " + d.format(l) + " "
          + bd + " " + d.format(bd) + " back " + back + " " + pos.getIndex());
    }
  }
}
