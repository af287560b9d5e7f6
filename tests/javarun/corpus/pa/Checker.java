package pa;

/** A class of a named package whose assertion status the corpus reads. */
public class Checker {
  public static boolean enabled() {
    boolean on = false;
    assert on = true;
    return on;
  }
}
