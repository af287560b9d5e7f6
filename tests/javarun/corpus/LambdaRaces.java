import java.util.function.Supplier;

/** Threads released together on new lambda sites: each site links once, so every thread sees
 * the one object of each non-capturing site; an interface whose initialisation links a lambda
 * while another thread links one of its lambdas. */
public class LambdaRaces {
  interface Shape {
    Supplier<String> NAME = () -> "shape";
    String area();
    default String describe() { return NAME.get() + " " + area(); }
  }
  static final Object gate = new Object();
  static boolean open;
  static Supplier<String> site(int k) {
    switch (k) {
      case 0: return () -> "site 0";
      case 1: return () -> "site 1";
      case 2: return () -> "site 2";
      case 3: return () -> "site 3";
      case 4: return () -> "site 4";
      case 5: return () -> "site 5";
      case 6: return () -> "site 6";
      case 7: return () -> "site 7";
      case 8: return () -> "site 8";
      case 9: return () -> "site 9";
      case 10: return () -> "site 10";
      case 11: return () -> "site 11";
      case 12: return () -> "site 12";
      case 13: return () -> "site 13";
      case 14: return () -> "site 14";
      case 15: return () -> "site 15";
      case 16: return () -> "site 16";
      case 17: return () -> "site 17";
      case 18: return () -> "site 18";
      case 19: return () -> "site 19";
      case 20: return () -> "site 20";
      case 21: return () -> "site 21";
      case 22: return () -> "site 22";
      case 23: return () -> "site 23";
      default: return null;
    }
  }
  public static void main(String[] args) throws Exception {
    final int threads = 8;
    final Object[][] seen = new Object[threads][24];
    Thread[] all = new Thread[threads];
    for (int t = 0; t < threads; t++) {
      final int me = t;
      all[t] = new Thread() {
        @Override public void run() {
          synchronized (gate) {
            while (!open) {
              try { gate.wait(); } catch (InterruptedException e) { return; }
            }
          }
          for (int k = 0; k < 24; k++) seen[me][(k + me) % 24] = site((k + me) % 24);
        }
      };
      all[t].start();
    }
    synchronized (gate) { open = true; gate.notifyAll(); }
    for (Thread t : all) t.join();
    int same = 0;
    for (int k = 0; k < 24; k++) {
      boolean one = true;
      for (int t = 1; t < threads; t++) one &= seen[t][k] == seen[0][k];
      if (one) same++;
    }
    System.out.println("sites seen as one object by every thread: " + same + " of 24");
    System.out.println(((Supplier<?>) seen[3][5]).get());
    // One thread initialises Shape (whose initialiser links a lambda) while another links a
    // lambda of Shape: both finish.
    final String[] out = new String[2];
    Thread a = new Thread() { @Override public void run() { Shape s = () -> "1"; out[0] = s.describe(); } };
    Thread b = new Thread() { @Override public void run() { out[1] = Shape.NAME.get(); } };
    a.start(); b.start(); a.join(); b.join();
    System.out.println(out[0] + ", " + out[1]);
  }
}
