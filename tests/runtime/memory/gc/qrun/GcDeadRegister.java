import java.lang.ref.WeakReference;

/**
 * Objects whose last use in compiled code is an access through a scratch register: an array
 * stored into, an object whose field is read, a lock that is entered and left. After that use
 * only a weak reference holds each object while the same method asks for collections, so every
 * collection that scans the method's callees (System.gc's frames, the native code below them)
 * must find the register's stale copy gone and clear the reference. Each case runs in a method
 * of its own, whose register value the callers' values do not mask.
 */
public class GcDeadRegister {
  static final class Box {
    int value = 7;
  }

  static boolean collected(WeakReference<?> ref) {
    return ref.get() == null;
  }

  static boolean arrayStore() {
    WeakReference<Object> ref = new WeakReference<Object>(new int[] {42});
    for (int i = 0; i < 3; i++) {
      System.gc();
    }
    return collected(ref);
  }

  static boolean fieldRead() {
    WeakReference<Box> ref = new WeakReference<Box>(new Box());
    int seen = ref.get().value;
    for (int i = 0; i < 3; i++) {
      System.gc();
    }
    return collected(ref) && seen == 7;
  }

  static boolean monitor() {
    WeakReference<Object> ref = new WeakReference<Object>(new Object());
    int entered = 0;
    synchronized (ref.get()) {
      entered++;
    }
    for (int i = 0; i < 3; i++) {
      System.gc();
    }
    return collected(ref) && entered == 1;
  }

  public static void main(String[] args) {
    System.out.println("array store cleared " + arrayStore());
    System.out.println("field read cleared " + fieldRead());
    System.out.println("monitor cleared " + monitor());
  }
}
