package shapes;

// invokeinterface java/lang/Runnable.toString, overridden and Object's.
public class RunnableToString {
  public static void main(String[] args) {
    System.out.println(Receivers.task().toString());
    Runnable plain = Receivers.plain();
    String text = plain.toString();
    System.out.println(text.startsWith(plain.getClass().getName() + "@"));
  }
}
