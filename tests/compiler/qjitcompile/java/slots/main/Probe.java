// Runs each call whose table entry the second versions change and prints
// what java throws.
public class Probe {
  public static void main(String[] args) {
    Runnable[] calls = {
      () -> ((s.Face) new s.Impl()).act(),
      () -> ((s.AbsBase) new s.Concrete()).left(),
      () -> ((s.Face) new s.Impl2()).act(),
      () -> new s.Both().both(),
    };
    for (Runnable r : calls) {
      try { r.run(); System.out.println("ok"); } catch (Throwable t) { System.out.println(t.getClass().getName()); }
    }
  }
}
