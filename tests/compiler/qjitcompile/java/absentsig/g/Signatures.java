package g;

// Names Gone and GoneException only in its declarations and handlers: as
// field types, parameter and result types (arrays of one and two
// dimensions), thrown types and the type of a catch.
public class Signatures {
  public Gone one;
  public static Gone[] many;

  public Signatures(Gone first) {
  }

  public Gone pick(Gone a, Gone[] list, int n) throws GoneException {
    return a;
  }

  public static Gone[][] grid(long size) {
    return null;
  }

  public int guarded(Runnable r) {
    try {
      r.run();
      pass();
      return 1;
    } catch (GoneException e) {
      return 2;
    }
  }

  static void pass() throws GoneException {
  }
}
