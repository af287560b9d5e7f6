package m;

// A class of the set that reaches another class of the set, answered as
// compiled.
public final class Uses {
  private Uses() {}

  public static long twice(C0000 c) {
    return 2 * c.sum() + C0000.counter;
  }
}
