import java.util.Arrays;
import java.util.Base64;
import java.util.IntSummaryStatistics;
import java.util.LongSummaryStatistics;
import java.util.NoSuchElementException;
import java.util.Objects;
import java.util.Optional;
import java.util.OptionalDouble;
import java.util.OptionalInt;
import java.util.OptionalLong;
import java.util.Random;
import java.util.StringJoiner;
import java.util.StringTokenizer;

/**
 * StringJoiner, StringTokenizer, the Optional family, the int, long and double statistics,
 * Objects.deepEquals and Base64: tables of cases and errors, then seeded Base64 round trips and
 * malformed inputs through every decoder.
 */
public class SmallUtilities {
  abstract static class Case {
    abstract Object run() throws Exception;
  }

  static void show(String name, Case c) {
    String text;
    try {
      text = String.valueOf(c.run());
    } catch (Exception e) {
      text = e.getClass().getName() + (e.getMessage() == null ? "" : ": " + e.getMessage());
    }
    System.out.println(name + " -> " + text);
  }

  static void joiners() {
    show("joiner", new Case() {
      Object run() {
        StringJoiner j = new StringJoiner(", ", "[", "]");
        String empty = j.toString() + j.length();
        j.setEmptyValue("EMPTY");
        String empty2 = j.toString() + j.length();
        j.add("a").add(null).add("").add(new StringBuilder("sb"));
        return empty + " " + empty2 + " " + j + " " + j.length();
      }
    });
    show("joiner merge", new Case() {
      Object run() {
        StringJoiner a = new StringJoiner("-", "{", "}");
        StringJoiner b = new StringJoiner("+", "<", ">");
        a.merge(b);
        String s1 = a.toString();
        b.add("x").add("y");
        a.add("1").merge(b).merge(a);
        StringJoiner plain = new StringJoiner("/");
        plain.merge(a);
        return s1 + " " + a + " " + b + " " + plain + " " + plain.length();
      }
    });
    show("joiner null delimiter", new Case() {
      Object run() {
        return new StringJoiner(null);
      }
    });
    show("joiner null prefix", new Case() {
      Object run() {
        return new StringJoiner(",", null, "]");
      }
    });
    show("joiner null suffix", new Case() {
      Object run() {
        return new StringJoiner(",", "[", null);
      }
    });
    show("joiner null empty value", new Case() {
      Object run() {
        return new StringJoiner(",").setEmptyValue(null);
      }
    });
    show("joiner merge null", new Case() {
      Object run() {
        return new StringJoiner(",").merge(null);
      }
    });
  }

  static String tokens(StringTokenizer t) {
    StringBuilder sb = new StringBuilder().append(t.countTokens()).append(':');
    while (t.hasMoreTokens()) {
      sb.append('<').append(t.nextToken()).append('>');
    }
    return sb.toString();
  }

  static void tokenizers() {
    final String[] texts = {"", "  ", "a b\tc\nd", "  lead and trail  ", "a,,b,c,", ",a", "x",
        "\ud83d\ude00a\ud83d\ude00b", "one=two;three"};
    final String[] delims = {null, ",", " ,", "=;", "\ud83d\ude00", ""};
    for (final String text : texts) {
      for (final String d : delims) {
        for (final boolean ret : new boolean[] {false, true}) {
          if (d == null && ret) {
            continue;
          }
          show("tokens '" + text + "' '" + d + "' " + ret, new Case() {
            Object run() {
              StringTokenizer t = d == null ? new StringTokenizer(text)
                  : new StringTokenizer(text, d, ret);
              return tokens(t);
            }
          });
        }
      }
    }
    show("tokens change delimiters", new Case() {
      Object run() {
        StringTokenizer t = new StringTokenizer("a=b;c=d e", "=");
        StringBuilder sb = new StringBuilder();
        sb.append(t.nextToken()).append('|').append(t.hasMoreTokens()).append('|')
            .append(t.nextToken(";")).append('|').append(t.countTokens()).append('|')
            .append(t.nextToken(" ")).append('|').append(t.hasMoreElements()).append('|')
            .append(t.nextElement()).append('|').append(t.hasMoreTokens());
        return sb;
      }
    });
    show("tokens past end", new Case() {
      Object run() {
        StringTokenizer t = new StringTokenizer("a");
        t.nextToken();
        return t.nextToken();
      }
    });
    show("tokens null delimiters", new Case() {
      Object run() {
        StringTokenizer t = new StringTokenizer("a b", null);
        return t.countTokens() + " " + t.hasMoreTokens();
      }
    });
    show("tokens null delimiters next", new Case() {
      Object run() {
        return new StringTokenizer("a b", null).nextToken();
      }
    });
    show("tokens null text", new Case() {
      Object run() {
        return new StringTokenizer(null);
      }
    });
  }

  static void optionals() {
    show("optional", new Case() {
      Object run() {
        Optional<String> e = Optional.empty();
        Optional<String> a = Optional.of("a");
        java.util.function.Function<String, String> upper =
            new java.util.function.Function<String, String>() {
              @Override
              public String apply(String s) {
                return s.toUpperCase();
              }
            };
        java.util.function.Function<String, Optional<Integer>> len =
            new java.util.function.Function<String, Optional<Integer>>() {
              @Override
              public Optional<Integer> apply(String s) {
                return s.isEmpty() ? Optional.<Integer>empty() : Optional.of(s.length());
              }
            };
        java.util.function.Predicate<String> isA = new java.util.function.Predicate<String>() {
          @Override
          public boolean test(String s) {
            return s.equals("a");
          }
        };
        java.util.function.Supplier<String> other = new java.util.function.Supplier<String>() {
          @Override
          public String get() {
            return "other";
          }
        };
        final StringBuilder seen = new StringBuilder();
        java.util.function.Consumer<String> record = new java.util.function.Consumer<String>() {
          @Override
          public void accept(String s) {
            seen.append(s);
          }
        };
        a.ifPresent(record);
        e.ifPresent(record);
        return e + " " + a + " " + Optional.ofNullable(null) + " " + Optional.ofNullable("n")
            + " " + a.isPresent() + e.isPresent() + " " + a.get() + " " + a.map(upper) + " "
            + e.map(upper) + " " + a.flatMap(len) + " " + Optional.of("").flatMap(len) + " "
            + a.filter(isA) + " " + Optional.of("b").filter(isA) + " " + e.filter(isA) + " "
            + e.orElse("x") + a.orElse("x") + " " + e.orElseGet(other) + a.orElseGet(other) + " "
            + seen + " " + a.equals(Optional.of("a")) + e.equals(Optional.empty())
            + a.equals(e) + a.equals("a") + " " + a.hashCode() + " " + e.hashCode() + " "
            + (Optional.empty() == Optional.empty());
      }
    });
    show("optional get empty", new Case() {
      Object run() {
        return Optional.empty().get();
      }
    });
    show("optional of null", new Case() {
      Object run() {
        return Optional.of(null);
      }
    });
    show("optional orElseThrow", new Case() {
      Object run() throws Exception {
        return Optional.empty().orElseThrow(new java.util.function.Supplier<Exception>() {
          @Override
          public Exception get() {
            return new IllegalStateException("nothing");
          }
        });
      }
    });
    show("optional map null", new Case() {
      Object run() {
        return Optional.of("a").map(null);
      }
    });
    show("primitive optionals", new Case() {
      Object run() {
        return OptionalInt.empty() + " " + OptionalInt.of(-5) + " " + OptionalInt.of(7).getAsInt()
            + " " + OptionalInt.empty().orElse(3) + " " + OptionalInt.of(-5).hashCode() + " "
            + OptionalInt.of(2).equals(OptionalInt.of(2)) + OptionalInt.empty().equals(
                OptionalInt.empty()) + OptionalInt.of(0).equals(OptionalInt.empty()) + " "
            + OptionalLong.of(1L << 40) + " " + OptionalLong.empty() + " "
            + OptionalLong.of(1L << 40).hashCode() + " " + OptionalLong.of(3).orElse(4) + " "
            + OptionalDouble.of(0.1) + " " + OptionalDouble.of(-0.0) + " " + OptionalDouble.empty()
            + " " + OptionalDouble.of(Double.NaN).equals(OptionalDouble.of(Double.NaN)) + " "
            + OptionalDouble.of(0.0).equals(OptionalDouble.of(-0.0)) + " "
            + OptionalDouble.of(2.5).hashCode() + " " + OptionalDouble.empty().hashCode() + " "
            + OptionalDouble.of(1e300).getAsDouble() + " " + OptionalDouble.empty().isPresent();
      }
    });
    show("primitive get empty", new Case() {
      Object run() {
        return OptionalInt.empty().getAsInt();
      }
    });
    show("long get empty", new Case() {
      Object run() {
        return OptionalLong.empty().getAsLong();
      }
    });
    show("double get empty", new Case() {
      Object run() {
        return OptionalDouble.empty().getAsDouble();
      }
    });
  }

  static void statistics() {
    show("int statistics", new Case() {
      Object run() {
        IntSummaryStatistics a = new IntSummaryStatistics();
        String empty = a.toString() + " " + a.getAverage() + " " + a.getMin() + " " + a.getMax();
        for (int x : new int[] {3, -7, 12, 0, 5}) {
          a.accept(x);
        }
        IntSummaryStatistics b = new IntSummaryStatistics();
        b.accept(Integer.MAX_VALUE);
        b.accept(Integer.MAX_VALUE);
        String bs = b.toString();
        b.combine(a);
        IntSummaryStatistics c = new IntSummaryStatistics();
        c.accept(1);
        c.accept(2);
        c.accept(2);
        return empty + " " + a + " " + bs + " " + b + " " + b.getSum() + " " + b.getCount() + " "
            + c + " " + c.getAverage();
      }
    });
    show("long statistics", new Case() {
      Object run() {
        LongSummaryStatistics a = new LongSummaryStatistics();
        String empty = a.toString();
        a.accept(Long.MAX_VALUE);
        a.accept(1);
        a.accept(-3L);
        LongSummaryStatistics b = new LongSummaryStatistics();
        b.accept(10);
        b.accept(20);
        b.accept(25);
        b.combine(new LongSummaryStatistics());
        return empty + " " + a + " " + b + " " + b.getAverage() + " " + b.getMin() + " "
            + b.getMax();
      }
    });
    show("averages", new Case() {
      Object run() {
        StringBuilder sb = new StringBuilder();
        long[][] sets = {{1, 2}, {1, 1, 2}, {1, 2, 2, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0, 1},
            {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {-1, 0, 0}, {999999999999L, 0, 0},
            {Long.MIN_VALUE, -1}, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}};
        for (long[] set : sets) {
          LongSummaryStatistics s = new LongSummaryStatistics();
          for (long x : set) {
            s.accept(x);
          }
          sb.append(s).append('\n');
        }
        Random r = new Random(99);
        for (int i = 0; i < 200; i++) {
          IntSummaryStatistics s = new IntSummaryStatistics();
          int n = 1 + r.nextInt(9);
          for (int k = 0; k < n; k++) {
            s.accept(r.nextInt() >> r.nextInt(32));
          }
          sb.append(s).append('\n');
        }
        return sb;
      }
    });
  }

  static void doubleStatistics() {
    show("double statistics", new Case() {
      Object run() {
        java.util.DoubleSummaryStatistics e = new java.util.DoubleSummaryStatistics();
        java.util.DoubleSummaryStatistics a = new java.util.DoubleSummaryStatistics();
        for (double x : new double[] {0.1, 0.2, 0.3, -0.0, 1e-7, 5e-7}) {
          a.accept(x);
        }
        java.util.DoubleSummaryStatistics inf = new java.util.DoubleSummaryStatistics();
        inf.accept(Double.POSITIVE_INFINITY);
        inf.accept(1);
        inf.accept(Double.POSITIVE_INFINITY);
        java.util.DoubleSummaryStatistics nan = new java.util.DoubleSummaryStatistics();
        nan.accept(Double.POSITIVE_INFINITY);
        nan.accept(Double.NEGATIVE_INFINITY);
        nan.accept(Double.NaN);
        return e + " " + e.getSum() + " " + e.getMin() + " " + a + " " + a.getSum() + " "
            + a.getAverage() + " " + inf + " " + inf.getSum() + " " + nan + " " + nan.getMax();
      }
    });
    Random r = new Random(1234);
    StringBuilder sb = new StringBuilder();
    for (int t = 0; t < 300; t++) {
      java.util.DoubleSummaryStatistics x = new java.util.DoubleSummaryStatistics();
      java.util.DoubleSummaryStatistics y = new java.util.DoubleSummaryStatistics();
      for (int i = r.nextInt(12); i > 0; i--) {
        int k = r.nextInt(12);
        double v = k == 0 ? 1e300 : k == 1 ? (r.nextBoolean() ? 1 : -1) / 0.0
            : r.nextGaussian() * Double.parseDouble("1e" + (r.nextInt(30) - 15));
        (r.nextBoolean() ? x : y).accept(v);
      }
      sb.append(x.getSum()).append(' ').append(y.getAverage()).append(' ');
      x.combine(y);
      sb.append(x.getSum()).append(' ').append(x.getAverage()).append(' ').append(x.getMin())
          .append(' ').append(x.getMax()).append(' ').append(x.getCount()).append(' ')
          .append(x).append('\n');
    }
    System.out.print(sb);
  }

  static void deepEquals() {
    show("deepEquals", new Case() {
      Object run() {
        Object[] a = {1, new int[] {1, 2}, new Object[] {"x", new long[] {3}}, null};
        Object[] b = {1, new int[] {1, 2}, new Object[] {"x", new long[] {3}}, null};
        Object[] c = {1, new int[] {1, 2}, new Object[] {"x", new long[] {4}}, null};
        return Objects.deepEquals(a, b) + " " + Objects.deepEquals(a, c) + " "
            + Objects.deepEquals(null, null) + Objects.deepEquals(a, null)
            + Objects.deepEquals(null, a) + " " + Objects.deepEquals(new int[] {1}, new int[] {1})
            + Objects.deepEquals(new int[] {1}, new long[] {1}) + Objects.deepEquals("s", "s")
            + Objects.deepEquals(new double[] {Double.NaN}, new double[] {Double.NaN})
            + Objects.deepEquals(new float[] {0.0f}, new float[] {-0.0f}) + " "
            + Objects.deepEquals(new Object[0], new String[0]) + Objects.deepEquals(a, a);
      }
    });
  }

  static String bytes(byte[] b) {
    return Arrays.toString(b);
  }

  static void base64() {
    final Base64.Decoder[] decoders = {Base64.getDecoder(), Base64.getUrlDecoder(),
        Base64.getMimeDecoder()};
    String[] inputs = {"", "QQ==", "QQ=", "QQ", "Q", "QUI=", "QUI", "QUJD", "Q===", "====",
        "QQ==QQ==", "QQ==\n", "Q Q==", "QQ=A", "QR==", "QUJ=", "!!!!", "QQ\u00e9=", "QQ\u0100=",
        "QQ==x", "=", "QQ=\n=", "QUJDRA", "AB+/", "AB-_", "\r\nQUJD\r\n", "QU\r\nJD", "QUJD====",
        "QQ= =", "QQ===", "Q=Q=", "QUJD\n=", "QUJDRA=", "QUJDRA==", "QUJDRA===", "=QQ", "*"};
    for (final String in : inputs) {
      for (int d = 0; d < decoders.length; d++) {
        final Base64.Decoder dec = decoders[d];
        show("decode " + d + " '" + in.replace("\n", "\\n").replace("\r", "\\r") + "'", new Case() {
          Object run() {
            return bytes(dec.decode(in));
          }
        });
      }
    }
    final Base64.Encoder[] encoders = {Base64.getEncoder(), Base64.getUrlEncoder(),
        Base64.getMimeEncoder(), Base64.getEncoder().withoutPadding(),
        Base64.getUrlEncoder().withoutPadding(), Base64.getMimeEncoder(10, new byte[] {'|'}),
        Base64.getMimeEncoder(3, new byte[] {'|'}), Base64.getMimeEncoder(8, new byte[0]),
        Base64.getMimeEncoder(-4, new byte[] {'\n'}), Base64.getMimeEncoder().withoutPadding()};
    Random r = new Random(2024);
    for (int i = 0; i < 60; i++) {
      byte[] data = new byte[i < 20 ? i : r.nextInt(200)];
      r.nextBytes(data);
      StringBuilder sb = new StringBuilder();
      for (int e = 0; e < encoders.length; e++) {
        String text = encoders[e].encodeToString(data);
        byte[] back = (e == 1 || e == 4 ? decoders[1] : e == 0 || e == 3 ? decoders[0]
            : decoders[2]).decode(text);
        sb.append(text).append(Arrays.equals(back, data) ? " ok " : " BAD ");
      }
      System.out.println("encode " + data.length + " " + sb);
    }
    show("mime separator a", new Case() {
      Object run() {
        return Base64.getMimeEncoder(10, new byte[] {'a'});
      }
    });
    show("mime separator =", new Case() {
      Object run() {
        return Base64.getMimeEncoder(10, new byte[] {'\n', '='});
      }
    });
    show("mime separator high", new Case() {
      Object run() {
        return Base64.getMimeEncoder(4, new byte[] {(byte) 0xff}).encodeToString(new byte[9]);
      }
    });
    show("mime separator null", new Case() {
      Object run() {
        return Base64.getMimeEncoder(10, null);
      }
    });
    show("encode small output", new Case() {
      Object run() {
        return Base64.getEncoder().encode(new byte[5], new byte[7]);
      }
    });
    show("encode into", new Case() {
      Object run() {
        byte[] out = new byte[12];
        int n = Base64.getEncoder().encode(new byte[] {1, 2, 3, 4}, out);
        return n + " " + bytes(out);
      }
    });
    show("decode small output", new Case() {
      Object run() {
        return Base64.getDecoder().decode(new byte[] {'Q', 'U', 'J', 'D'}, new byte[2]);
      }
    });
    show("decode into", new Case() {
      Object run() {
        byte[] out = new byte[5];
        int n = Base64.getDecoder().decode(new byte[] {'Q', 'U', 'J', 'D'}, out);
        return n + " " + bytes(out);
      }
    });
    show("buffers", new Case() {
      Object run() throws Exception {
        java.nio.ByteBuffer src = java.nio.ByteBuffer.wrap(new byte[] {9, 1, 2, 3, 4, 9}, 1, 4);
        java.nio.ByteBuffer enc = Base64.getEncoder().encode(src);
        byte[] e = new byte[enc.remaining()];
        enc.get(e);
        java.nio.ByteBuffer bad = java.nio.ByteBuffer.wrap(new byte[] {'Q', '!', 'Q', 'Q'});
        String failure = "";
        try {
          Base64.getDecoder().decode(bad);
        } catch (IllegalArgumentException x) {
          failure = x.getMessage() + " at " + bad.position();
        }
        java.nio.ByteBuffer dec = Base64.getDecoder().decode(java.nio.ByteBuffer.wrap(e));
        return src.position() + " " + new String(e, "US-ASCII") + " " + dec.remaining() + " "
            + dec.get(3) + " " + failure;
      }
    });
  }

  public static void main(String[] args) {
    joiners();
    tokenizers();
    optionals();
    statistics();
    doubleStatistics();
    deepEquals();
    base64();
  }
}
