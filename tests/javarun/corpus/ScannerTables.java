import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.FileWriter;
import java.io.IOException;
import java.io.Reader;
import java.io.StringReader;
import java.math.BigDecimal;
import java.math.BigInteger;
import java.util.InputMismatchException;
import java.util.Locale;
import java.util.NoSuchElementException;
import java.util.Scanner;
import java.util.regex.MatchResult;
import java.util.regex.Pattern;

/** Scanner over tables of inputs: every token kind, radixes, searches, lines, errors, sources. */
public class ScannerTables {
  /** Delivers at most one character per read, as a slow pipe does. */
  static final class Dribble extends Reader {
    private final String text;
    private int at;

    Dribble(String text) {
      this.text = text;
    }

    public int read(char[] b, int off, int len) {
      if (at == text.length()) {
        return -1;
      }
      b[off] = text.charAt(at++);
      return 1;
    }

    public void close() {
      System.out.println("  dribble closed");
    }
  }

  /** Fails after its text with an IOException. */
  static final class Failing extends Reader {
    private final String text;
    private boolean done;

    Failing(String text) {
      this.text = text;
    }

    public int read(char[] b, int off, int len) throws IOException {
      if (done) {
        throw new IOException("device gone");
      }
      done = true;
      text.getChars(0, text.length(), b, off);
      return text.length();
    }

    public void close() {}
  }

  interface Step {
    Object run(Scanner s);
  }

  static String show(Object o) {
    if (o instanceof String) {
      return "\"" + ((String) o).replace("\n", "\\n").replace("\r", "\\r") + "\"";
    }
    return String.valueOf(o);
  }

  static void step(Scanner s, String name, Step st) {
    try {
      System.out.println("  " + name + " -> " + show(st.run(s)));
    } catch (RuntimeException e) {
      System.out.println("  " + name + " !! " + e);
    }
  }

  static final Step NEXT = new Step() {
    public Object run(Scanner s) {
      return s.next();
    }
  };
  static final Step LINE = new Step() {
    public Object run(Scanner s) {
      return s.nextLine();
    }
  };

  static final String[] KINDS = {"int", "long", "byte", "short", "bigint", "double", "float",
                                 "bigdec", "bool", "int16", "int2", "int36"};

  static Object has(Scanner s, String kind) {
    switch (kind) {
      case "int": return s.hasNextInt();
      case "long": return s.hasNextLong();
      case "byte": return s.hasNextByte();
      case "short": return s.hasNextShort();
      case "bigint": return s.hasNextBigInteger();
      case "double": return s.hasNextDouble();
      case "float": return s.hasNextFloat();
      case "bigdec": return s.hasNextBigDecimal();
      case "bool": return s.hasNextBoolean();
      case "int16": return s.hasNextInt(16);
      case "int2": return s.hasNextInt(2);
      default: return s.hasNextLong(36);
    }
  }

  static Object take(Scanner s, String kind) {
    switch (kind) {
      case "int": return s.nextInt();
      case "long": return s.nextLong();
      case "byte": return s.nextByte();
      case "short": return s.nextShort();
      case "bigint": return s.nextBigInteger();
      case "double": return s.nextDouble();
      case "float": return s.nextFloat();
      case "bigdec": return s.nextBigDecimal();
      case "bool": return s.nextBoolean();
      case "int16": return s.nextInt(16);
      case "int2": return s.nextInt(2);
      default: return s.nextLong(36);
    }
  }

  static final String[] TOKENS = {
      "0", "-0", "+7", "42", "-42", "007", "1,234", "-1,234,567", "12,34", "1,2345", ",123",
      "2147483647", "2147483648", "-2147483648", "9223372036854775808", "127", "128", "-129",
      "32767", "12345678901234567890123", "ff", "FF", "-ff", "101", "102", "zz", "Zz9",
      "1.5", "-1.5", ".5", "5.", "1e3", "1.5E-3", "-2.5e+10", "1,234.5", "0x1.8p1", "0X.8",
      "NaN", "-NaN", "Infinity", "-Infinity", "+Infinity", "1e400", "1e-400", "3.4028236e38",
      "\u0663\u0664", "\u0661,\u0662\u0663\u0664", "\u0967.\u0968", "true", "FALSE", "tRuE",
      "yes", "-", "+", "e5", "1e", "1.2.3", "0.1", "--1", "1-", "\u221E", "\uFFFD"};

  static void tokenTable() {
    System.out.println("== tokens");
    for (String t : TOKENS) {
      StringBuilder sb = new StringBuilder(t).append(':');
      for (String kind : KINDS) {
        Scanner s = new Scanner(t);
        boolean h = (Boolean) has(s, kind);
        String taken;
        try {
          taken = String.valueOf(take(new Scanner(t), kind));
        } catch (InputMismatchException e) {
          taken = "IME(" + e.getMessage() + ")";
        }
        // the cached value taken after hasNext* equals the one read afresh
        String cached = h ? String.valueOf(take(s, kind)) : "-";
        sb.append(' ').append(kind).append('=').append(h ? "Y" : "n").append('/').append(taken);
        if (h && !cached.equals(taken)) {
          sb.append("/cached:").append(cached);
        }
      }
      System.out.println(sb);
    }
  }

  static void script(String title, Scanner s, Object... steps) {
    System.out.println("== " + title);
    for (int i = 0; i < steps.length; i += 2) {
      step(s, (String) steps[i], (Step) steps[i + 1]);
    }
  }

  static Step find(final String p, final int horizon) {
    return new Step() {
      public Object run(Scanner s) {
        return horizon == -1 ? s.findInLine(p) : s.findWithinHorizon(p, horizon);
      }
    };
  }

  static Step skip(final String p) {
    return new Step() {
      public Object run(Scanner s) {
        s.skip(p);
        return "skipped";
      }
    };
  }

  static Step nextP(final String p) {
    return new Step() {
      public Object run(Scanner s) {
        return s.next(p);
      }
    };
  }

  static Step hasP(final String p) {
    return new Step() {
      public Object run(Scanner s) {
        return s.hasNext(p);
      }
    };
  }

  static Step kind(final String kind, final boolean has) {
    return new Step() {
      public Object run(Scanner s) {
        return has ? has(s, kind) : take(s, kind);
      }
    };
  }

  static final Step MATCH = new Step() {
    public Object run(Scanner s) {
      MatchResult m = s.match();
      StringBuilder sb = new StringBuilder();
      for (int g = 0; g <= m.groupCount(); g++) {
        sb.append('[').append(m.start(g)).append(',').append(m.end(g)).append(' ')
            .append(show(m.group(g))).append(']');
      }
      return sb.toString();
    }
  };
  static final Step HAS = new Step() {
    public Object run(Scanner s) {
      return s.hasNext();
    }
  };
  static final Step HAS_LINE = new Step() {
    public Object run(Scanner s) {
      return s.hasNextLine();
    }
  };
  static final Step STATE = new Step() {
    public Object run(Scanner s) {
      return s.toString();
    }
  };

  static void scripts(boolean dribble) {
    String tag = dribble ? " (one char per read)" : "";
    String lines = "first line\r\nsecond\n\nfourth\rfifth\u2028sixth\u0085last";
    script("lines" + tag, source(lines, dribble), "nextLine", LINE, "nextLine", LINE,
           "hasNextLine", HAS_LINE, "nextLine", LINE, "match", MATCH, "nextLine", LINE,
           "next", NEXT, "nextLine", LINE, "nextLine", LINE, "nextLine", LINE, "hasNextLine",
           HAS_LINE, "nextLine", LINE, "hasNextLine", HAS_LINE, "nextLine", LINE, "match",
           MATCH);
    script("mixed" + tag, source("  12 abc 3.5\n  tail words\n", dribble), "hasNextInt",
           kind("int", true), "nextLine after hasNextInt", LINE, "nextInt", kind("int", false),
           "match", MATCH, "nextInt on word", kind("int", false), "state", STATE, "next", NEXT,
           "nextDouble", kind("double", false), "nextLine", LINE, "next", NEXT, "hasNext", HAS,
           "next", NEXT, "hasNext", HAS, "nextLine", LINE, "hasNextLine", HAS_LINE, "next",
           NEXT, "match", MATCH, "state", STATE);
    script("searches" + tag, source("key=value; id=42; x\nnext id=7 end", dribble),
           "findInLine id", find("id=(\\d+)", -1), "match", MATCH, "findInLine none",
           find("zzz", -1), "match", MATCH, "findInLine id", find("id=(\\d+)", -1),
           "findWithinHorizon 3", find("end", 3), "findWithinHorizon 0", find("i(d)=\\d", 0),
           "match", MATCH, "skip spaces", skip("\\s*"), "skip word", skip("[a-z]+"),
           "skip digits", skip("\\d+"), "next", NEXT, "findInLine at end", find(".", -1),
           "findWithinHorizon -1", find("x", -2), "nextLine", LINE);
    script("patterns" + tag, source("ab12 cd 34ef", dribble), "hasNext [a-z]+\\d+",
           hasP("[a-z]+\\d+"), "next [a-z]+", nextP("[a-z]+"), "match", MATCH,
           "next [a-z]+\\d+", nextP("[a-z]+\\d+"), "next (c)(d)", nextP("(c)(d)"), "match",
           MATCH, "hasNext \\d+", hasP("\\d+"), "next \\d+.*", nextP("\\d+.*"), "hasNext",
           HAS, "next", NEXT);
    Scanner csv = source("a, b,,c ,\nd", dribble).useDelimiter("\\s*,\\s*|\n");
    script("delimiter" + tag, csv, "next", NEXT, "next", NEXT, "next", NEXT, "next", NEXT,
           "next", NEXT, "next", NEXT, "hasNext", HAS, "next", NEXT);
    Scanner radix = source("ff 11 zz 7fffffff 80000000 -80000000", dribble).useRadix(16);
    script("radix 16" + tag, radix, "nextInt", kind("int", false), "nextInt", kind("int", false),
           "hasNextInt", kind("int", true), "nextLong 36", kind("int36", false), "nextInt",
           kind("int", false), "nextInt", kind("int", false), "nextInt", kind("int", false));
  }

  static Scanner source(String text, boolean dribble) {
    return dribble ? new Scanner(new Dribble(text)) : new Scanner(text);
  }

  static void longInput() {
    System.out.println("== long input through one-char reads");
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < 3000; i++) {
      sb.append(i).append(i % 7 == 0 ? "\n" : " ");
    }
    sb.append("x".substring(0, 1));
    StringBuilder word = new StringBuilder();
    for (int i = 0; i < 5000; i++) {
      word.append((char) ('a' + i % 26));
    }
    sb.append(' ').append(word).append('\n');
    Scanner s = new Scanner(new Dribble(sb.toString()));
    long sum = 0;
    int count = 0;
    while (s.hasNextInt()) {
      sum += s.nextInt();
      count++;
    }
    System.out.println("  ints " + count + " sum " + sum + " then " + s.next());
    String w = s.next();
    System.out.println("  word " + w.length() + " " + w.hashCode() + " hasNext " + s.hasNext());
    s.close();
  }

  /** A Readable that is no Reader, handing out at most three chars per read. */
  static void readables() {
    System.out.println("== a Readable that is not a Reader");
    final String text = "alpha 12 3.5\nbeta true\n";
    Readable source = new Readable() {
      int at;

      public int read(java.nio.CharBuffer cb) {
        if (at == text.length()) {
          return -1;
        }
        int n = Math.min(3, Math.min(cb.remaining(), text.length() - at));
        cb.put(text, at, at + n);
        at += n;
        return n;
      }
    };
    Scanner s = new Scanner(source);
    System.out.println("  " + s.next() + " " + s.nextInt() + " " + s.nextDouble() + " [" + s.nextLine()
        + "] " + s.next() + " " + s.nextBoolean() + " " + s.hasNext());
    s.close();
  }

  static void errors() throws IOException {
    System.out.println("== errors");
    Scanner s = new Scanner("x");
    step(s, "useRadix 1", new Step() {
      public Object run(Scanner sc) {
        return sc.useRadix(1);
      }
    });
    step(s, "nextInt 37", new Step() {
      public Object run(Scanner sc) {
        return sc.nextInt(37);
      }
    });
    step(s, "hasNextInt 0", new Step() {
      public Object run(Scanner sc) {
        return sc.hasNextInt(0);
      }
    });
    step(s, "radix after", new Step() {
      public Object run(Scanner sc) {
        return sc.radix();
      }
    });
    step(s, "match before any", MATCH);
    step(s, "remove", new Step() {
      public Object run(Scanner sc) {
        sc.remove();
        return null;
      }
    });
    step(s, "next null", new Step() {
      public Object run(Scanner sc) {
        return sc.next((Pattern) null);
      }
    });
    step(s, "skip y", skip("y"));
    step(s, "next", NEXT);
    step(s, "next at end", NEXT);
    step(s, "nextInt at end", kind("int", false));
    step(s, "nextLine at end", LINE);
    step(s, "hasNextLine at end", HAS_LINE);
    step(s, "delimiter", new Step() {
      public Object run(Scanner sc) {
        return sc.delimiter();
      }
    });
    step(s, "locale", new Step() {
      public Object run(Scanner sc) {
        return sc.locale();
      }
    });
    s.close();
    s.close();
    step(s, "after close next", NEXT);
    step(s, "after close hasNext", HAS);
    step(s, "after close nextLine", LINE);
    step(s, "after close ioException", new Step() {
      public Object run(Scanner sc) {
        return sc.ioException();
      }
    });
    step(s, "after close delimiter", new Step() {
      public Object run(Scanner sc) {
        return sc.delimiter();
      }
    });

    Scanner failing = new Scanner(new Failing("10 20"));
    step(failing, "nextInt", kind("int", false));
    step(failing, "nextInt", kind("int", false));
    step(failing, "hasNext", HAS);
    step(failing, "ioException", new Step() {
      public Object run(Scanner sc) {
        return sc.ioException();
      }
    });

    Scanner dribble = new Scanner(new Dribble("a b"));
    step(dribble, "next", NEXT);
    dribble.close();
    step(dribble, "closed next", NEXT);

    try {
      new Scanner(new ByteArrayInputStream(new byte[0]), "no-such-charset");
    } catch (IllegalArgumentException e) {
      System.out.println("  charset: " + e);
    }
    try {
      new Scanner(new ByteArrayInputStream(new byte[0]), "bad name");
    } catch (IllegalArgumentException e) {
      System.out.println("  charset: " + e);
    }
    try {
      new Scanner(new File("/nonexistent/scanner-input"));
    } catch (IOException e) {
      System.out.println("  file: " + e.getClass().getName());
    }
    byte[] utf8 = "\u00fcber 5\n\u20ac".getBytes("UTF-8");
    Scanner bytes = new Scanner(new ByteArrayInputStream(utf8), "UTF-8");
    System.out.println("  utf-8: " + bytes.next() + " " + bytes.nextInt() + " "
        + (int) bytes.next().charAt(0));
    Scanner latin = new Scanner(new ByteArrayInputStream(utf8), "ISO-8859-1");
    System.out.println("  latin-1: " + latin.next().length());

    File f = File.createTempFile("scanner", ".txt");
    try {
      FileWriter w = new FileWriter(f);
      w.write("3 4\n5\n");
      w.close();
      Scanner fs = new Scanner(f);
      int total = 0;
      while (fs.hasNextInt()) {
        total += fs.nextInt();
      }
      fs.close();
      System.out.println("  file total " + total);
      Scanner fs2 = new Scanner(f, "UTF-8");
      System.out.println("  file line " + show(fs2.nextLine()));
      fs2.close();
    } finally {
      f.delete();
    }
    try {
      new Scanner((Readable) null);
    } catch (NullPointerException e) {
      System.out.println("  null source: NPE");
    }
    try {
      new Scanner((String) null);
    } catch (NullPointerException e) {
      System.out.println("  null string: NPE");
    }
  }

  /** What a scanner over one token in a locale answers for one token kind. */
  static String localeKind(Locale l, String token, String kind) {
    Scanner s = new Scanner(token).useLocale(l);
    try {
      if (kind.equals("int")) {
        return s.hasNextInt() ? String.valueOf(s.nextInt()) : "-";
      } else if (kind.equals("double")) {
        return s.hasNextDouble() ? String.valueOf(s.nextDouble()) : "-";
      } else if (kind.equals("decimal")) {
        return s.hasNextBigDecimal() ? String.valueOf(s.nextBigDecimal()) : "-";
      } else if (kind.equals("nextFloat")) {
        return String.valueOf(s.nextFloat());
      }
      return String.valueOf(s.nextLong());
    } catch (RuntimeException e) {
      return e.getClass().getSimpleName();
    }
  }

  /**
   * Number tokens in locales with other separators (de_DE, fr_FR's no-break space), a negative
   * suffix (ar_EG) and other digits (hi_IN, th_TH_TH): every token in every locale.
   */
  static void localeTable() {
    System.out.println("== locales");
    Locale[] locales = {Locale.US, Locale.GERMANY, Locale.FRANCE, new Locale("hi", "IN"),
        new Locale("ar", "EG"), new Locale("th", "TH", "TH")};
    String[] tokens = {"1,234", "1.234", "1.234,5", "1\u00a0234,5", "-12", "12-",
        "\u0967\u0968\u0969", "-\u0967,\u0968\u0969\u0966", "\u0e51\u0e52.\u0e53", "3,5",
        "NaN", "\uFFFD", "-\u221E", "\u221E-", "-Infinity", "1,5e2", "1.5E-2", "0x1.8p1", "+7",
        "12,34", "1,2345"};
    String[] kinds = {"int", "double", "decimal", "nextFloat", "nextLong"};
    for (Locale l : locales) {
      Scanner s = new Scanner("");
      System.out.println(" " + l + " " + (s.useLocale(l) == s) + " " + s.locale());
      System.out.println("  " + s);
      for (String t : tokens) {
        StringBuilder line = new StringBuilder("  " + show(t));
        for (String k : kinds) {
          line.append(' ').append(k).append(':').append(localeKind(l, t, k));
        }
        System.out.println(line);
      }
    }
    Scanner s = new Scanner("1.234,5 7").useLocale(Locale.GERMANY);
    System.out.println(" german then reset: " + s.nextDouble() + " " + s.reset().locale() + " "
        + s.nextInt());
    try {
      s.useLocale(null);
    } catch (NullPointerException e) {
      System.out.println(" null locale: NPE");
    }
  }

  public static void main(String[] args) throws IOException {
    tokenTable();
    localeTable();
    scripts(false);
    scripts(true);
    longInput();
    readables();
    errors();
    Scanner r = new Scanner(new StringReader("1 2"));
    r.nextInt();
    r.useDelimiter(",").useRadix(8).reset();
    System.out.println("== reset: " + r.delimiter() + " " + r.radix() + " " + r.nextInt());
  }
}
