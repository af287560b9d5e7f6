package shapes;

// invokeinterface java/lang/Runnable.equals with its argument.
public class RunnableEquals {
  public static void main(String[] args) {
    Runnable a = Receivers.task();
    Runnable b = Receivers.plain();
    System.out.println(a.equals(a) + " " + a.equals(b) + " " + b.equals(b) + " " + b.equals(null));
  }
}
