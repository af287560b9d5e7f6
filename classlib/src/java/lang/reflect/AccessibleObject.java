package java.lang.reflect;

/** A reflected member whose language access checks can be switched off. */
public class AccessibleObject {
  boolean override;

  protected AccessibleObject() {}

  public void setAccessible(boolean flag) throws SecurityException {
    override = flag;
  }

  public static void setAccessible(AccessibleObject[] array, boolean flag)
      throws SecurityException {
    for (AccessibleObject o : array) {
      o.setAccessible(flag);
    }
  }

  public boolean isAccessible() {
    return override;
  }
}
