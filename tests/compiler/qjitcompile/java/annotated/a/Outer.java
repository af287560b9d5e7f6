package a;

// A generic class with member, inner and anonymous classes, annotations of
// every tag on the class, its fields, methods and parameters, type
// annotations, thrown lists and parameter names (-parameters).
@Tag(b = 7, str = "outer", a = {})
@Mark("m")
public class Outer<@Use(1) T extends Comparable<T>> {
  @Tag(i = 42)
  public T value;

  public Comparable<String> cmp;

  @Use(2) public String label;

  @Tag(
      e = Color.RED,
      m = @Mark("inner"),
      k = String.class,
      j = -1L,
      f = 2.5f,
      d = 1e300,
      c = 'q',
      z = false,
      s = 300,
      a = {7, 8, 9})
  public <U extends Comparable<U>> U pick(@Tag final U first, @Mark U second) throws Oops {
    return first;
  }

  public String noted(int count, String @Use(3) [] names) throws Oops, Error {
    return null;
  }

  Runnable local(int x) {
    return new Runnable() {
      public void run() {}
    };
  }

  public static class Nested {
    protected Nested(int n) {}
  }

  public class Inner {
    private Inner() {}
  }

  private interface Hidden {}
}
