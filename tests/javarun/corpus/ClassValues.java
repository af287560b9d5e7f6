import java.util.ArrayList;
import java.util.List;

/**
 * ClassValue: one computation per class, values kept per ClassValue, remove and
 * recomputation, null values, a null class refused, and threads racing for one class all
 * answered with the one stored value.
 */
public class ClassValues {
  static final List<String> computed = new ArrayList<String>();

  static final ClassValue<String> names = new ClassValue<String>() {
    @Override
    protected String computeValue(Class<?> type) {
      synchronized (computed) {
        computed.add(type.getName());
        return "name of " + type.getSimpleName() + " #" + computed.size();
      }
    }
  };

  static final ClassValue<Integer> depths = new ClassValue<Integer>() {
    @Override
    protected Integer computeValue(Class<?> type) {
      int depth = 0;
      for (Class<?> c = type.getSuperclass(); c != null; c = c.getSuperclass()) {
        depth++;
      }
      return depth == 1 ? null : depth;
    }
  };

  static final ClassValue<Object> racing = new ClassValue<Object>() {
    @Override
    protected Object computeValue(Class<?> type) {
      Thread.yield();
      return new Object();
    }
  };

  public static void main(String[] args) throws InterruptedException {
    Class<?>[] types = {String.class, Integer.class, int.class, int[].class, ClassValues.class,
        java.util.HashMap.class, Runnable.class};
    for (Class<?> c : types) {
      System.out.println(c.getName() + ": " + names.get(c) + ", again " + names.get(c)
          + ", depth " + depths.get(c));
    }
    System.out.println("computed " + computed);
    names.remove(Integer.class);
    names.remove(Long.class);
    System.out.println("after remove: " + names.get(Integer.class) + "; "
        + names.get(String.class));
    System.out.println("computed " + computed.size() + " times");
    try {
      names.get(null);
      System.out.println("get(null) answered");
    } catch (NullPointerException e) {
      System.out.println("get(null): NullPointerException");
    }
    try {
      names.remove(null);
      System.out.println("remove(null) accepted");
    } catch (NullPointerException e) {
      System.out.println("remove(null): NullPointerException");
    }

    final Object[] seen = new Object[16];
    Thread[] threads = new Thread[seen.length];
    for (int i = 0; i < threads.length; i++) {
      final int id = i;
      threads[i] = new Thread(new Runnable() {
        @Override
        public void run() {
          seen[id] = racing.get(Thread.class);
        }
      });
    }
    for (Thread t : threads) {
      t.start();
    }
    for (Thread t : threads) {
      t.join();
    }
    boolean same = true;
    for (Object o : seen) {
      same &= o == racing.get(Thread.class);
    }
    System.out.println("16 racing threads got one value: " + same);
  }
}
