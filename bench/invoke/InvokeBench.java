import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.util.function.IntUnaryOperator;

/**
 * Call loops through lambdas, method references, an anonymous class, a method handle and a
 * direct call: `InvokeBench MODE N` prints the loop's checksum on standard output and the loop's
 * time in nanoseconds on standard error.
 */
public class InvokeBench {
  static int step(int x) {
    return x * 31 + 7;
  }

  static int run(IntUnaryOperator op, int n) {
    int acc = 1;
    for (int i = 0; i < n; i++) {
      acc = op.applyAsInt(acc) ^ i;
    }
    return acc;
  }

  static int direct(int n) {
    int acc = 1;
    for (int i = 0; i < n; i++) {
      acc = step(acc) ^ i;
    }
    return acc;
  }

  static int handle(MethodHandle h, int n) throws Throwable {
    int acc = 1;
    for (int i = 0; i < n; i++) {
      acc = (int) h.invokeExact(acc) ^ i;
    }
    return acc;
  }

  public static void main(String[] args) throws Throwable {
    String mode = args[0];
    int n = Integer.parseInt(args[1]);
    int k = args.length > 2 ? Integer.parseInt(args[2]) : 7;
    IntUnaryOperator op;
    switch (mode) {
      case "lambda":
        op = x -> x * 31 + 7;
        break;
      case "methodref":
        op = InvokeBench::step;
        break;
      case "capturing":
        op = x -> x * 31 + k;
        break;
      case "anonymous":
        op = new IntUnaryOperator() {
          @Override
          public int applyAsInt(int x) {
            return x * 31 + 7;
          }
        };
        break;
      default:
        op = null;
    }
    long start = System.nanoTime();
    int result;
    if (op != null) {
      result = run(op, n);
    } else if (mode.equals("direct")) {
      result = direct(n);
    } else if (mode.equals("handle")) {
      MethodHandle h = MethodHandles.lookup().findStatic(InvokeBench.class, "step",
          MethodType.methodType(int.class, int.class));
      result = handle(h, n);
    } else {
      throw new IllegalArgumentException("unknown mode " + mode);
    }
    long elapsed = System.nanoTime() - start;
    System.out.println(mode + " " + result);
    System.err.println(elapsed);
  }
}
