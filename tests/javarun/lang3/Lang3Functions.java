import java.io.IOException;
import java.io.UncheckedIOException;
import java.util.function.Function;
import org.apache.commons.lang3.ArrayUtils;
import org.apache.commons.lang3.function.Failable;
import org.apache.commons.lang3.function.FailableBiFunction;
import org.apache.commons.lang3.function.FailableFunction;
import org.apache.commons.lang3.function.FailablePredicate;
import org.apache.commons.lang3.function.FailableSupplier;
import org.apache.commons.lang3.function.TriFunction;

/**
 * commons-lang3's functions, which are lambdas and method references over its own functional
 * interfaces, and the parts of ArrayUtils that take none of the library's missing classes.
 */
public class Lang3Functions {
  public static void main(String[] args) throws Throwable {
    int[] grown = ArrayUtils.add(new int[] {1, 2}, 3);
    System.out.println(grown.length + " " + grown[2] + " " + ArrayUtils.indexOf(grown, 2) + " "
        + ArrayUtils.contains(grown, 4) + " " + ArrayUtils.isEmpty(new long[0]));
    Integer[] boxed = ArrayUtils.toObject(new int[] {7, 8});
    System.out.println(boxed[0] + boxed[1] + " " + ArrayUtils.toPrimitive(boxed).length);
    FailableFunction<String, Integer, Exception> parse = Integer::parseInt;
    System.out.println(parse.andThen(x -> x * 2).apply("21"));
    String applied = Failable.apply(s -> s + "!", "hi");
    System.out.println(applied);
    FailableSupplier<String, Exception> supplier = () -> "supplied";
    System.out.println(supplier.get());
    try {
      Failable.run(() -> {
        throw new IOException("io");
      });
    } catch (UncheckedIOException e) {
      System.out.println(e.getClass().getName() + " " + e.getCause());
    }
    try {
      Failable.accept((String x) -> {
        throw new IllegalStateException("state " + x);
      }, "three");
    } catch (IllegalStateException e) {
      System.out.println("passed through " + e.getMessage());
    }
    Function<String, Integer> plain = Failable.asFunction(parse);
    System.out.println(plain.apply("5") + plain.andThen(x -> -x).apply("6"));
    FailableBiFunction<Integer, Integer, Integer, Exception> add = Integer::sum;
    System.out.println(add.andThen(x -> x * 10).apply(2, 3));
    System.out.println(FailablePredicate.<String, Exception>truePredicate().test("x") + " "
        + FailablePredicate.<String, Exception>falsePredicate().negate().test("y"));
    TriFunction<Integer, Integer, Integer, Integer> tri = (x, y, z) -> x * y + z;
    System.out.println(tri.andThen(r -> r + 1).apply(2, 3, 4));
  }
}
