package java.lang;

/** The root of the class hierarchy. It holds no string literals (see String). */
public class Object {
  public Object() {}

  public final native Class<?> getClass();

  public native int hashCode();

  public boolean equals(Object obj) {
    return this == obj;
  }

  protected native Object clone() throws CloneNotSupportedException;

  public String toString() {
    return getClass().getName() + '@' + Integer.toHexString(hashCode());
  }

  public final native void notify();

  public final native void notifyAll();

  public final native void wait(long timeout) throws InterruptedException;

  public final void wait(long timeout, int nanos) throws InterruptedException {
    if (timeout < 0) {
      throw new IllegalArgumentException(Texts.NEGATIVE_TIMEOUT);
    }
    if (nanos < 0 || nanos > 999999) {
      throw new IllegalArgumentException(Texts.NANOS_OUT_OF_RANGE);
    }
    if (nanos > 0) {
      timeout++;
    }
    wait(timeout);
  }

  public final void wait() throws InterruptedException {
    wait(0);
  }

  protected void finalize() throws Throwable {}
}
