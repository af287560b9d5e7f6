import java.util.function.Function;
import java.util.function.IntUnaryOperator;

/**
 * Lambdas and method references written inside an interface whose functional type is that same
 * interface: static factories, default methods capturing this, nested and generic ones.
 */
public class SelfTypedLambdas {
  interface F {
    int f();

    static F of(int x) {
      return () -> x;
    }

    static F seven() {
      return () -> 7;
    }

    default F twice() {
      return () -> f() * 2;
    }

    default F plus(F other) {
      return () -> f() + other.f();
    }

    default F self() {
      return this::f;
    }

    default F nested(int k) {
      return () -> {
        F inner = () -> f() + k;
        return inner.f() * 10;
      };
    }
  }

  interface Op<T> {
    T apply(T t);

    static <T> Op<T> identity() {
      return t -> t;
    }

    default Op<T> then(Op<T> next) {
      return t -> next.apply(apply(t));
    }

    static Op<String> exclaim() {
      return s -> s + "!";
    }
  }

  interface Counter extends IntUnaryOperator {
    static Counter by(int step) {
      return x -> x + step;
    }

    default Counter repeated(int n) {
      Counter c = x -> {
        int r = x;
        for (int i = 0; i < n; i++) {
          r = applyAsInt(r);
        }
        return r;
      };
      return c;
    }

    // A lambda of another interface written here, next to ones of this interface.
    default Function<Integer, String> describe() {
      return x -> "counter(" + x + ")=" + applyAsInt(x);
    }
  }

  public static void main(String[] args) {
    System.out.println(F.of(3).f());
    System.out.println(F.of(3).twice().f());
    System.out.println(F.seven().twice().twice().f());
    System.out.println(F.of(4).plus(F.seven()).f());
    System.out.println(F.of(5).self().f());
    System.out.println(F.of(2).nested(3).f());
    System.out.println("non-capturing site answers one object " + (F.seven() == F.seven()));
    System.out.println("capturing site answers new objects " + (F.of(1) != F.of(1)));
    F anonymous = new F() {
      @Override
      public int f() {
        return 11;
      }
    };
    System.out.println(anonymous.twice().plus(anonymous).f());

    Op<String> id = Op.identity();
    System.out.println(id.then(Op.exclaim()).then(Op.exclaim()).apply("hey"));
    Op<Integer> inc = x -> x + 1;
    System.out.println(inc.then(inc).then(x -> x * 3).apply(1));

    Counter c = Counter.by(5);
    System.out.println(c.applyAsInt(1) + " " + c.repeated(3).applyAsInt(1));
    System.out.println(c.describe().apply(10));
    System.out.println(c.andThen(x -> -x).applyAsInt(2));
  }
}
