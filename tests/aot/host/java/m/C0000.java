package m;

// The mutation seed of qaot's tests: fields, a constructor, loops, a
// switch, an exception handler, string literals and a static initialiser,
// over the stand-in boot classes.
public class C0000 {
  static final String GREETING = "hello, caf\u00e9";
  static int counter;
  private final long[] values;

  static {
    counter = 7;
  }

  public C0000(int n) {
    values = new long[n];
    for (int i = 0; i < n; i++) values[i] = (long) i * i;
  }

  public long sum() {
    long s = 0;
    for (long v : values) s += v;
    return s;
  }

  public String describe(int kind) {
    switch (kind) {
      case 0:
        return "zero";
      case 1:
        return GREETING;
      default:
        try {
          if (kind < 0) throw new RuntimeException();
          return values.length > kind ? "some" : "none";
        } catch (RuntimeException e) {
          return "negative";
        }
    }
  }
}
