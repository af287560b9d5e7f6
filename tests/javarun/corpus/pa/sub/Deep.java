package pa.sub;

/** A class of a subpackage whose assertion status the corpus reads. */
public class Deep {
  public static boolean enabled() {
    boolean on = false;
    assert on = true;
    return on;
  }
}
