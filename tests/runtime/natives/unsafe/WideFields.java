import java.lang.reflect.Field;
import sun.misc.Unsafe;

/**
 * A reference field that lies more than 64 KB into an object (after 9,000 long fields of the
 * generated class Wide), and a static one after as many static longs (qrun puts static
 * references first, java after the longs), through Unsafe's putObject, getObject and
 * compareAndSwapObject and through Field.set and get: each must reach its own slot, and the
 * long fields keep their values.
 */
public class WideFields {
  public static void main(String[] args) throws Exception {
    Field theUnsafe = Unsafe.class.getDeclaredField("theUnsafe");
    theUnsafe.setAccessible(true);
    Unsafe u = (Unsafe) theUnsafe.get(null);
    Wide w = new Wide();
    Field last = Wide.class.getDeclaredField("last");
    long offset = u.objectFieldOffset(last);
    // Layouts differ (java may place references first; qrun places this one beyond 64 KB), so
    // the offset is only shown on standard error.
    System.err.println("offset of last " + offset);
    u.putObject(w, offset, "put");
    System.out.println("field " + w.last + " get " + u.getObject(w, offset));
    System.out.println("cas " + u.compareAndSwapObject(w, offset, "put", "swapped") + " "
        + w.last);
    last.set(w, "by Field");
    System.out.println("Field.set " + w.last + " Field.get " + last.get(w));
    Field staticLast = Wide.class.getDeclaredField("staticLast");
    Object base = u.staticFieldBase(staticLast);
    long staticOffset = u.staticFieldOffset(staticLast);
    u.putObject(base, staticOffset, "static put");
    System.out.println("static " + Wide.staticLast + " " + u.getObject(base, staticOffset));
    System.out.println("static cas "
        + u.compareAndSwapObject(base, staticOffset, "static put", "static swapped") + " "
        + Wide.staticLast);
    staticLast.set(null, "static by Field");
    System.out.println("static Field " + Wide.staticLast + " " + staticLast.get(null));
    long sum = 0;
    for (Field f : Wide.class.getDeclaredFields()) {
      if (f.getType() == long.class) {
        sum += f.getLong(w);
      }
    }
    System.out.println("longs untouched " + sum);
    System.out.println("done");
  }
}
