package java.lang.invoke;

/** Factories of method handles and their look-up contexts. */
public class MethodHandles {
  private MethodHandles() {}

  /** A look-up context: the class whose access the look-ups use. */
  public static final class Lookup {
    public static final int PUBLIC = 1;
    public static final int PRIVATE = 2;
    public static final int PROTECTED = 4;
    public static final int PACKAGE = 8;
    private static final int ALL_MODES = PUBLIC | PRIVATE | PROTECTED | PACKAGE;

    private final Class<?> lookupClass;
    private final int allowedModes;

    Lookup(Class<?> lookupClass) {
      this.lookupClass = lookupClass;
      this.allowedModes = ALL_MODES;
    }

    /** The class whose access the look-ups use. */
    public Class<?> lookupClass() {
      return lookupClass;
    }

    /** The access modes of this context. */
    public int lookupModes() {
      return allowedModes;
    }

    @Override
    public String toString() {
      return lookupClass.getName();
    }
  }
}
