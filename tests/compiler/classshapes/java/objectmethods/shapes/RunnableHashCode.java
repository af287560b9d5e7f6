package shapes;

// invokeinterface java/lang/Runnable.hashCode: Object's method, overridden
// or not; a null receiver raises NullPointerException.
public class RunnableHashCode {
  public static void main(String[] args) {
    System.out.println(Receivers.task().hashCode());
    Runnable plain = Receivers.plain();
    System.out.println(plain.hashCode() == System.identityHashCode(plain));
    try {
      System.out.println(Receivers.none().hashCode());
    } catch (NullPointerException e) {
      System.out.println("NullPointerException");
    }
  }
}
