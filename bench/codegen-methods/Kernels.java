// Kernels of the generated-code benchmarks, within what the method code
// generator compiles: static methods, arithmetic, locals, branches and
// switches. main times each one as the generated code is timed: five calls,
// the median of their System.nanoTime spans, printed with the result bits as
// "<kernel>(<n>) = <bits> median <ns> ns".
public class Kernels {
  static int intLoop(int n) {
    int a = 0, b = 1;
    for (int i = 0; i < n; i++) {
      a += i ^ b;
      b = (b * 31 + a) & 0xffff;
    }
    return a + b;
  }

  static long longMixer(int n) {
    long h = 0x9E3779B97F4A7C15L;
    for (int i = 0; i < n; i++) {
      h ^= h >>> 33;
      h *= 0xff51afd7ed558ccdL;
      h += i;
    }
    return h;
  }

  static int switchKernel(int n) {
    int s = 0;
    for (int i = 0; i < n; i++) {
      switch (i & 7) {
        case 0: s += 3; break;
        case 1: s ^= i; break;
        case 2: s -= i; break;
        case 3: s += s >>> 3; break;
        case 4: s = s * 5; break;
        case 5: s += 11; break;
        default: s -= 1;
      }
    }
    return s;
  }

  static double doubleKernel(int n) {
    double x = 0.5, s = 0;
    for (int i = 0; i < n; i++) {
      x = x * 3.7 * (1.0 - x);
      s += x;
    }
    return s;
  }

  public static void main(String[] args) {
    String kernel = args[0];
    int n = Integer.parseInt(args[1]);
    long[] times = new long[5];
    String bits = "";
    for (int k = 0; k < 5; k++) {
      long start = System.nanoTime();
      switch (kernel) {
        case "intLoop": bits = Integer.toString(intLoop(n)); break;
        case "longMixer": bits = Long.toString(longMixer(n)); break;
        case "switchKernel": bits = Integer.toString(switchKernel(n)); break;
        case "doubleKernel":
          bits = Long.toString(Double.doubleToLongBits(doubleKernel(n)));
          break;
        default: throw new IllegalArgumentException(kernel);
      }
      times[k] = System.nanoTime() - start;
    }
    java.util.Arrays.sort(times);
    System.out.println(kernel + "(" + n + ") = " + bits + " median " + times[2] + " ns");
  }
}
