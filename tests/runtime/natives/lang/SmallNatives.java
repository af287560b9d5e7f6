/**
 * The small natives of java.lang as programs see them: Compiler's requests, the raw bits of
 * floats and doubles (NaN payloads kept), String.intern, and the consistency of Runtime's
 * memory figures.
 */
public class SmallNatives {
  public static void main(String[] args) {
    System.out.println("compileClass " + Compiler.compileClass(String.class) + " "
        + Compiler.compileClass(null) + " compileClasses " + Compiler.compileClasses("java.*")
        + " " + Compiler.compileClasses(null) + " command " + Compiler.command("x") + " "
        + Compiler.command(null));
    Compiler.enable();
    Compiler.disable();
    long[] doubles = {0x7ff0000000000001L, 0xfff8000000000123L, 0x7ff7ffffffffffffL,
        0x8000000000000000L, 0x0000000000000001L, 0x7ff0000000000000L};
    for (long bits : doubles) {
      double d = Double.longBitsToDouble(bits);
      System.out.println(Long.toHexString(bits) + " -> "
          + Long.toHexString(Double.doubleToRawLongBits(d)) + " " + d);
    }
    int[] floats = {0x7f800001, 0xffc00123, 0x7fbfffff, 0x80000000, 0x00000001, 0xff800000};
    for (int bits : floats) {
      float f = Float.intBitsToFloat(bits);
      System.out.println(Integer.toHexString(bits) + " -> "
          + Integer.toHexString(Float.floatToRawIntBits(f)) + " " + f);
    }
    String a = new String(new char[] {'q', 'v'});
    String b = new StringBuilder("q").append('v').toString();
    System.out.println("intern " + (a != b) + " " + (a.intern() == b.intern()) + " "
        + (a.intern() == "qv"));
    Runtime r = Runtime.getRuntime();
    long free = r.freeMemory();
    long total = r.totalMemory();
    long max = r.maxMemory();
    System.out.println("memory " + (free >= 0) + " " + (free <= total) + " " + (total <= max)
        + " processors " + (r.availableProcessors() > 0));
    System.out.println("done");
  }
}
