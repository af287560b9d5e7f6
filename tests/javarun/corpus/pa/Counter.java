package pa;

/** Counts its initialisations: each class loader that defines it initialises its own copy. */
public class Counter {
  static int initialised;

  static {
    initialised++;
    System.out.println("pa.Counter initialised (" + initialised + "), by the system loader: "
        + (Counter.class.getClassLoader() == ClassLoader.getSystemClassLoader()));
  }

  public static int initialised() {
    return initialised;
  }
}
