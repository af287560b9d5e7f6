/**
 * Short-lived objects of every common kind, far more than a 16 MB heap holds at once: plain
 * objects, strings built by concatenation, builders and boxed values. Every one is garbage
 * before the next, so the program runs in a small heap only when they are reclaimed at once
 * (none may wait for a finalizer).
 */
public class GcChurn {
  public static void main(String[] args) {
    long objects = 0;
    for (int i = 0; i < 2000000; i++) {
      Object o = new Object();
      objects += o != null ? 1 : 0;
    }
    System.out.println("objects " + objects);
    long chars = 0;
    for (int i = 0; i < 400000; i++) {
      String s = "item-" + i;
      chars += s.length();
    }
    System.out.println("string chars " + chars);
    long boxed = 0;
    for (int i = 0; i < 400000; i++) {
      Integer value = new Integer(i);
      StringBuilder text = new StringBuilder().append(value).append('/');
      boxed += value.intValue() + text.length();
    }
    System.out.println("boxed " + boxed);
  }
}
