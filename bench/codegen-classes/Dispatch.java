// The dispatch benchmark's program: a loop of virtual calls over three
// receiver classes and interface calls over three implementations, with int,
// long and double arguments. main times the loop as the harness does: five
// calls (or as many as its third argument says), the median of their
// System.nanoTime spans, printed with the checksum as
// "loop(<n>) = <bits> median <ns> ns".
public class Dispatch {
  static long loop(int n) {
    Step[] steps = {new Step1(3), new Step2(5), new Step3(7)};
    Apply[] applies = {new Apply1(), new Apply2(), new Apply3()};
    long h = 0;
    double d = 0.25;
    int j = 0;
    for (int i = 0; i < n; i++) {
      Step s = steps[j];
      Apply a = applies[j];
      h = s.step(i, h, d) + a.apply(i, h, d);
      h ^= s.step(j, h >>> 3, 0.5) - a.apply(j, h << 1, 1.5);
      j = j == 2 ? 0 : j + 1;
    }
    return h;
  }

  public static void main(String[] args) {
    int n = Integer.parseInt(args[1]);
    int runs = args.length > 2 ? Integer.parseInt(args[2]) : 5;
    long[] times = new long[runs];
    long bits = 0;
    for (int k = 0; k < runs; k++) {
      long start = System.nanoTime();
      bits = loop(n);
      times[k] = System.nanoTime() - start;
    }
    java.util.Arrays.sort(times);
    System.out.println(args[0] + "(" + n + ") = " + bits + " median " + times[runs / 2] + " ns");
  }
}

abstract class Step {
  final int k;

  Step(int k) {
    this.k = k;
  }

  abstract long step(int a, long b, double c);
}

class Step1 extends Step {
  Step1(int k) {
    super(k);
  }

  long step(int a, long b, double c) {
    return b + a * k + (long) c;
  }
}

class Step2 extends Step {
  Step2(int k) {
    super(k);
  }

  long step(int a, long b, double c) {
    return (b ^ a) - k + (long) (c * 2);
  }
}

class Step3 extends Step1 {
  Step3(int k) {
    super(k);
  }

  long step(int a, long b, double c) {
    return super.step(a, b, c) * 3 - a;
  }
}

interface Apply {
  long apply(int a, long b, double c);
}

class Apply1 implements Apply {
  public long apply(int a, long b, double c) {
    return a + (b >> 2) + (long) c;
  }
}

class Apply2 implements Apply {
  public long apply(int a, long b, double c) {
    return a * 7L - b + (long) (c * 4);
  }
}

class Apply3 implements Apply {
  public long apply(int a, long b, double c) {
    return (a ^ b) + 11;
  }
}
