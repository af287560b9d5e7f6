import java.io.IOException;
import java.io.RandomAccessFile;
import java.security.AccessController;
import java.security.PrivilegedActionException;
import java.security.PrivilegedExceptionAction;

/**
 * Exceptions that the runtime raises from its natives, each caught by its own class: a catch of
 * the class must see the same class as the runtime's raise, which start-up bound.
 */
public class FirstRaises {
  static class Plain {
    Object copy() throws CloneNotSupportedException {
      return clone();
    }
  }

  abstract static class Shape {}

  public static void main(String[] args) throws Exception {
    try {
      new Plain().copy();
    } catch (CloneNotSupportedException e) {
      System.out.println("clone: " + e.getClass().getName() + " " + (e instanceof Exception));
    }
    try {
      java.lang.reflect.Array.newInstance(Void.TYPE, 1);
    } catch (IllegalArgumentException e) {
      System.out.println("array: " + e.getClass().getName());
    }
    RandomAccessFile file = new RandomAccessFile(args[0], "rw");
    try {
      file.seek(-1);
    } catch (IOException e) {
      System.out.println("seek: " + e.getClass().getName() + ": " + e.getMessage());
    } finally {
      file.close();
    }
    try {
      Shape.class.getDeclaredConstructor().newInstance();
    } catch (InstantiationException e) {
      System.out.println("abstract: " + e.getClass().getName());
    }
    Thread twice = new Thread();
    twice.start();
    twice.join();
    try {
      twice.start();
    } catch (IllegalThreadStateException e) {
      System.out.println("start: " + e.getClass().getName());
    }
    // The privileged call wraps a checked exception only: it tells one by its class.
    try {
      AccessController.doPrivileged(new PrivilegedExceptionAction<Object>() {
        public Object run() throws IOException {
          throw new IOException("checked");
        }
      });
    } catch (PrivilegedActionException e) {
      System.out.println("privileged: " + e.getException());
    }
    try {
      AccessController.doPrivileged(new PrivilegedExceptionAction<Object>() {
        public Object run() {
          throw new IllegalStateException("unchecked");
        }
      });
    } catch (IllegalStateException e) {
      System.out.println("privileged: " + e);
    }
    System.out.println("done");
  }
}
